// The raster device context: GDI painting on a 32-bit bitmap through cairo, without anti-aliasing. GDI puts
// pixel (x, y) at the point (x, y), so pen lines run through pixel centres half a pixel off cairo's grid.
#include <algorithm>
#include <cstdlib>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/cairo_surfaces.h"
#include "platform/gdi/device_context.h"

namespace pvx {

namespace {

void SetSourceColor(cairo_t* context, TColor color) {
  cairo_set_source_rgb(context, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0);
}

class TBitmapDeviceContext : public TDeviceContext {
public:
  explicit TBitmapDeviceContext(TBitmap& bitmap)
      : fBitmap(&bitmap), fSurface(WrapBitmap(bitmap)), fContext(cairo_create(fSurface.get())) {
    cairo_set_antialias(fContext.get(), CAIRO_ANTIALIAS_NONE);
  }

  TBitmap* Bitmap() override { return fBitmap; }

protected:
  void PaintPath(const TGdiPath& path, bool fill, bool stroke) override {
    cairo_t* context = fContext.get();
    if (fill && Brush().Style == TBrushStyle::bsSolid) {
      AppendGdiPath(context, path, true, 0);
      cairo_set_fill_rule(context, PolyFillMode() == TPolyFillMode::pfmWinding ? CAIRO_FILL_RULE_WINDING
                                                                               : CAIRO_FILL_RULE_EVEN_ODD);
      SetSourceColor(context, Brush().Color);
      cairo_fill(context);
    }
    if (stroke && Pen().Style == TPenStyle::psSolid) {
      AppendGdiPath(context, path, fill, 0.5);
      cairo_set_line_width(context, std::max(1, Pen().Width));
      cairo_set_line_cap(context, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
      SetSourceColor(context, Pen().Color);
      cairo_stroke(context);
    }
    cairo_surface_flush(fSurface.get());
  }

  void PaintBitmap(const TRect& dest, const TBitmap& bitmap, const TRect& source) override {
    if (dest.Width() == 0 || dest.Height() == 0 || source.Width() == 0 || source.Height() == 0) return;
    TCairoSurface picture = CopyBitmap(bitmap);
    cairo_t* context = fContext.get();
    cairo_save(context);
    cairo_rectangle(context, std::min(dest.Left, dest.Right), std::min(dest.Top, dest.Bottom),
                    std::abs(dest.Width()), std::abs(dest.Height()));
    cairo_clip(context);
    cairo_translate(context, dest.Left, dest.Top);
    cairo_scale(context, static_cast<double>(dest.Width()) / source.Width(),
                static_cast<double>(dest.Height()) / source.Height());
    cairo_set_source_surface(context, picture.get(), -source.Left, -source.Top);
    cairo_pattern_set_filter(cairo_get_source(context), CAIRO_FILTER_NEAREST);
    cairo_paint(context);
    cairo_restore(context);
    cairo_surface_flush(fSurface.get());
  }

private:
  TBitmap* fBitmap;
  TCairoSurface fSurface;
  TCairoContext fContext;
};

// The pixel is a base so that it exists before the context wraps it.
struct TOwnedPixel {
  TBitmap Pixel{1, 1, TPixelFormat::pf32bit};
};

class TMemoryDeviceContext : private TOwnedPixel, public TBitmapDeviceContext {
public:
  TMemoryDeviceContext() : TBitmapDeviceContext(Pixel) {}
};

}  // namespace

std::unique_ptr<TDeviceContext> CreateBitmapDC(TBitmap& bitmap) {
  return std::make_unique<TBitmapDeviceContext>(bitmap);
}

std::unique_ptr<TDeviceContext> CreateCompatibleDC() { return std::make_unique<TMemoryDeviceContext>(); }

}  // namespace pvx
