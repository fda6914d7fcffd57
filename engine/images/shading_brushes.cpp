/*
 * Turns a shading's ramp and placement into what GDI+ brushes take: packed ARGB stops with one
 * common opacity, and single-precision matrices.
 */
#include "engine/images/shading_brushes.h"

#include "engine/images/gdiplus_binding.h"

namespace pvx {

void RampStops(const TPVXPattern& pattern, double alpha, std::vector<ARGB>& colors, std::vector<double>& positions) {
  // Thinning looks at each channel alone, so the opaque ramp's stops serve every alpha.
  const TGradientRamp& ramp = pattern.ThinnedRamp();
  // Only the top byte of the packed colour is kept, so it can be merged with the red, green and
  // blue of each stop.
  const ARGB opacity = ShadingARGB({}, alpha) & 0xFF000000u;
  colors.resize(ramp.Colors.size());
  for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = (ramp.Colors[i] & 0x00FFFFFFu) | opacity;
  positions = ramp.Positions;
}

GpMatrix* CreateFrameMatrix(const TPDFMatrix& m) {
  GpMatrix* matrix = nullptr;
  const auto single = [](double x) { return static_cast<REAL>(x); };
  GDIPlus().GdipCreateMatrix2(single(m.a), single(m.b), single(m.c), single(m.d), single(m.e), single(m.f), &matrix);
  return matrix;
}

void SetTextureMatrix(GpTexture* texture, const TPDFMatrix& m) {
  // When no matrix could be made, the texture keeps the transform it has.
  if (GpMatrix* matrix = CreateFrameMatrix(m)) {
    GDIPlus().GdipSetTextureTransform(texture, matrix);
    GDIPlus().GdipDeleteMatrix(matrix);
  }
}

}  // namespace pvx
