// Texture brushes: an image repeated over the plane through the brush's transform.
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

namespace gdiplus {

GpStatus GdipCreateTexture(GpImage* image, GpWrapMode wrapMode, GpTexture** texture) {
  const auto* bitmap = dynamic_cast<const TBitmapImage*>(image);
  if (!bitmap || !texture || wrapMode < WrapModeTile || wrapMode > WrapModeClamp) return InvalidParameter;
  if (bitmap->Width <= 0 || bitmap->Height <= 0) return InvalidParameter;
  // Only plain tiling and clamping are drawn; the mirrored modes tile as they stand.
  const TCairoSurface view = bitmap->CreateSurface(nullptr);
  TCairoSurface copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap->Width, bitmap->Height));
  if (cairo_surface_status(copy.get()) != CAIRO_STATUS_SUCCESS) return OutOfMemory;
  const TCairoContext context(cairo_create(copy.get()));
  cairo_set_operator(context.get(), CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(context.get(), view.get(), 0, 0);
  cairo_paint(context.get());
  cairo_surface_flush(copy.get());
  auto* brush = new TTextureBrush();
  brush->Surface = std::move(copy);
  brush->WrapMode = wrapMode;
  *texture = brush;
  return Ok;
}

GpStatus GdipSetTextureTransform(GpTexture* handle, const GpMatrix* matrix) {
  auto* brush = dynamic_cast<TTextureBrush*>(handle);
  if (!brush || !matrix) return InvalidParameter;
  brush->Transform = *matrix;
  return Ok;
}

}  // namespace gdiplus

}  // namespace pvx
