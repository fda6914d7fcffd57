// Solid and linear-gradient brushes, pens and matrices.
#include <algorithm>
#include <cmath>

#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/gdiplus/gdiplus_objects.h"

namespace pvx {

void AddGradientStop(cairo_pattern_t* pattern, double offset, ARGB color) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                                    (color & 0xFF) / 255.0, (color >> 24) / 255.0);
}

namespace {

cairo_pattern_t* SolidPattern(ARGB color) {
  return cairo_pattern_create_rgba(((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                                   (color >> 24) / 255.0);
}

cairo_pattern_t* GradientPattern(const TLineGradientBrush& brush) {
  cairo_pattern_t* pattern = cairo_pattern_create_linear(brush.Point1.X, brush.Point1.Y, brush.Point2.X, brush.Point2.Y);
  if (brush.BlendColors.empty()) {
    AddGradientStop(pattern, 0, brush.Color1);
    AddGradientStop(pattern, 1, brush.Color2);
  } else {
    for (std::size_t i = 0; i < brush.BlendColors.size(); ++i)
      AddGradientStop(pattern, brush.BlendPositions[i], brush.BlendColors[i]);
  }
  switch (brush.WrapMode) {
    case WrapModeTile: cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT); break;
    case WrapModeClamp: cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE); break;
    default: cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REFLECT); break;
  }
  SetBrushTransform(pattern, brush.Transform);
  return pattern;
}

}  // namespace

void SetBrushTransform(cairo_pattern_t* pattern, const GpMatrix& transform) {
  // The brush transform maps brush space to user space; cairo wants the other direction.
  const auto& t = transform.M;
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, t[0], t[1], t[2], t[3], t[4], t[5]);
  if (cairo_matrix_invert(&matrix) == CAIRO_STATUS_SUCCESS) cairo_pattern_set_matrix(pattern, &matrix);
}

cairo_pattern_t* CreateBrushPattern(const GpBrush& brush) {
  if (const auto* solid = dynamic_cast<const TSolidFillBrush*>(&brush)) return SolidPattern(solid->Color);
  if (const auto* gradient = dynamic_cast<const TLineGradientBrush*>(&brush)) return GradientPattern(*gradient);
  if (const auto* texture = dynamic_cast<const TTextureBrush*>(&brush)) return TexturePattern(*texture);
  return CreateShadingBrushPattern(brush);
}

namespace gdiplus {

GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush) {
  if (!brush) return InvalidParameter;
  *brush = new TSolidFillBrush(color);
  return Ok;
}

GpStatus GdipCreateLineBrush(const GpPointF* point1, const GpPointF* point2, ARGB color1, ARGB color2,
                             GpWrapMode wrapMode, GpLineGradient** brush) {
  if (!point1 || !point2 || !brush || wrapMode < WrapModeTile || wrapMode > WrapModeClamp) return InvalidParameter;
  if (point1->X == point2->X && point1->Y == point2->Y) return OutOfMemory;  // as GDI+ answers a zero-length axis
  auto* gradient = new TLineGradientBrush();
  gradient->Point1 = *point1;
  gradient->Point2 = *point2;
  gradient->Color1 = color1;
  gradient->Color2 = color2;
  gradient->WrapMode = wrapMode;
  *brush = gradient;
  return Ok;
}

GpStatus GdipSetLinePresetBlend(GpLineGradient* handle, const ARGB* blend, const REAL* positions, std::int32_t count) {
  auto* brush = dynamic_cast<TLineGradientBrush*>(handle);
  if (!brush || !blend || !positions || count < 2) return InvalidParameter;
  // Positions must climb from 0 to 1.
  if (positions[0] != 0 || positions[count - 1] != 1) return InvalidParameter;
  for (std::int32_t i = 1; i < count; ++i)
    if (!(positions[i] >= positions[i - 1])) return InvalidParameter;
  brush->BlendColors.assign(blend, blend + count);
  brush->BlendPositions.assign(positions, positions + count);
  return Ok;
}

GpStatus GdipSetLineTransform(GpLineGradient* handle, const GpMatrix* matrix) {
  return SetTransformOf<TLineGradientBrush>(handle, matrix);
}

GpStatus GdipDeleteBrush(GpBrush* brush) {
  if (!brush) return InvalidParameter;
  delete brush;
  return Ok;
}

GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen) {
  if (!pen || !(width >= 0) || unit < UnitWorld || unit > UnitMillimeter || unit == UnitDisplay) return InvalidParameter;
  *pen = new GpPen();
  (*pen)->Color = color;
  (*pen)->Width = width;
  (*pen)->Unit = unit;
  return Ok;
}

GpStatus GdipCreatePen2(GpBrush* brush, REAL width, GpUnit unit, GpPen** pen) {
  if (!brush) return InvalidParameter;
  cairo_pattern_t* source = CreateBrushPattern(*brush);
  if (!source) return InvalidParameter;
  // The pen keeps what the brush paints, so the brush may go before the pen.
  std::shared_ptr<cairo_pattern_t> kept(source, cairo_pattern_destroy);
  const GpStatus status = GdipCreatePen1(0xFF000000u, width, unit, pen);
  if (status == Ok) (*pen)->Source = std::move(kept);
  return status;
}

GpStatus GdipDeletePen(GpPen* pen) {
  if (!pen) return InvalidParameter;
  delete pen;
  return Ok;
}

GpStatus GdipSetPenDashArray(GpPen* pen, const REAL* dashes, std::int32_t count) {
  if (!pen || !dashes || count <= 0) return InvalidParameter;
  // Every length must be positive, as GDI+ demands.
  for (std::int32_t i = 0; i < count; ++i)
    if (!(dashes[i] > 0) || !std::isfinite(dashes[i])) return InvalidParameter;
  pen->Dashes.assign(dashes, dashes + count);
  return Ok;
}

GpStatus GdipSetPenDashOffset(GpPen* pen, REAL offset) {
  if (!pen || !std::isfinite(offset)) return InvalidParameter;
  pen->DashOffset = offset;
  return Ok;
}

GpStatus GdipSetPenLineJoin(GpPen* pen, GpLineJoin join) {
  if (!pen || join < LineJoinMiter || join > LineJoinMiterClipped) return InvalidParameter;
  pen->Join = join;
  return Ok;
}

GpStatus GdipSetPenStartCap(GpPen* pen, GpLineCap cap) {
  if (!pen || cap < LineCapFlat || cap > LineCapTriangle) return InvalidParameter;
  pen->StartCap = cap;
  return Ok;
}

GpStatus GdipSetPenEndCap(GpPen* pen, GpLineCap cap) {
  if (!pen || cap < LineCapFlat || cap > LineCapTriangle) return InvalidParameter;
  pen->EndCap = cap;
  return Ok;
}

GpStatus GdipSetPenDashCap197819(GpPen* pen, GpDashCap cap) {
  if (!pen || (cap != DashCapFlat && cap != DashCapRound && cap != DashCapTriangle)) return InvalidParameter;
  pen->DashCap = cap;
  return Ok;
}

GpStatus GdipSetPenMiterLimit(GpPen* pen, REAL limit) {
  if (!pen || !std::isfinite(limit)) return InvalidParameter;
  pen->MiterLimit = std::max(limit, 1.0f);
  return Ok;
}

GpStatus GdipSetPenTransform(GpPen* pen, const GpMatrix* matrix) {
  if (!pen || !matrix) return InvalidParameter;
  for (const double m : matrix->M)
    if (!std::isfinite(m)) return InvalidParameter;
  pen->Transform = *matrix;
  return Ok;
}

GpStatus GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix) {
  if (!matrix) return InvalidParameter;
  *matrix = new GpMatrix();
  (*matrix)->M = {m11, m12, m21, m22, dx, dy};
  return Ok;
}

GpStatus GdipInvertMatrix(GpMatrix* matrix) {
  if (!matrix) return InvalidParameter;
  cairo_matrix_t m;
  cairo_matrix_init(&m, matrix->M[0], matrix->M[1], matrix->M[2], matrix->M[3], matrix->M[4], matrix->M[5]);
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
  matrix->M = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
  return Ok;
}

GpStatus GdipDeleteMatrix(GpMatrix* matrix) {
  if (!matrix) return InvalidParameter;
  delete matrix;
  return Ok;
}

}  // namespace gdiplus

}  // namespace pvx
