// Cairo image surfaces over platform bitmaps: a 32-bit bitmap is wrapped without copying (its blue, green,
// red, unused byte rows are cairo's RGB24 pixels); other depths are converted into a new surface.
#pragma once

#include <cairo.h>

#include <memory>

#include "platform/gdi/device_context.h"

namespace pvx {

class TBitmap;

struct TCairoSurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct TCairoDeleter {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using TCairoSurface = std::unique_ptr<cairo_surface_t, TCairoSurfaceDeleter>;
using TCairoContext = std::unique_ptr<cairo_t, TCairoDeleter>;

// A surface sharing the pixels of a 32-bit bitmap (std::logic_error for other depths).
TCairoSurface WrapBitmap(TBitmap& bitmap);
// An RGB24 surface holding a copy of the bitmap's pixels, whatever its depth.
TCairoSurface CopyBitmap(const TBitmap& bitmap);

// Sets the cairo path from a GDI path; with closeAll every figure is closed (as filling does).
void AppendGdiPath(cairo_t* context, const TGdiPath& path, bool closeAll, double offset);

}  // namespace pvx
