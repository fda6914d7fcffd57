// Triangle and patch meshes: each triangle or patch placed on the page, in painting order, as one mesh
// gradient.
#include <algorithm>
#include <cmath>

#include "engine/core/cancel_flag.h"
#include "engine/images/gdiplus_binding.h"
#include "engine/images/shading_brushes.h"

namespace pvx {

namespace {

// A patch reaching this far from the page (in pixels) is left out: the back-end divides a patch by its size
// on the device, so a flung-out vertex of a damaged file would cost without end.
constexpr double kFarAway = 1 << 20;
// The back-end's work grows with the area each patch covers on the device: once the patches have covered
// the visible part this many times over, the rest are left out, so that a file of thousands of page-sized
// triangles cannot hold the page up.
constexpr double kMaxCoverage = 64;
// A patch whose box stays this many pixels clear of the visible part paints nothing there (a band of a page
// drawn in bands sees only its own patches).
constexpr double kUnseenMargin = 2;
// Patches made between two looks at the cancel flag.
constexpr std::size_t kPatchesBetweenLooks = 4096;

}  // namespace

GpBrush* CreateMeshShadingBrush(const TPVXPattern& pattern, const TShadingBrushFrame& frame) {
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  if (!gdiPlus.GdipCreateMeshGradient || !gdiPlus.GdipAddMeshGradientPatch) return nullptr;
  GpMeshGradient* brush = nullptr;
  if (gdiPlus.GdipCreateMeshGradient(&brush) != Ok) return nullptr;
  std::array<GpPointF, 16> points{};
  std::array<ARGB, 4> colors{};
  const GpRectF& bounds = frame.Bounds;
  const double budget = kMaxCoverage * std::max<double>(bounds.Width * bounds.Height, 1);
  double covered = 0;
  std::size_t made = 0;
  for (const TShadingPatch& patch : pattern.Patches()) {
    if (++made % kPatchesBetweenLooks == 0 && IsCancelled(frame.Cancelled)) break;
    bool far = false;
    double left = kFarAway, top = kFarAway, right = -kFarAway, bottom = -kFarAway;
    for (std::size_t i = 0; i < patch.PointCount; ++i) {
      const TPDFPoint p = TransformPoint(frame.Matrix, patch.Points[i]);
      points[i] = {static_cast<REAL>(p.x), static_cast<REAL>(p.y)};
      far = far || !(std::abs(p.x) < kFarAway && std::abs(p.y) < kFarAway);
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    if (far) continue;
    // Only the visible part of a patch costs.
    const double width = std::min<double>(right, bounds.X + bounds.Width) - std::max<double>(left, bounds.X);
    const double height = std::min<double>(bottom, bounds.Y + bounds.Height) - std::max<double>(top, bounds.Y);
    // A patch wholly outside it is left out. The points of a triangle or tensor patch hold it; a Coons patch
    // can reach past its boundary points, but by no more than their extent.
    const double reachX = patch.PointCount == 12 ? right - left : 0, reachY = patch.PointCount == 12 ? bottom - top : 0;
    if (width + reachX < -kUnseenMargin || height + reachY < -kUnseenMargin) continue;
    if (width > 0 && height > 0) covered += width * height;
    if (covered > budget) break;
    for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = ShadingARGB(patch.Colors[i], frame.Alpha);
    gdiPlus.GdipAddMeshGradientPatch(brush, points.data(), patch.PointCount, colors.data());
  }
  return brush;
}

}  // namespace pvx
