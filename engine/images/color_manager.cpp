#include "engine/images/color_manager.h"

#include <algorithm>
#include <cmath>

namespace pvx {

namespace {

constexpr TPDFXYZValue kD65{0.9505, 1.0, 1.089};
// The D65 white the sRGB primaries are defined against; white points are adapted onto it.
constexpr TPDFXYZValue kSRGBWhite{0.95047, 1.0, 1.08883};

constexpr double kBradford[3][3] = {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
constexpr double kBradfordInverse[3][3] = {
    {0.9869929, -0.1470543, 0.1599627}, {0.4323053, 0.5183603, 0.0492912}, {-0.0085287, 0.0400428, 0.9684867}};
constexpr double kXYZToSRGB[3][3] = {
    {3.2404542, -1.5371385, -0.4985314}, {-0.9692660, 1.8760108, 0.0415560}, {0.0556434, -0.2040259, 1.0572252}};

// Coefficients of the ink model per output channel, over the terms 1, C, M, Y, K, CM, CY, CK, MY, MK, YK,
// CMK, CYK, CMY, MYK, CMYK.
constexpr long double kInkModel[3][16] = {
    {1, -1, -0.0745L, 0, -0.8627L, 0.2549L, 0, 0.8627L, 0.0039L, 0.0784L, -0.0275L, -0.2588L, 0.0275L, 0.0275L, 0.0157L,
     -0.0471L},
    {1, -0.3216L, -1, -0.051L, -0.8784L, 0.5138L, 0.0236L, 0.2588L, 0.1608L, 0.8784L, 0.0314L, -0.451L, 0.0117L,
     -0.1137L, -0.1412L, 0.0784L},
    {1, -0.0627L, -0.451L, -1, -0.8745L, 0.0862L, 0.5176L, 0.0784L, 0.451L, 0.3255L, 0.8745L, -0.0941L, -0.5333L,
     -0.3176L, -0.3255L, 0.3255L},
};

void Multiply(const double a[3][3], const double b[3][3], double result[3][3]) {
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      result[row][column] = a[row][0] * b[0][column] + a[row][1] * b[1][column] + a[row][2] * b[2][column];
}

void Apply(const double m[3][3], const double in[3], double out[3]) {
  for (int row = 0; row < 3; ++row) out[row] = m[row][0] * in[0] + m[row][1] * in[1] + m[row][2] * in[2];
}

double InverseLabCurve(double t) { return t >= 6.0 / 29.0 ? t * t * t : (t - 4.0 / 29.0) * (108.0 / 841.0); }

double SRGBCompanding(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; }

double Limit(double x, double low, double high) {
  if (std::isnan(x)) return low;
  return std::min(std::max(x, low), high);
}

}  // namespace

double ClampUnit(double x) { return Limit(x, 0.0, 1.0); }

TPDFSimpleColorManager::TPDFSimpleColorManager() : fWhitePoint(kD65) { PrepareAdaptation(); }

TPDFRGBValue TPDFSimpleColorManager::CMYKToRGB(const TPDFCMYKValue& cmyk) const {
  const long double c = ClampUnit(cmyk.C), m = ClampUnit(cmyk.M), y = ClampUnit(cmyk.Y), k = ClampUnit(cmyk.K);
  const long double terms[16] = {1,     c,     m,     y,         k,         c * m,     c * y,     c * k,
                                 m * y, m * k, y * k, c * m * k, c * y * k, c * m * y, m * y * k, c * m * y * k};
  double channels[3];
  for (int channel = 0; channel < 3; ++channel) {
    long double sum = 0;
    for (int term = 0; term < 16; ++term) sum += kInkModel[channel][term] * terms[term];
    channels[channel] = static_cast<double>(sum);
  }
  return {channels[0], channels[1], channels[2]};
}

std::int32_t TPDFSimpleColorManager::RGBToColor(const TPDFRGBValue& rgb) const {
  const auto level = [](double x) { return static_cast<std::int32_t>(std::nearbyint(ClampUnit(x) * 255.0)); };
  return ColorValue(level(rgb.R), level(rgb.G), level(rgb.B));
}

TPDFRGBValue TPDFSimpleColorManager::LabToRGB(const TPDFLabValue& lab) const { return XYZToRGB(LabToXYZ(lab)); }

bool TPDFSimpleColorManager::SetWhitePoint(double xw, double yw, double zw) {
  const bool plausible = xw > 0 && yw == 1.0 && zw > 0 && std::isfinite(xw) && std::isfinite(zw);
  fWhitePoint = plausible ? TPDFXYZValue{xw, 1.0, zw} : kD65;
  if (PrepareAdaptation()) return plausible;
  fWhitePoint = kD65;
  PrepareAdaptation();
  return false;
}

void TPDFSimpleColorManager::SetLabRanges(double aMin, double aMax, double bMin, double bMax) {
  fAMin = aMin;
  fAMax = aMax;
  fBMin = bMin;
  fBMax = bMax;
}

TPDFXYZValue TPDFSimpleColorManager::LabToXYZ(const TPDFLabValue& lab) const {
  const double l = Limit(lab.L, 0.0, 100.0);
  // A range given upside down in a file must not make the clamp undefined.
  const double a = Limit(lab.A, std::min(fAMin, fAMax), std::max(fAMin, fAMax));
  const double b = Limit(lab.B, std::min(fBMin, fBMax), std::max(fBMin, fBMax));
  const double fy = (l + 16.0) / 116.0;
  const double fx = fy + a / 500.0;
  const double fz = fy - b / 200.0;
  return {fWhitePoint.X * InverseLabCurve(fx), fWhitePoint.Y * InverseLabCurve(fy),
          fWhitePoint.Z * InverseLabCurve(fz)};
}

TPDFRGBValue TPDFSimpleColorManager::XYZToRGB(const TPDFXYZValue& xyz) const {
  const double in[3] = {xyz.X, xyz.Y, xyz.Z};
  double linear[3];
  Apply(fXYZToRGB, in, linear);
  return {ClampUnit(SRGBCompanding(linear[0])), ClampUnit(SRGBCompanding(linear[1])),
          ClampUnit(SRGBCompanding(linear[2]))};
}

// Relative colorimetry: the white point's XYZ must land on the sRGB white, so the XYZ values are moved from
// the white point to D65 by the Bradford transform before the sRGB primaries apply. False for a white point
// outside what the transform can adapt (a cone response that is not positive).
bool TPDFSimpleColorManager::PrepareAdaptation() {
  const double source[3] = {fWhitePoint.X, fWhitePoint.Y, fWhitePoint.Z};
  const double target[3] = {kSRGBWhite.X, kSRGBWhite.Y, kSRGBWhite.Z};
  double sourceCone[3], targetCone[3];
  Apply(kBradford, source, sourceCone);
  Apply(kBradford, target, targetCone);
  if (!(sourceCone[0] > 0 && sourceCone[1] > 0 && sourceCone[2] > 0)) return false;
  double scaled[3][3];
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      scaled[row][column] = kBradford[row][column] * targetCone[row] / sourceCone[row];
  double adaptation[3][3];
  Multiply(kBradfordInverse, scaled, adaptation);
  Multiply(kXYZToSRGB, adaptation, fXYZToRGB);
  return true;
}

}  // namespace pvx
