#include "engine/images/shading_brushes.h"

#include <cmath>

#include "engine/images/gdiplus_binding.h"
#include "engine/images/gradient_stops.h"

namespace pvx {

ARGB ShadingARGB(const TPDFRGBValue& rgb, double alpha) {
  const auto level = [](double x) { return static_cast<ARGB>(std::nearbyint(ClampUnit(x) * 255)); };
  return (level(alpha) << 24) | (level(rgb.R) << 16) | (level(rgb.G) << 8) | level(rgb.B);
}

void RampStops(const TPVXPattern& pattern, double alpha, std::vector<ARGB>& colors, std::vector<double>& positions) {
  colors.clear();
  positions.clear();
  const std::int32_t count = pattern.GetSampleCount();
  for (std::int32_t i = 0; i < count; ++i) {
    colors.push_back(ShadingARGB({pattern.GetSample(i, 0), pattern.GetSample(i, 1), pattern.GetSample(i, 2)}, alpha));
    // One sample is a single colour over the whole axis.
    positions.push_back(count == 1 ? 0.0 : static_cast<double>(i) / (count - 1));
  }
  if (count == 1) {
    colors.push_back(colors.front());
    positions.push_back(1.0);
  }
  ThinGradientStops(colors, positions, kMaxGradientStops);
}

GpMatrix* CreateFrameMatrix(const TPDFMatrix& m) {
  GpMatrix* matrix = nullptr;
  const auto single = [](double x) { return static_cast<REAL>(x); };
  GDIPlus().GdipCreateMatrix2(single(m.a), single(m.b), single(m.c), single(m.d), single(m.e), single(m.f), &matrix);
  return matrix;
}

void SetTextureMatrix(GpTexture* texture, const TPDFMatrix& m) {
  if (GpMatrix* matrix = CreateFrameMatrix(m)) {
    GDIPlus().GdipSetTextureTransform(texture, matrix);
    GDIPlus().GdipDeleteMatrix(matrix);
  }
}

}  // namespace pvx
