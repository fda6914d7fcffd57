// Graphics objects: painting paths, coverage masks and images with cairo (or recording them into a
// metafile), under a soft mask or not, and the quality modes.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/device_context.h"
#include "platform/gdiplus/emfplus_recorder.h"
#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/gdiplus/gdiplus_objects.h"
#include "platform/gdiplus/gdiplus_startup.h"

namespace pvx {

double UnitScale(GpUnit unit) {
  switch (unit) {
    case UnitPoint: return 96.0 / 72;
    case UnitInch: return 96.0;
    case UnitDocument: return 96.0 / 300;
    case UnitMillimeter: return 96.0 / 25.4;
    default: return 1.0;
  }
}

void SetSourceARGB(cairo_t* context, ARGB color) {
  cairo_set_source_rgba(context, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                        (color >> 24) / 255.0);
}

void AppendFigures(cairo_t* context, const GpPath& path, std::size_t first, std::size_t end) {
  for (std::size_t i = first; i < end; ++i) {
    const std::uint8_t type = path.Types[i] & 0x07;
    const GpPointF& p = path.Points[i];
    if (type == kPathPointStart) {
      cairo_move_to(context, p.X, p.Y);
    } else if (type == kPathPointBezier && i + 2 < end) {
      const GpPointF &p2 = path.Points[i + 1], &p3 = path.Points[i + 2];
      cairo_curve_to(context, p.X, p.Y, p2.X, p2.Y, p3.X, p3.Y);
      i += 2;
    } else {
      cairo_line_to(context, p.X, p.Y);
    }
    if (path.Types[i] & kPathPointClose) cairo_close_path(context);
  }
}

void AppendPath(cairo_t* context, const GpPath& path) {
  cairo_new_path(context);
  AppendFigures(context, path, 0, path.Points.size());
}

GpGraphics::GpGraphics(TCairoSurface surface, std::int32_t width, std::int32_t height,
                       std::shared_ptr<TEmfPlusRecorder> recorder)
    : Surface(std::move(surface)), Context(cairo_create(Surface.get())), Width(width), Height(height),
      Recorder(std::move(recorder)) {
  ApplyTransform();
}

void GpGraphics::ApplyTransform() {
  cairo_t* context = Context.get();
  cairo_identity_matrix(context);
  // Without the half-pixel offset GDI+ puts pixel centres on whole coordinates.
  if (PixelOffset != PixelOffsetModeHalf && PixelOffset != PixelOffsetModeHighQuality) cairo_translate(context, 0.5, 0.5);
  const double scale = UnitScale(PageUnit);
  cairo_scale(context, scale, scale);
  ApplyClip();
}

namespace {

bool Smooth(SmoothingMode mode) { return mode == SmoothingModeAntiAlias || mode == SmoothingModeHighQuality; }

// Two narrowings where they pay, for a painting whose device pixels (reach) are known. A clip of many
// figures is narrowed to those near it (GpGraphics::NarrowClip). Under a soft mask the painting goes to a
// group first, which the mask then lets through: nothing shows outside the mask nor outside the reach, so
// the group and the masking are clipped to both, and a small fill under a mask of the whole page composites
// its own few pixels, not the page's.
void PrepareContext(GpGraphics& graphics, const std::optional<GpRect>& reach = std::nullopt) {
  cairo_t* context = graphics.Context.get();
  cairo_set_antialias(context, Smooth(graphics.Smoothing) ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_set_operator(context, graphics.Compositing == CompositingModeSourceCopy ? CAIRO_OPERATOR_SOURCE
                                                                              : BlendOperator(graphics.Blend));
  if (!graphics.ClipNarrowed) {
    graphics.ClipNarrowed = reach && graphics.NarrowClip(*reach);
    if (!graphics.ClipNarrowed) graphics.PaintedClipPoints += graphics.ClipPoints;
  }
  if (graphics.SoftMask && !graphics.MaskedGroupOpen) {
    cairo_save(context);
    cairo_matrix_t matrix;
    cairo_get_matrix(context, &matrix);
    cairo_identity_matrix(context);
    cairo_new_path(context);
    cairo_rectangle(context, graphics.SoftMaskX, graphics.SoftMaskY,
                    cairo_image_surface_get_width(graphics.SoftMask.get()),
                    cairo_image_surface_get_height(graphics.SoftMask.get()));
    cairo_clip(context);
    if (reach) {
      cairo_rectangle(context, reach->X, reach->Y, reach->Width, reach->Height);
      cairo_clip(context);
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(context, &x1, &y1, &x2, &y2);
    graphics.MaskedPixels += static_cast<std::int64_t>((x2 - x1) * (y2 - y1));
    cairo_set_matrix(context, &matrix);
    cairo_push_group(context);
    // The group gathers the painting as it is; the blend mode applies where the mask lets it through.
    cairo_set_operator(context, CAIRO_OPERATOR_OVER);
    graphics.MaskedGroupOpen = true;
  }
}

void FinishPainting(GpGraphics& graphics) {
  cairo_t* context = graphics.Context.get();
  cairo_new_path(context);
  if (graphics.MaskedGroupOpen) {
    graphics.MaskedGroupOpen = false;
    cairo_pop_group_to_source(context);
    PaintThroughSoftMask(context, graphics.SoftMask, graphics.SoftMaskX, graphics.SoftMaskY, std::optional(graphics.Blend));
    cairo_restore(context);
  }
  if (graphics.ClipNarrowed) {
    graphics.ClipNarrowed = false;
    cairo_restore(context);
  }
  cairo_surface_flush(graphics.Surface.get());
}

// The brush's cairo source, or nullptr for a brush cairo refused (numbers out of its range), which would
// leave the context refusing everything after it.
cairo_pattern_t* UsableBrushPattern(const GpBrush& brush) {
  cairo_pattern_t* pattern = CreateBrushPattern(brush);
  if (pattern && cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
    cairo_pattern_destroy(pattern);
    return nullptr;
  }
  return pattern;
}

// Strokes with the pen's geometry; the width in device pixels is at least one, as GDI+ draws thin pens. A pen
// with a transform of its own is shaped in its space, which cairo's transformation then holds: the caller
// saves cairo's state before and restores it after the stroke, and sets the source before.
void SetPenGeometry(cairo_t* context, const GpPen& pen, double pageScale) {
  const std::array<double, 6>& m = pen.Transform.M;
  cairo_matrix_t shape;
  cairo_matrix_init(&shape, m[0], m[1], m[2], m[3], 0, 0);
  cairo_matrix_t inverse = shape;
  const bool shaped = !(m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1) &&
                      cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS;
  // The pen's greatest stretch: a thin pen is a pixel wide where it is widest (a pixel every way would make a
  // pen stretched a thousand times one way a thousand pixels wide the other).
  double stretch = 1;
  if (shaped) {
    cairo_transform(context, &shape);
    const double p = m[0] * m[0] + m[1] * m[1], q = m[2] * m[2] + m[3] * m[3], r = m[0] * m[2] + m[1] * m[3];
    stretch = std::sqrt((p + q + std::sqrt((p - q) * (p - q) + 4 * r * r)) / 2);
  }
  double width = pen.Width;
  if (pen.Unit != UnitWorld) width = pen.Width * UnitScale(pen.Unit) / pageScale;
  width = std::max(width, 1.0 / (pageScale * stretch));
  cairo_set_line_width(context, width);
  std::vector<double> dashes;
  for (REAL dash : pen.Dashes) dashes.push_back(dash * width);
  cairo_set_dash(context, dashes.data(), static_cast<int>(dashes.size()), pen.DashOffset * width);
  // Cairo has one cap for every end: a dashed line takes the dash cap, a solid one the start cap.
  const int cap = dashes.empty() ? static_cast<int>(pen.StartCap) : static_cast<int>(pen.DashCap);
  cairo_set_line_cap(context, cap == LineCapRound ? CAIRO_LINE_CAP_ROUND
                              : cap == LineCapSquare && dashes.empty() ? CAIRO_LINE_CAP_SQUARE
                                                                       : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(context, pen.Join == LineJoinRound   ? CAIRO_LINE_JOIN_ROUND
                               : pen.Join == LineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                           : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(context, pen.MiterLimit);
}

// The device pixels a user-space box covers, rounded out by a pixel for the edges antialiasing touches.
GpRect DeviceBox(cairo_t* context, double x1, double y1, double x2, double y2) {
  double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
  for (auto [x, y] : {std::pair{x1, y1}, std::pair{x2, y1}, std::pair{x1, y2}, std::pair{x2, y2}}) {
    cairo_user_to_device(context, &x, &y);
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
  // Cairo paints nothing past its fixed-point range anyway.
  const auto pixel = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -4194304.0, 4194304.0)); };
  const std::int32_t x = pixel(std::floor(left) - 1), y = pixel(std::floor(top) - 1);
  return {x, y, std::max(0, pixel(std::ceil(right) + 1) - x), std::max(0, pixel(std::ceil(bottom) + 1) - y)};
}

// Whether knowing what a painting reaches pays: under a soft mask, or a clip of many figures.
bool ReachPays(const GpGraphics& graphics) { return graphics.SoftMask || !graphics.ClipFigures.empty(); }

// The device pixels that filling the path (or stroking it with the pen) can touch, where knowing them pays.
std::optional<GpRect> PaintReach(GpGraphics& graphics, const GpPath& path, const GpPen* pen) {
  if (!ReachPays(graphics)) return std::nullopt;
  cairo_t* context = graphics.Context.get();
  AppendPath(context, path);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (pen) {
    // The extents lie in the pen's space.
    cairo_save(context);
    SetPenGeometry(context, *pen, UnitScale(graphics.PageUnit));
    cairo_stroke_extents(context, &x1, &y1, &x2, &y2);
    const GpRect reach = DeviceBox(context, x1, y1, x2, y2);
    cairo_restore(context);
    cairo_new_path(context);
    return reach;
  }
  cairo_fill_extents(context, &x1, &y1, &x2, &y2);
  cairo_new_path(context);
  return DeviceBox(context, x1, y1, x2, y2);
}

// A fill with a mesh of many patches, where there is an abort to ask: the patches painted run by run onto a
// picture, which the path is then filled with (PaintMeshPicture). Nothing, for a fill painted at once.
std::optional<GpStatus> FillWithMeshInRuns(GpGraphics& graphics, const TMeshGradientBrush& mesh, const GpPath& path) {
  GpStatus status = Ok;
  std::optional<TMeshPicture> picture = PaintMeshPicture(graphics, mesh, path, status);
  if (!picture) return status == Ok ? std::nullopt : std::optional(status);
  PrepareContext(graphics, PaintReach(graphics, path, nullptr));
  cairo_t* context = graphics.Context.get();
  AppendPath(context, path);
  cairo_set_fill_rule(context, path.FillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  picture->SetAsSource(context);
  cairo_fill(context);
  // The picture goes with this call: cairo's source must not keep it.
  cairo_set_source_rgb(context, 0, 0, 0);
  FinishPainting(graphics);
  return Ok;
}

// The cairo matrix that maps the source rectangle of an image onto the parallelogram of three corners.
bool CornerMatrix(const GpPointF* corners, const GpRectF& source, cairo_matrix_t& matrix) {
  if (source.Width == 0 || source.Height == 0) return false;
  const double xx = (corners[1].X - corners[0].X) / source.Width;
  const double yx = (corners[1].Y - corners[0].Y) / source.Width;
  const double xy = (corners[2].X - corners[0].X) / source.Height;
  const double yy = (corners[2].Y - corners[0].Y) / source.Height;
  cairo_matrix_init(&matrix, xx, yx, xy, yy, corners[0].X - xx * source.X - xy * source.Y,
                    corners[0].Y - yx * source.X - yy * source.Y);
  return cairo_matrix_invert(&matrix) == CAIRO_STATUS_SUCCESS;
}

cairo_filter_t Filter(InterpolationMode mode) {
  switch (mode) {
    case InterpolationModeNearestNeighbor: return CAIRO_FILTER_NEAREST;
    case InterpolationModeBicubic:
    case InterpolationModeHighQualityBicubic:
    case InterpolationModeHighQuality: return CAIRO_FILTER_BEST;
    default: return CAIRO_FILTER_GOOD;
  }
}

// Cairo paints no image whose side passes its fixed-point range (nothing at all appears): larger images are
// drawn from a copy scaled down to TBitmap::kMaxDrawnSide, each pixel the average of the block it stands for.

TBitmapImage ReducedToDrawableSize(const TBitmapImage& bitmap) {
  TBitmapImage reduced;
  reduced.Width = std::min(bitmap.Width, TBitmap::kMaxDrawnSide);
  reduced.Height = std::min(bitmap.Height, TBitmap::kMaxDrawnSide);
  reduced.Pixels.resize(static_cast<std::size_t>(reduced.Width) * reduced.Height);
  const auto first = [](std::int32_t i, std::int32_t from, std::int32_t to) {
    return static_cast<std::int32_t>(std::int64_t{i} * from / to);
  };
  for (std::int32_t y = 0; y < reduced.Height; ++y) {
    const std::int32_t top = first(y, bitmap.Height, reduced.Height);
    const std::int32_t bottom = std::max(top + 1, first(y + 1, bitmap.Height, reduced.Height));
    for (std::int32_t x = 0; x < reduced.Width; ++x) {
      const std::int32_t left = first(x, bitmap.Width, reduced.Width);
      const std::int32_t right = std::max(left + 1, first(x + 1, bitmap.Width, reduced.Width));
      std::uint64_t sums[4] = {};
      for (std::int32_t sy = top; sy < bottom; ++sy)
        for (std::int32_t sx = left; sx < right; ++sx) {
          const ARGB pixel = bitmap.Pixels[static_cast<std::size_t>(sy) * bitmap.Width + sx];
          for (int channel = 0; channel < 4; ++channel) sums[channel] += (pixel >> (8 * channel)) & 0xFF;
        }
      const std::uint64_t count = static_cast<std::uint64_t>(bottom - top) * (right - left);
      ARGB average = 0;
      for (int channel = 0; channel < 4; ++channel)
        average |= static_cast<ARGB>((sums[channel] + count / 2) / count) << (8 * channel);
      reduced.Pixels[static_cast<std::size_t>(y) * reduced.Width + x] = average;
    }
  }
  return reduced;
}

GpStatus DrawImageCore(GpGraphics* graphics, GpImage* image, const GpPointF* corners, GpRectF source,
                       const GpImageAttributes* attributes) {
  auto* bitmap = dynamic_cast<TBitmapImage*>(image);
  if (!graphics || !corners) return InvalidParameter;
  if (!bitmap) return image ? NotImplemented : InvalidParameter;
  TBitmapImage reduced;
  if (!graphics->Recorder && (bitmap->Width > TBitmap::kMaxDrawnSide || bitmap->Height > TBitmap::kMaxDrawnSide)) {
    reduced = ReducedToDrawableSize(*bitmap);
    const double sx = static_cast<double>(reduced.Width) / bitmap->Width;
    const double sy = static_cast<double>(reduced.Height) / bitmap->Height;
    source = {static_cast<REAL>(source.X * sx), static_cast<REAL>(source.Y * sy), static_cast<REAL>(source.Width * sx),
              static_cast<REAL>(source.Height * sy)};
    bitmap = &reduced;
  }
  cairo_matrix_t matrix;
  if (!CornerMatrix(corners, source, matrix)) return InvalidParameter;
  if (graphics->Recorder) {
    TBitmapImage keyed = *bitmap;
    if (attributes && attributes->KeysEnabled) {
      const TCairoSurface surface = bitmap->CreateSurface(attributes);
      const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface.get()));
      keyed.Pixels.assign(data, data + keyed.Pixels.size());
    }
    graphics->Recorder->DrawImage(keyed, corners, source);
    return Ok;
  }
  cairo_t* context = graphics->Context.get();
  std::optional<GpRect> reach;
  if (ReachPays(*graphics)) {
    const double xs[] = {corners[0].X, corners[1].X, corners[2].X, corners[1].X + corners[2].X - corners[0].X};
    const double ys[] = {corners[0].Y, corners[1].Y, corners[2].Y, corners[1].Y + corners[2].Y - corners[0].Y};
    reach = DeviceBox(context, *std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                      *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4));
  }
  PrepareContext(*graphics, reach);
  const TCairoSurface surface = bitmap->CreateSurface(attributes);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface.get());
  cairo_pattern_set_matrix(pattern, &matrix);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, Filter(graphics->Interpolation));
  cairo_new_path(context);
  cairo_move_to(context, corners[0].X, corners[0].Y);
  cairo_line_to(context, corners[1].X, corners[1].Y);
  cairo_line_to(context, corners[1].X + corners[2].X - corners[0].X, corners[1].Y + corners[2].Y - corners[0].Y);
  cairo_line_to(context, corners[2].X, corners[2].Y);
  cairo_close_path(context);
  cairo_set_source(context, pattern);
  const GpStatus status = FillSetPath(*graphics, true, attributes ? attributes->Opacity() : 1);
  cairo_pattern_destroy(pattern);
  FinishPainting(*graphics);
  return status;
}

GpRectF WholeImage(const TBitmapImage& bitmap) {
  return {0, 0, static_cast<REAL>(bitmap.Width), static_cast<REAL>(bitmap.Height)};
}

GpStatus DrawImageRectangle(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height,
                            const GpRectF* source) {
  auto* bitmap = dynamic_cast<TBitmapImage*>(image);
  if (!bitmap) return image ? NotImplemented : InvalidParameter;
  const GpPointF corners[3] = {{x, y}, {x + width, y}, {x, y + height}};
  return DrawImageCore(graphics, image, corners, source ? *source : WholeImage(*bitmap), nullptr);
}

}  // namespace

namespace gdiplus {

GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) {
  if (!GdiplusRunning()) return GdiplusNotInitialized;
  if (!hdc || !graphics) return InvalidParameter;
  TBitmap* bitmap = hdc->Bitmap();
  // Only raster device contexts can be painted on; a recording context has no pixels.
  if (!bitmap) return GenericError;
  *graphics = new GpGraphics(WrapBitmap(*bitmap), bitmap->Width(), bitmap->Height(), nullptr);
  return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
  if (!graphics) return InvalidParameter;
  if (graphics->Recorder) graphics->Recorder->Finish();
  delete graphics;
  return Ok;
}

GpStatus GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode) {
  if (!graphics || mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias) return InvalidParameter;
  graphics->Smoothing = mode;
  if (graphics->Recorder) graphics->Recorder->SetSmoothing(mode);
  return Ok;
}

GpStatus GdipSetPixelOffsetMode(GpGraphics* graphics, PixelOffsetMode mode) {
  if (!graphics || mode < PixelOffsetModeDefault || mode > PixelOffsetModeHalf) return InvalidParameter;
  graphics->PixelOffset = mode;
  graphics->ApplyTransform();
  if (graphics->Recorder) graphics->Recorder->SetPixelOffset(mode);
  return Ok;
}

GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode) {
  if (!graphics || mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic) return InvalidParameter;
  graphics->Interpolation = mode;
  if (graphics->Recorder) graphics->Recorder->SetInterpolation(mode);
  return Ok;
}

GpStatus GdipSetCompositingMode(GpGraphics* graphics, CompositingMode mode) {
  if (!graphics || (mode != CompositingModeSourceOver && mode != CompositingModeSourceCopy)) return InvalidParameter;
  graphics->Compositing = mode;
  return Ok;
}

GpStatus GdipSetCompositingQuality(GpGraphics* graphics, CompositingQuality quality) {
  if (!graphics || quality < CompositingQualityDefault || quality > CompositingQualityAssumeLinear)
    return InvalidParameter;
  graphics->Quality = quality;
  return Ok;
}

GpStatus GdipSetPageUnit(GpGraphics* graphics, GpUnit unit) {
  if (!graphics || unit <= UnitWorld || unit > UnitMillimeter) return InvalidParameter;
  graphics->PageUnit = unit;
  graphics->ApplyTransform();
  return Ok;
}

GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB color) {
  if (!graphics) return InvalidParameter;
  if (graphics->Recorder) {
    graphics->Recorder->Clear(color);
    return Ok;
  }
  cairo_t* context = graphics->Context.get();
  cairo_save(context);
  cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
  SetSourceARGB(context, color);
  cairo_paint(context);
  cairo_restore(context);
  FinishPainting(*graphics);
  return Ok;
}

GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path) {
  if (!graphics || !brush || !path) return InvalidParameter;
  if (graphics->Recorder) {
    graphics->Recorder->FillPath(*path, *brush);
    return Ok;
  }
  if (const auto* mesh = dynamic_cast<const TMeshGradientBrush*>(brush))
    if (const std::optional<GpStatus> status = FillWithMeshInRuns(*graphics, *mesh, *path)) return *status;
  cairo_pattern_t* pattern = UsableBrushPattern(*brush);
  if (!pattern) return InvalidParameter;
  PrepareContext(*graphics, PaintReach(*graphics, *path, nullptr));
  cairo_t* context = graphics->Context.get();
  AppendPath(context, *path);
  cairo_set_fill_rule(context, path->FillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_source(context, pattern);
  // A picture tiled finely can take long: the time goes in the sampling of its pixels, for each device pixel.
  const GpStatus status = FillSetPath(*graphics, dynamic_cast<const TTextureBrush*>(brush) != nullptr, 1);
  cairo_pattern_destroy(pattern);
  FinishPainting(*graphics);
  return status;
}

GpStatus GdipGraphicsSetAbort(GpGraphics* graphics, GdiplusAbort* abort) {
  if (!graphics) return InvalidParameter;
  graphics->Abort = abort;
  return Ok;
}

GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path) {
  if (!graphics || !pen || !path) return InvalidParameter;
  // A source cairo refused would leave the context refusing everything after it.
  if (pen->Source && cairo_pattern_status(pen->Source.get()) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
  if (graphics->Recorder) {
    graphics->Recorder->DrawPath(*path, *pen);
    return Ok;
  }
  PrepareContext(*graphics, PaintReach(*graphics, *path, pen));
  cairo_t* context = graphics->Context.get();
  AppendPath(context, *path);
  if (pen->Source) cairo_set_source(context, pen->Source.get());
  else SetSourceARGB(context, pen->Color);
  cairo_save(context);
  SetPenGeometry(context, *pen, UnitScale(graphics->PageUnit));
  cairo_stroke(context);
  cairo_restore(context);
  FinishPainting(*graphics);
  return Ok;
}

GpStatus GdipSetSoftMask(GpGraphics* graphics, GpImage* mask, std::int32_t x, std::int32_t y) {
  if (!graphics) return InvalidParameter;
  if (!mask) {
    graphics->SoftMask.reset();
    return Ok;
  }
  const auto* bitmap = dynamic_cast<const TBitmapImage*>(mask);
  if (!bitmap) return InvalidParameter;
  TCairoSurface surface = bitmap->CreateSurface(nullptr);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return OutOfMemory;
  graphics->SoftMask = std::move(surface);
  graphics->SoftMaskX = x;
  graphics->SoftMaskY = y;
  return Ok;
}

GpStatus GdipGetPathCoverageBounds(GpGraphics* graphics, GpPath* path, GpRect* bounds) {
  if (!graphics || !path || !bounds) return InvalidParameter;
  if (graphics->Recorder) return NotImplemented;
  *bounds = {};
  if (path->Points.empty()) return Ok;
  cairo_matrix_t matrix;
  cairo_get_matrix(graphics->Context.get(), &matrix);
  double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
  // The control points hold the curves between them, so their extent holds the fill.
  for (const GpPointF& point : path->Points) {
    double x = point.X, y = point.Y;
    cairo_matrix_transform_point(&matrix, &x, &y);
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
  // Past cairo's fixed-point range nothing would be painted right anyway.
  constexpr double kLimit = 1 << 22;
  if (!(left > -kLimit && top > -kLimit && right < kLimit && bottom < kLimit)) return ValueOverflow;
  const auto x = static_cast<std::int32_t>(std::floor(left));
  const auto y = static_cast<std::int32_t>(std::floor(top));
  *bounds = {x, y, static_cast<std::int32_t>(std::ceil(right)) - x, static_cast<std::int32_t>(std::ceil(bottom)) - y};
  if (bounds->Width == 0 || bounds->Height == 0) *bounds = {};
  return Ok;
}

GpStatus GdipFillPathCoverage(GpGraphics* graphics, GpPath* path, const GpRect* bounds, std::uint8_t* coverage,
                              std::int32_t stride) {
  if (!graphics || !path || !bounds || !coverage || bounds->Width <= 0 || bounds->Height <= 0) return InvalidParameter;
  if (graphics->Recorder) return NotImplemented;
  const TCairoSurface mask(
      cairo_image_surface_create_for_data(coverage, CAIRO_FORMAT_A8, bounds->Width, bounds->Height, stride));
  if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
  const TCairoContext context(cairo_create(mask.get()));
  // The graphics' own transform, moved so that the mask's first byte is the bounds' corner.
  cairo_matrix_t matrix;
  cairo_get_matrix(graphics->Context.get(), &matrix);
  matrix.x0 -= bounds->X;
  matrix.y0 -= bounds->Y;
  cairo_set_matrix(context.get(), &matrix);
  cairo_set_antialias(context.get(), Smooth(graphics->Smoothing) ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(context.get(),
                      path->FillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  AppendPath(context.get(), *path);
  cairo_fill(context.get());
  cairo_surface_flush(mask.get());
  return Ok;
}

GpStatus GdipFillCoverage(GpGraphics* graphics, GpBrush* brush, const GpRect* bounds, const std::uint8_t* coverage,
                          std::int32_t stride) {
  if (!graphics || !brush || !bounds || !coverage || bounds->Width <= 0 || bounds->Height <= 0) return InvalidParameter;
  if (graphics->Recorder) return NotImplemented;
  // Cairo only reads the mask's bytes.
  const TCairoSurface mask(cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(coverage), CAIRO_FORMAT_A8,
                                                               bounds->Width, bounds->Height, stride));
  if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
  cairo_pattern_t* pattern = UsableBrushPattern(*brush);
  if (!pattern) return InvalidParameter;
  // The coverage is laid in device pixels.
  PrepareContext(*graphics, *bounds);
  cairo_t* context = graphics->Context.get();
  // The brush keeps the user space it is set in; the mask is laid in device pixels.
  cairo_set_source(context, pattern);
  cairo_save(context);
  cairo_identity_matrix(context);
  cairo_mask_surface(context, mask.get(), bounds->X, bounds->Y);
  cairo_restore(context);
  cairo_pattern_destroy(pattern);
  FinishPainting(*graphics);
  return Ok;
}

GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height) {
  return DrawImageRectangle(graphics, image, x, y, width, height, nullptr);
}

GpStatus GdipDrawImagePoints(GpGraphics* graphics, GpImage* image, const GpPointF* points, std::int32_t count) {
  auto* bitmap = dynamic_cast<TBitmapImage*>(image);
  if (count != 3) return InvalidParameter;
  if (!bitmap) return image ? NotImplemented : InvalidParameter;
  return DrawImageCore(graphics, image, points, WholeImage(*bitmap), nullptr);
}

GpStatus GdipDrawImagePointsRect(GpGraphics* graphics, GpImage* image, const GpPointF* points, std::int32_t count,
                                 REAL srcX, REAL srcY, REAL srcWidth, REAL srcHeight, GpUnit srcUnit,
                                 const GpImageAttributes* attributes, void*, void*) {
  if (count != 3) return InvalidParameter;
  const double scale = UnitScale(srcUnit);
  const GpRectF source{static_cast<REAL>(srcX * scale), static_cast<REAL>(srcY * scale),
                       static_cast<REAL>(srcWidth * scale), static_cast<REAL>(srcHeight * scale)};
  return DrawImageCore(graphics, image, points, source, attributes);
}

GpStatus GdipDrawImageI(GpGraphics* graphics, GpImage* image, std::int32_t x, std::int32_t y) {
  auto* bitmap = dynamic_cast<TBitmapImage*>(image);
  if (!bitmap) return image ? NotImplemented : InvalidParameter;
  return DrawImageRectangle(graphics, image, static_cast<REAL>(x), static_cast<REAL>(y),
                            static_cast<REAL>(bitmap->Width), static_cast<REAL>(bitmap->Height), nullptr);
}

GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height) {
  return DrawImageRectangle(graphics, image, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                            static_cast<REAL>(height), nullptr);
}

GpStatus GdipDrawImagePointRectI(GpGraphics* graphics, GpImage* image, std::int32_t x, std::int32_t y,
                                 std::int32_t srcX, std::int32_t srcY, std::int32_t srcWidth, std::int32_t srcHeight,
                                 GpUnit srcUnit) {
  const double scale = UnitScale(srcUnit);
  const GpRectF source{static_cast<REAL>(srcX * scale), static_cast<REAL>(srcY * scale),
                       static_cast<REAL>(srcWidth * scale), static_cast<REAL>(srcHeight * scale)};
  return DrawImageRectangle(graphics, image, static_cast<REAL>(x), static_cast<REAL>(y), source.Width, source.Height,
                            &source);
}

}  // namespace gdiplus

}  // namespace pvx
