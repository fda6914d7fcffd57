// Paths: figures of lines and cubic curves with their point types, as GDI+ keeps them.
#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/gdiplus/gdiplus_objects.h"

namespace pvx::gdiplus {

namespace {

// Adds points that continue the open figure; a figure's first point is joined to the figure's last one by a
// line unless they coincide.
void AddSegment(GpPath& path, std::initializer_list<GpPointF> points, std::uint8_t type) {
  auto point = points.begin();
  if (path.NewFigure) {
    path.Points.push_back(*point);
    path.Types.push_back(kPathPointStart);
    path.NewFigure = false;
  } else if (path.Points.back().X != point->X || path.Points.back().Y != point->Y) {
    path.Points.push_back(*point);
    path.Types.push_back(kPathPointLine);
  }
  for (++point; point != points.end(); ++point) {
    path.Points.push_back(*point);
    path.Types.push_back(type);
  }
}

}  // namespace

GpStatus GdipCreatePath(GpFillMode mode, GpPath** path) {
  if (!path || (mode != FillModeAlternate && mode != FillModeWinding)) return InvalidParameter;
  *path = new GpPath();
  (*path)->FillMode = mode;
  return Ok;
}

GpStatus GdipDeletePath(GpPath* path) {
  if (!path) return InvalidParameter;
  delete path;
  return Ok;
}

GpStatus GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2) {
  if (!path) return InvalidParameter;
  AddSegment(*path, {{x1, y1}, {x2, y2}}, kPathPointLine);
  return Ok;
}

GpStatus GdipAddPathBezier(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4) {
  if (!path) return InvalidParameter;
  AddSegment(*path, {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}}, kPathPointBezier);
  return Ok;
}

GpStatus GdipStartPathFigure(GpPath* path) {
  if (!path) return InvalidParameter;
  path->NewFigure = true;
  return Ok;
}

GpStatus GdipClosePathFigure(GpPath* path) {
  if (!path) return InvalidParameter;
  if (!path->Points.empty() && !path->NewFigure) path->Types.back() |= kPathPointClose;
  path->NewFigure = true;
  return Ok;
}

GpStatus GdipSetPathFillMode(GpPath* path, GpFillMode mode) {
  if (!path || (mode != FillModeAlternate && mode != FillModeWinding)) return InvalidParameter;
  path->FillMode = mode;
  return Ok;
}

GpStatus GdipGetPointCount(GpPath* path, std::int32_t* count) {
  if (!path || !count) return InvalidParameter;
  *count = static_cast<std::int32_t>(path->Points.size());
  return Ok;
}

}  // namespace pvx::gdiplus
