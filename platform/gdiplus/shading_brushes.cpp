// Radial and mesh brushes: the cairo sources of the shadings GDI+ has no brush for.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/gdiplus/gdiplus_objects.h"

namespace pvx {

namespace {

void SetCornerColor(cairo_pattern_t* mesh, unsigned corner, ARGB color, bool opaque) {
  cairo_mesh_pattern_set_corner_color_rgba(mesh, corner, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                                           (color & 0xFF) / 255.0, opaque ? 1.0 : (color >> 24) / 255.0);
}

cairo_pattern_t* RadialPattern(const TRadialGradientBrush& brush) {
  cairo_pattern_t* pattern = cairo_pattern_create_radial(brush.Center0.X, brush.Center0.Y, brush.Radius0,
                                                         brush.Center1.X, brush.Center1.Y, brush.Radius1);
  for (std::size_t i = 0; i < brush.Colors.size(); ++i) AddGradientStop(pattern, brush.Positions[i], brush.Colors[i]);
  cairo_pattern_set_extend(pattern, brush.Extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
  SetBrushTransform(pattern, brush.Transform);
  return pattern;
}

}  // namespace

cairo_pattern_t* CreateMeshPattern(const TMeshGradientBrush& brush, std::size_t first, std::size_t end, bool opaque) {
  cairo_pattern_t* mesh = cairo_pattern_create_mesh();
  for (std::size_t i = first; i < end; ++i) {
    const TMeshGradientBrush::TPatch& patch = brush.Patches[i];
    const auto& p = patch.Points;
    cairo_mesh_pattern_begin_patch(mesh);
    cairo_mesh_pattern_move_to(mesh, p[0].X, p[0].Y);
    if (patch.PointCount == 3) {
      cairo_mesh_pattern_line_to(mesh, p[1].X, p[1].Y);
      cairo_mesh_pattern_line_to(mesh, p[2].X, p[2].Y);
      for (unsigned corner = 0; corner < 3; ++corner) SetCornerColor(mesh, corner, patch.Colors[corner], opaque);
    } else {
      for (std::size_t side = 0; side < 4; ++side) {
        const std::size_t at = side * 3;
        const GpPointF& end = p[(at + 3) % 12];
        cairo_mesh_pattern_curve_to(mesh, p[at + 1].X, p[at + 1].Y, p[at + 2].X, p[at + 2].Y, end.X, end.Y);
      }
      if (patch.PointCount == 16)
        for (unsigned inner = 0; inner < 4; ++inner)
          cairo_mesh_pattern_set_control_point(mesh, inner, p[12 + inner].X, p[12 + inner].Y);
      for (unsigned corner = 0; corner < 4; ++corner) SetCornerColor(mesh, corner, patch.Colors[corner], opaque);
    }
    cairo_mesh_pattern_end_patch(mesh);
  }
  return mesh;
}

cairo_pattern_t* CreateShadingBrushPattern(const GpBrush& brush) {
  if (const auto* radial = dynamic_cast<const TRadialGradientBrush*>(&brush)) return RadialPattern(*radial);
  if (const auto* mesh = dynamic_cast<const TMeshGradientBrush*>(&brush))
    return CreateMeshPattern(*mesh, 0, mesh->Patches.size(), false);
  return nullptr;
}

std::optional<std::uint8_t> SharedMeshAlpha(const TMeshGradientBrush& mesh) {
  if (mesh.Patches.empty()) return std::nullopt;
  const ARGB alpha = mesh.Patches.front().Colors[0] >> 24;
  for (const TMeshGradientBrush::TPatch& patch : mesh.Patches)
    for (std::size_t corner = 0; corner < (patch.PointCount == 3 ? 3u : 4u); ++corner)
      if (patch.Colors[corner] >> 24 != alpha) return std::nullopt;
  return static_cast<std::uint8_t>(alpha);
}

namespace gdiplus {

GpStatus GdipCreateRadialGradient(const GpPointF* center0, REAL radius0, const GpPointF* center1, REAL radius1,
                                  const ARGB* colors, const REAL* positions, std::int32_t count, WINBOOL extend,
                                  GpRadialGradient** brush) {
  if (!center0 || !center1 || !colors || !positions || !brush || count < 1) return InvalidParameter;
  for (const GpPointF* center : {center0, center1})
    if (!std::isfinite(center->X) || !std::isfinite(center->Y)) return InvalidParameter;
  if (!(radius0 >= 0) || !(radius1 >= 0) || !std::isfinite(radius0) || !std::isfinite(radius1)) return InvalidParameter;
  for (std::int32_t i = 0; i < count; ++i)
    if (!(positions[i] >= 0 && positions[i] <= 1) || (i > 0 && positions[i] < positions[i - 1]))
      return InvalidParameter;
  auto* radial = new TRadialGradientBrush();
  radial->Center0 = *center0;
  radial->Radius0 = radius0;
  radial->Center1 = *center1;
  radial->Radius1 = radius1;
  radial->Colors.assign(colors, colors + count);
  radial->Positions.assign(positions, positions + count);
  radial->Extend = extend != 0;
  *brush = radial;
  return Ok;
}

GpStatus GdipSetRadialGradientTransform(GpRadialGradient* brush, const GpMatrix* matrix) {
  return SetTransformOf<TRadialGradientBrush>(brush, matrix);
}

GpStatus GdipCreateMeshGradient(GpMeshGradient** brush) {
  if (!brush) return InvalidParameter;
  *brush = new TMeshGradientBrush();
  return Ok;
}

GpStatus GdipAddMeshGradientPatch(GpMeshGradient* brush, const GpPointF* points, std::int32_t pointCount,
                                  const ARGB* colors) {
  auto* mesh = dynamic_cast<TMeshGradientBrush*>(brush);
  if (!mesh || !points || !colors || (pointCount != 3 && pointCount != 12 && pointCount != 16)) return InvalidParameter;
  for (std::int32_t i = 0; i < pointCount; ++i)
    if (!std::isfinite(points[i].X) || !std::isfinite(points[i].Y)) return InvalidParameter;
  TMeshGradientBrush::TPatch patch;
  std::copy(points, points + pointCount, patch.Points.begin());
  patch.PointCount = static_cast<std::uint8_t>(pointCount);
  std::copy(colors, colors + (pointCount == 3 ? 3 : 4), patch.Colors.begin());
  mesh->Patches.push_back(patch);
  return Ok;
}

}  // namespace gdiplus

}  // namespace pvx
