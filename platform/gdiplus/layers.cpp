// Blend modes and transparency layers: what is painted mixes with what lies under it by a mode, and what a
// layer gathers is painted as one picture with an alpha, a blend mode and a soft mask.
#include <algorithm>
#include <optional>

#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/gdiplus/gdiplus_objects.h"

namespace pvx {

cairo_operator_t BlendOperator(GpBlendMode mode) {
  static constexpr cairo_operator_t kOperators[] = {
      CAIRO_OPERATOR_OVER,        CAIRO_OPERATOR_MULTIPLY,    CAIRO_OPERATOR_SCREEN,      CAIRO_OPERATOR_OVERLAY,
      CAIRO_OPERATOR_DARKEN,      CAIRO_OPERATOR_LIGHTEN,     CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN,
      CAIRO_OPERATOR_HARD_LIGHT,  CAIRO_OPERATOR_SOFT_LIGHT,  CAIRO_OPERATOR_DIFFERENCE,  CAIRO_OPERATOR_EXCLUSION,
      CAIRO_OPERATOR_HSL_HUE,     CAIRO_OPERATOR_HSL_SATURATION, CAIRO_OPERATOR_HSL_COLOR, CAIRO_OPERATOR_HSL_LUMINOSITY};
  return mode >= BlendModeNormal && mode <= BlendModeLuminosity ? kOperators[mode] : CAIRO_OPERATOR_OVER;
}

void PaintThroughSoftMask(cairo_t* context, const TCairoSurface& mask, std::int32_t x, std::int32_t y,
                          std::optional<GpBlendMode> mode) {
  cairo_identity_matrix(context);
  cairo_set_operator(context, mode ? BlendOperator(*mode) : CAIRO_OPERATOR_SOURCE);
  cairo_mask_surface(context, mask.get(), x, y);
}

namespace gdiplus {

GpStatus GdipSetBlendMode(GpGraphics* graphics, GpBlendMode mode) {
  if (!graphics || mode < BlendModeNormal || mode > BlendModeLuminosity) return InvalidParameter;
  graphics->Blend = mode;
  return Ok;
}

GpStatus GdipBeginLayer(GpGraphics* graphics, WINBOOL isolated) {
  if (!graphics) return InvalidParameter;
  if (graphics->Recorder) return NotImplemented;
  cairo_t* context = graphics->Context.get();
  cairo_surface_t* mask = graphics->SoftMask.get();
  // Over a copy of what lies under it the layer blends with that, and it then takes its place as far as the
  // mask and the alpha let it; in another blend mode than normal it is painted clear first all the same.
  const bool copied = !isolated && graphics->Blend == BlendModeNormal;
  graphics->Layers.push_back({TCairoSurface(mask ? cairo_surface_reference(mask) : nullptr), graphics->SoftMaskX,
                              graphics->SoftMaskY, graphics->Blend, copied});
  cairo_surface_t* under = cairo_get_group_target(context);
  cairo_save(context);
  if (graphics->SoftMask) {
    // Nothing of the layer shows outside its mask: the layer need not be larger.
    cairo_matrix_t matrix;
    cairo_get_matrix(context, &matrix);
    cairo_identity_matrix(context);
    cairo_new_path(context);
    cairo_rectangle(context, graphics->SoftMaskX, graphics->SoftMaskY,
                    cairo_image_surface_get_width(graphics->SoftMask.get()),
                    cairo_image_surface_get_height(graphics->SoftMask.get()));
    cairo_clip(context);
    cairo_set_matrix(context, &matrix);
  }
  cairo_push_group(context);
  if (copied) {
    cairo_save(context);
    cairo_identity_matrix(context);
    cairo_set_source_surface(context, under, 0, 0);
    cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
    cairo_paint(context);
    cairo_restore(context);
  }
  return Ok;
}

GpStatus GdipEndLayer(GpGraphics* graphics, REAL alpha) {
  if (!graphics) return InvalidParameter;
  if (graphics->Recorder) return NotImplemented;
  if (graphics->Layers.empty()) return WrongState;
  cairo_t* context = graphics->Context.get();
  GpGraphics::TLayer layer = std::move(graphics->Layers.back());
  graphics->Layers.pop_back();
  cairo_surface_t* mask = layer.SoftMask.get();
  graphics->SoftMask = TCairoSurface(mask ? cairo_surface_reference(mask) : nullptr);
  graphics->SoftMaskX = layer.SoftMaskX;
  graphics->SoftMaskY = layer.SoftMaskY;
  graphics->Blend = layer.Blend;
  cairo_new_path(context);
  const double opacity = std::clamp<double>(alpha, 0, 1);
  cairo_pattern_t* gathered = cairo_pop_group(context);
  cairo_identity_matrix(context);
  if (!layer.SoftMask) {
    // A copied layer replaces what lies under it in proportion to the alpha; a clear one is laid over it.
    cairo_set_source(context, gathered);
    cairo_set_operator(context, layer.Copied ? CAIRO_OPERATOR_SOURCE : BlendOperator(layer.Blend));
    cairo_paint_with_alpha(context, opacity);
  } else if (opacity >= 1) {
    cairo_set_source(context, gathered);
    PaintThroughSoftMask(context, layer.SoftMask, layer.SoftMaskX, layer.SoftMaskY,
                         layer.Copied ? std::nullopt : std::optional(layer.Blend));
  } else {
    // The mask and the alpha both apply: the mask at the alpha lets the layer through.
    cairo_push_group_with_content(context, CAIRO_CONTENT_ALPHA);
    cairo_set_source_surface(context, layer.SoftMask.get(), layer.SoftMaskX, layer.SoftMaskY);
    cairo_paint_with_alpha(context, opacity);
    cairo_pattern_t* mask = cairo_pop_group(context);
    cairo_set_source(context, gathered);
    cairo_set_operator(context, layer.Copied ? CAIRO_OPERATOR_SOURCE : BlendOperator(layer.Blend));
    cairo_mask(context, mask);
    cairo_pattern_destroy(mask);
  }
  cairo_pattern_destroy(gathered);
  cairo_restore(context);
  cairo_surface_flush(graphics->Surface.get());
  return Ok;
}

}  // namespace gdiplus

}  // namespace pvx
