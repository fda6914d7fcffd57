// Radial shadings: the ramp between two circles as a radial gradient in the shading's space, placed on the
// page by the brush transform.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <tuple>

#include "engine/images/gdiplus_binding.h"
#include "engine/images/shading_brushes.h"

namespace pvx {

namespace {

// A gradient resolves positions to about 1/65536; the stretched ramp must keep its own part wide enough.
constexpr double kMaxReach = 256;

// How far (in units of the ramp) the circles go on beyond an end circle of radius r until they reach every
// visible point or shrink to nothing; growth is the change of radius per unit outward, shift the move of
// the centre, far the distance of the farthest visible point from either centre.
double Reach(double r, double growth, double shift, double far) {
  if (growth < 0) return std::min(r / -growth, kMaxReach);
  const double closing = std::abs(shift - growth);
  return closing > 0 ? std::min((far + r) / closing, kMaxReach) : kMaxReach;
}

}  // namespace

GpBrush* CreateRadialShadingBrush(const TPVXPattern& pattern, const TShadingBrushFrame& frame) {
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  if (!gdiPlus.GdipCreateRadialGradient || !gdiPlus.GdipSetRadialGradientTransform) return nullptr;
  std::vector<ARGB> colors;
  std::vector<double> positions;
  RampStops(pattern, frame.Alpha, colors, positions);
  if (colors.empty()) return nullptr;
  const std::optional<TPDFMatrix> inverse = InvertMatrix(frame.Matrix);
  if (!inverse) return nullptr;

  double x0 = pattern.GetCoord(0), y0 = pattern.GetCoord(1), r0 = pattern.GetCoord(2);
  double x1 = pattern.GetCoord(3), y1 = pattern.GetCoord(4), r1 = pattern.GetCoord(5);
  const std::array<bool, 2> extend = pattern.Extend();
  // The gradient extends both ends or neither. With one end extended, the circles are moved out to where
  // the extension stops mattering and that end's colour fills the added part of the ramp.
  double low = 0, high = 1;
  if (extend[0] != extend[1]) {
    double far = 0;
    const GpRectF& b = frame.Bounds;
    for (const auto& [x, y] : {std::pair<double, double>{b.X, b.Y},
                               {b.X + b.Width, b.Y},
                               {b.X, b.Y + b.Height},
                               {b.X + b.Width, b.Y + b.Height}}) {
      const TPDFPoint p = TransformPoint(*inverse, {x, y});
      far = std::max({far, std::hypot(p.x - x0, p.y - y0), std::hypot(p.x - x1, p.y - y1)});
    }
    const double shift = std::hypot(x1 - x0, y1 - y0);
    if (extend[0])
      low = -Reach(r0, r0 - r1, shift, far);
    else
      high = 1 + Reach(r1, r1 - r0, shift, far);
    const auto at = [&](double t) {
      return std::array<double, 3>{x0 + t * (x1 - x0), y0 + t * (y1 - y0), std::max(0.0, r0 + t * (r1 - r0))};
    };
    const std::array<double, 3> first = at(low), last = at(high);
    const double span = high - low;
    for (double& position : positions) position = (position - low) / span;
    if (extend[0]) {
      colors.insert(colors.begin(), colors.front());
      positions.insert(positions.begin(), 0.0);
    } else {
      colors.push_back(colors.back());
      positions.push_back(1.0);
    }
    std::tie(x0, y0, r0) = std::tuple(first[0], first[1], first[2]);
    std::tie(x1, y1, r1) = std::tuple(last[0], last[1], last[2]);
  }
  std::vector<REAL> stops;
  for (const double position : positions)
    stops.push_back(std::max(stops.empty() ? 0.0f : stops.back(), static_cast<REAL>(std::clamp(position, 0.0, 1.0))));
  const GpPointF center0{static_cast<REAL>(x0), static_cast<REAL>(y0)};
  const GpPointF center1{static_cast<REAL>(x1), static_cast<REAL>(y1)};
  GpRadialGradient* brush = nullptr;
  if (gdiPlus.GdipCreateRadialGradient(&center0, static_cast<REAL>(r0), &center1, static_cast<REAL>(r1), colors.data(),
                                       stops.data(), static_cast<std::int32_t>(colors.size()), extend[0] && extend[1],
                                       &brush) != Ok)
    return nullptr;
  GpMatrix* matrix = CreateFrameMatrix(frame.Matrix);
  if (matrix) {
    gdiPlus.GdipSetRadialGradientTransform(brush, matrix);
    gdiPlus.GdipDeleteMatrix(matrix);
  }
  return brush;
}

}  // namespace pvx
