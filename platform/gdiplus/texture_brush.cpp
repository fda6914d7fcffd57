// Texture brushes: a picture repeated over the plane (or, clamped, drawn once) through the brush transform.
#include <cairo.h>

#include <cstring>

#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/gdiplus/gdiplus_objects.h"

namespace pvx {

namespace {

// A cairo ARGB32 surface holding its own copy of the picture's pixels.
TCairoSurface CopyImageSurface(const TBitmapImage& image) {
  TCairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.Width, image.Height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (std::int32_t y = 0; y < image.Height; ++y)
    std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride,
                image.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width),
                static_cast<std::size_t>(image.Width) * sizeof(ARGB));
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

}  // namespace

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
  // The brush keeps its own copy of the pixels, as GDI+ does: the picture may go first.
  TCairoSurface surface = CopyImageSurface(*bitmap);
  if (!surface) return OutOfMemory;
  auto* brush = new TTextureBrush();
  brush->Surface = std::move(surface);
  brush->WrapMode = wrapMode;
  *texture = brush;
  return Ok;
}

GpStatus GdipSetTextureTransform(GpTexture* texture, const GpMatrix* matrix) {
  return SetTransformOf<TTextureBrush>(texture, matrix);
}

}  // namespace gdiplus

}  // namespace pvx
