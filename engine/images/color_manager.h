// Colour conversion into the platform's colour values (R + 256 G + 65536 B): the abstract converter the
// renderer, image decoder and shadings call, and its one implementation with a fixed CMYK ink model and
// CIE Lab to sRGB.
#pragma once

#include <cstdint>

#include "engine/core/tobject.h"

namespace pvx {

// Channel values, nominally 0..1 unless said.
struct TPDFCMYKValue {
  double C, M, Y, K;
};
struct TPDFRGBValue {
  double R, G, B;
};
// L* 0..100, a* and b* unbounded here (the manager's ranges clamp them).
struct TPDFLabValue {
  double L, A, B;
};
struct TPDFXYZValue {
  double X, Y, Z;
};

// x limited to 0..1; NaN, which no clamp orders, counts as 0.
double ClampUnit(double x);
// The colour value of three 0..255 channels.
constexpr std::int32_t ColorValue(std::int32_t red, std::int32_t green, std::int32_t blue) {
  return red + 256 * green + 65536 * blue;
}

class TPDFColorManager : public TObject {
public:
  virtual TPDFRGBValue CMYKToRGB(const TPDFCMYKValue& cmyk) const = 0;
  virtual std::int32_t RGBToColor(const TPDFRGBValue& rgb) const = 0;
  virtual TPDFRGBValue LabToRGB(const TPDFLabValue& lab) const = 0;
};

class TPDFSimpleColorManager : public TPDFColorManager {
public:
  TPDFSimpleColorManager();

  // The ink model; inputs are first limited to 0..1, outputs are not clamped.
  TPDFRGBValue CMYKToRGB(const TPDFCMYKValue& cmyk) const override;
  // Each channel clamped to 0..1, scaled to 255 and rounded half to even.
  std::int32_t RGBToColor(const TPDFRGBValue& rgb) const override;
  // Lab relative to the white point, adapted to D65 and converted to sRGB, clamped to 0..1.
  TPDFRGBValue LabToRGB(const TPDFLabValue& lab) const override;

  // Takes a white point with Yw = 1 and positive Xw, Zw; anything else restores D65 and gives false.
  bool SetWhitePoint(double xw, double yw, double zw);
  void SetLabRanges(double aMin, double aMax, double bMin, double bMax);
  const TPDFXYZValue& WhitePoint() const { return fWhitePoint; }

  // The two steps of LabToRGB: XYZ relative to the white point, then sRGB.
  TPDFXYZValue LabToXYZ(const TPDFLabValue& lab) const;
  TPDFRGBValue XYZToRGB(const TPDFXYZValue& xyz) const;

private:
  bool PrepareAdaptation();

  TPDFXYZValue fWhitePoint;
  double fAMin = -128, fAMax = 127, fBMin = -128, fBMax = 127;
  double fXYZToRGB[3][3];  // chromatic adaptation to D65 followed by the sRGB primaries
};

}  // namespace pvx
