// Long paintings done piece by piece, asking the graphics' abort (GdipGraphicsSetAbort) between pieces: a fill
// with a picture that takes long to sample (tiled finely, or drawn large) in strips of device rows, a mesh of
// many patches in runs of patches.
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/gdiplus/gdiplus_objects.h"

namespace pvx {

namespace {

// What a piece should take: long enough for the cost of cutting the work into pieces not to tell, short
// enough for a stop to come at once.
constexpr auto kPieceTime = std::chrono::milliseconds(20);
// Fills of fewer device pixels than this are painted at once, whatever they paint with.
constexpr std::int64_t kLeastPiecedPixels = std::int64_t{1} << 18;
// The first strip's pixels, and the first run's patches; meshes of no more patches are painted at once.
constexpr std::int64_t kFirstStripPixels = std::int64_t{1} << 16;
constexpr std::int64_t kFirstRunPatches = 256;

// The sizes of the pieces a long painting is cut into, asking an abort before each piece: a piece grows while
// pieces take little time and shrinks when one takes long, so that a stop is never long in coming while the
// pieces stay large enough for the cutting to cost next to nothing.
class TPaintingPieces {
public:
  // abort may be nullptr (nothing stops the painting); first is the size of the first piece.
  TPaintingPieces(GdiplusAbort* abort, std::int64_t first) : fAbort(abort), fSize(std::max<std::int64_t>(first, 1)) {}

  // The size of the next piece, 0 when the abort stops the painting.
  std::int64_t Next() {
    if (fStarted) {
      const auto took = std::chrono::steady_clock::now() - fStart;
      if (took < kPieceTime / 2) fSize *= 2;
      else if (took > kPieceTime * 2) fSize = std::max<std::int64_t>(fSize / 2, 1);
    }
    fStarted = true;
    if (fAbort && fAbort->Abort() != S_OK) return 0;
    fStart = std::chrono::steady_clock::now();
    return fSize;
  }

private:
  GdiplusAbort* fAbort;
  std::int64_t fSize;
  bool fStarted = false;
  std::chrono::steady_clock::time_point fStart;
};

// The whole device pixels that filling the path set on the context can touch inside the clip and the surface,
// when there is an abort to ask and they are that many that a long fill of them is worth painting piece by
// piece.
std::optional<GpRect> PiecedFillBox(GpGraphics& graphics) {
  if (!graphics.Abort) return std::nullopt;
  cairo_t* context = graphics.Context.get();
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
  cairo_fill_extents(context, &x1, &y1, &x2, &y2);
  cairo_clip_extents(context, &cx1, &cy1, &cx2, &cy2);
  x1 = std::max(x1, cx1), y1 = std::max(y1, cy1), x2 = std::min(x2, cx2), y2 = std::min(y2, cy2);
  if (!(x2 > x1 && y2 > y1)) return std::nullopt;
  double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
  for (auto [x, y] : {std::pair{x1, y1}, std::pair{x2, y1}, std::pair{x1, y2}, std::pair{x2, y2}}) {
    cairo_user_to_device(context, &x, &y);
    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
  }
  // A pixel more each way for the edges antialiasing touches.
  const double width = graphics.Width, height = graphics.Height;
  const auto x = static_cast<std::int32_t>(std::clamp(std::floor(left) - 1, 0.0, width));
  const auto y = static_cast<std::int32_t>(std::clamp(std::floor(top) - 1, 0.0, height));
  const GpRect box{x, y, static_cast<std::int32_t>(std::clamp(std::ceil(right) + 1, 0.0, width)) - x,
                   static_cast<std::int32_t>(std::clamp(std::ceil(bottom) + 1, 0.0, height)) - y};
  if (box.Width <= 0 || std::int64_t{box.Width} * box.Height < kLeastPiecedPixels) return std::nullopt;
  return box;
}

// Fills the path set on the context at opacity: below 1 the path is painted through as a clip, let go after.
void FillAt(cairo_t* context, double opacity) {
  if (opacity >= 1) return cairo_fill(context);
  cairo_save(context);
  cairo_clip(context);
  cairo_paint_with_alpha(context, opacity);
  cairo_restore(context);
}

// Fills the path set on the context as FillSetPath does, one strip of the box's rows at a time, each clipped
// to its rows (whole device pixels, so that every pixel comes out as from one fill): Aborted, with the strips
// before painted, when the abort stops it.
GpStatus FillInStrips(cairo_t* context, const GpRect& box, GdiplusAbort* abort, double opacity) {
  cairo_path_t* path = cairo_copy_path(context);
  cairo_matrix_t matrix;
  cairo_get_matrix(context, &matrix);
  TPaintingPieces strips(abort, kFirstStripPixels / box.Width);
  GpStatus status = Ok;
  for (std::int64_t top = box.Y, end = std::int64_t{box.Y} + box.Height; top < end;) {
    const std::int64_t rows = std::min(strips.Next(), end - top);
    if (rows == 0) {
      status = Aborted;
      break;
    }
    cairo_save(context);
    cairo_identity_matrix(context);
    cairo_new_path(context);
    cairo_rectangle(context, box.X, static_cast<double>(top), box.Width, static_cast<double>(rows));
    cairo_clip(context);
    cairo_set_matrix(context, &matrix);
    cairo_append_path(context, path);
    FillAt(context, opacity);
    cairo_restore(context);
    top += rows;
  }
  cairo_path_destroy(path);
  cairo_new_path(context);
  return status;
}

}  // namespace

GpStatus FillSetPath(GpGraphics& graphics, bool mayTakeLong, double opacity) {
  cairo_t* context = graphics.Context.get();
  if (const std::optional<GpRect> box = mayTakeLong ? PiecedFillBox(graphics) : std::nullopt)
    return FillInStrips(context, *box, graphics.Abort, opacity);
  FillAt(context, opacity);
  return Ok;
}

void TMeshPicture::SetAsSource(cairo_t* context) const {
  cairo_matrix_t matrix;
  cairo_get_matrix(context, &matrix);
  cairo_identity_matrix(context);
  cairo_set_source_surface(context, Picture.get(), Box.X, Box.Y);
  cairo_set_matrix(context, &matrix);
}

std::optional<TMeshPicture> PaintMeshPicture(GpGraphics& graphics, const TMeshGradientBrush& mesh, const GpPath& path,
                                             GpStatus& status) {
  status = Ok;
  const std::optional<std::uint8_t> alpha = SharedMeshAlpha(mesh);
  if (!graphics.Abort || std::ssize(mesh.Patches) <= kFirstRunPatches || !alpha) return std::nullopt;
  cairo_t* context = graphics.Context.get();
  AppendPath(context, path);
  cairo_set_fill_rule(context, path.FillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  const std::optional<GpRect> box = PiecedFillBox(graphics);
  cairo_new_path(context);
  if (!box) return std::nullopt;
  TMeshPicture result{TCairoSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box->Width, box->Height)), *box};
  // Without room for the picture the mesh is painted at once, as cairo paints it.
  if (cairo_surface_status(result.Picture.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  const TCairoContext painter(cairo_create(result.Picture.get()));
  cairo_matrix_t placed;
  cairo_get_matrix(context, &placed);
  placed.x0 -= box->X;
  placed.y0 -= box->Y;
  cairo_set_matrix(painter.get(), &placed);
  // Opaque patches painted over the runs before them replace what they cover, as a later patch of one mesh
  // replaces an earlier one.
  TPaintingPieces runs(graphics.Abort, kFirstRunPatches);
  for (std::size_t first = 0; first < mesh.Patches.size();) {
    const auto count = static_cast<std::size_t>(runs.Next());
    if (count == 0) {
      status = Aborted;
      return std::nullopt;
    }
    const std::size_t end = std::min(mesh.Patches.size(), first + count);
    cairo_pattern_t* run = CreateMeshPattern(mesh, first, end, true);
    cairo_set_source(painter.get(), run);
    cairo_paint(painter.get());
    cairo_pattern_destroy(run);
    first = end;
  }
  // The alpha the corners share, laid on the picture's pixels: the fill then paints it as it would the mesh.
  // (Painting the picture at that alpha through the path as a clip instead would reach past a clip without
  // antialiasing that the graphics already has: cairo does not intersect the two there.)
  if (*alpha < 255) {
    cairo_set_operator(painter.get(), CAIRO_OPERATOR_DEST_IN);
    cairo_set_source_rgba(painter.get(), 0, 0, 0, *alpha / 255.0);
    cairo_paint(painter.get());
  }
  cairo_surface_flush(result.Picture.get());
  return result;
}

}  // namespace pvx
