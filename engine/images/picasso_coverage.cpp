// Coverage masks of the drawing back-end: a path turned into a mask once, and masks painted in the fill
// colour, so that an outline drawn many times (a glyph) is filled only once.
#include "engine/images/gdiplus_binding.h"
#include "engine/images/picasso.h"

namespace pvx {

bool TPDFPicasso::PaintsCoverageMasks() const {
  if (fTargetKind != TPicassoTarget::GDIPlus || !fGraphics || fEMFPlusRecording) return false;
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  if (!gdiPlus.GdipGetPathCoverageBounds || !gdiPlus.GdipFillPathCoverage || !gdiPlus.GdipFillCoverage) return false;
  // A mask is painted in a plain colour, and a pending clip would want the path that a mask no longer has.
  // Without anti-aliasing a fill is cheap already and keeps its own pixel rule.
  return fSettings.AntiAlias && !fClipPending && !fFillPattern && !fFillTile.Cell;
}

namespace {

// Whether the device pixels of bounds moved by (x, y) may show through the clip of graphics. A pixel more is
// allowed around the clip's extent, which cairo counts in user units that may sit half a pixel off.
bool MeetsClip(const TGDIPlusEntryPoints& gdiPlus, GpGraphics* graphics, const GpRect& bounds, std::int32_t x,
               std::int32_t y) {
  GpRectF clip;
  if (gdiPlus.GdipGetVisibleClipBounds(graphics, &clip) != Ok) return true;
  const double left = static_cast<double>(bounds.X) + x, top = static_cast<double>(bounds.Y) + y;
  return left + bounds.Width >= clip.X - 1 && left <= clip.X + clip.Width + 1 && top + bounds.Height >= clip.Y - 1 &&
         top <= clip.Y + clip.Height + 1;
}

}  // namespace

std::optional<TPDFCoverageMask> TPDFPicasso::TakePathCoverage(std::int32_t x, std::int32_t y) {
  std::optional<TPDFCoverageMask> mask(std::in_place);
  if (fTargetKind == TPicassoTarget::GDIPlus && fPath && fGraphics) {
    const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
    GpRect bounds;
    if (gdiPlus.GdipGetPathCoverageBounds(fGraphics, fPath, &bounds) == Ok && bounds.Width > 0) {
      if (!MeetsClip(gdiPlus, fGraphics, bounds, x, y)) {
        mask.reset();
      } else {
        mask->Reset(bounds.X, bounds.Y, bounds.Width, bounds.Height);
        if (gdiPlus.GdipFillPathCoverage(fGraphics, fPath, &bounds, mask->Coverage.data(), mask->Stride) != Ok)
          *mask = {};
      }
    }
  }
  DeletePath();
  return mask;
}

void TPDFPicasso::FillCoverage(const TPDFCoverageMask& mask, std::int32_t x, std::int32_t y) {
  if (mask.Empty() || !PaintsCoverageMasks()) return;
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  GpSolidFill* brush = nullptr;
  if (gdiPlus.GdipCreateSolidFill(FillARGB(), &brush) != Ok) return;
  const GpRect bounds{mask.Left + x, mask.Top + y, mask.Width, mask.Height};
  gdiPlus.GdipFillCoverage(fGraphics, brush, &bounds, mask.Coverage.data(), mask.Stride);
  gdiPlus.GdipDeleteBrush(brush);
}

}  // namespace pvx
