#include "platform/gdi/cairo_surfaces.h"

#include <cstring>
#include <stdexcept>

#include "platform/gdi/bitmap.h"

namespace pvx {

TCairoSurface WrapBitmap(TBitmap& bitmap) {
  if (bitmap.PixelFormat() != TPixelFormat::pf32bit) throw std::logic_error("Drawing needs a 32-bit bitmap");
  if (bitmap.Empty()) return TCairoSurface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 0, 0));
  return TCairoSurface(cairo_image_surface_create_for_data(bitmap.ScanLine(0), CAIRO_FORMAT_RGB24, bitmap.Width(),
                                                           bitmap.Height(), bitmap.BytesPerLine()));
}

TCairoSurface CopyBitmap(const TBitmap& bitmap) {
  TCairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap.Width(), bitmap.Height()));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    if (bitmap.PixelFormat() == TPixelFormat::pf32bit) {
      std::memcpy(row, bitmap.ScanLine(y), static_cast<std::size_t>(bitmap.Width()) * 4);
      continue;
    }
    bitmap.ReadRowColors(y, row);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const std::uint32_t color = row[x];
      row[x] = 0xFF000000u | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

void AppendGdiPath(cairo_t* context, const TGdiPath& path, bool closeAll, double offset) {
  cairo_new_path(context);
  bool figure = false;
  for (std::size_t i = 0; i < path.Points.size(); ++i) {
    const std::uint8_t type = path.Types[i] & ~PT_CLOSEFIGURE;
    const double x = path.Points[i].x + offset;
    const double y = path.Points[i].y + offset;
    if (type == PT_MOVETO) {
      if (figure && closeAll) cairo_close_path(context);
      cairo_move_to(context, x, y);
    } else if (type == PT_BEZIERTO && i + 2 < path.Points.size()) {
      cairo_curve_to(context, x, y, path.Points[i + 1].x + offset, path.Points[i + 1].y + offset,
                     path.Points[i + 2].x + offset, path.Points[i + 2].y + offset);
      i += 2;
    } else {
      cairo_line_to(context, x, y);
    }
    figure = true;
    if (path.Types[i] & PT_CLOSEFIGURE) {
      cairo_close_path(context);
      figure = false;
    }
  }
  if (figure && closeAll) cairo_close_path(context);
}

}  // namespace pvx
