// Texture brushes: an image repeated over the plane through the brush's transform.
#include <algorithm>

#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/gdiplus/gdiplus_objects.h"

namespace pvx {

cairo_pattern_t* TexturePattern(const TTextureBrush& brush) {
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(brush.Surface.get());
  cairo_pattern_set_extend(pattern, brush.WrapMode == WrapModeClamp ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  SetBrushTransform(pattern, brush.Transform);
  return pattern;
}

namespace {

// A brush of a copy of part of the picture, its opacity scaled by alpha. Only plain tiling and clamping are
// drawn; the mirrored modes tile as they stand.
GpStatus CreateTexture(GpImage* image, GpWrapMode wrapMode, const GpRectF* part, double alpha, GpTexture** texture) {
  const auto* bitmap = dynamic_cast<const TBitmapImage*>(image);
  if (!bitmap || !texture || wrapMode < WrapModeTile || wrapMode > WrapModeClamp) return InvalidParameter;
  const GpRectF whole{0, 0, static_cast<REAL>(bitmap->Width), static_cast<REAL>(bitmap->Height)};
  const GpRectF& r = part ? *part : whole;
  if (!(r.Width >= 1) || !(r.Height >= 1) || r.X < 0 || r.Y < 0 || r.X + r.Width > whole.Width ||
      r.Y + r.Height > whole.Height)
    return InvalidParameter;
  const TCairoSurface view = bitmap->CreateSurface(nullptr);
  TCairoSurface copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(r.Width), static_cast<int>(r.Height)));
  if (cairo_surface_status(copy.get()) != CAIRO_STATUS_SUCCESS) return OutOfMemory;
  const TCairoContext context(cairo_create(copy.get()));
  cairo_set_operator(context.get(), CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(context.get(), view.get(), -r.X, -r.Y);
  cairo_paint_with_alpha(context.get(), alpha);
  cairo_surface_flush(copy.get());
  auto* brush = new TTextureBrush();
  brush->Surface = std::move(copy);
  brush->WrapMode = wrapMode;
  *texture = brush;
  return Ok;
}

}  // namespace

namespace gdiplus {

GpStatus GdipCreateTexture(GpImage* image, GpWrapMode wrapMode, GpTexture** texture) {
  return CreateTexture(image, wrapMode, nullptr, 1, texture);
}

GpStatus GdipCreateTextureIA(GpImage* image, const GpImageAttributes* attributes, REAL x, REAL y, REAL width,
                             REAL height, GpTexture** texture) {
  // Of a colour matrix only the scaling of opacity is applied.
  const double alpha = attributes ? attributes->Opacity() : 1;
  const GpRectF part{x, y, width, height};
  return CreateTexture(image, WrapModeTile, &part, alpha, texture);
}

GpStatus GdipSetTextureWrapMode(GpTexture* handle, GpWrapMode wrapMode) {
  auto* brush = dynamic_cast<TTextureBrush*>(handle);
  if (!brush || wrapMode < WrapModeTile || wrapMode > WrapModeClamp) return InvalidParameter;
  brush->WrapMode = wrapMode;
  return Ok;
}

GpStatus GdipSetTextureTransform(GpTexture* handle, const GpMatrix* matrix) {
  return SetTransformOf<TTextureBrush>(handle, matrix);
}

}  // namespace gdiplus

}  // namespace pvx
