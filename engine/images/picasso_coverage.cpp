// Coverage masks of the drawing back-end: a path turned into a mask once, and masks painted in the fill
// colour, so that an outline drawn many times (a glyph) is filled only once; and pictures (stencil images)
// through which the fill paints.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/images/gdiplus_binding.h"
#include "engine/images/picasso.h"
#include "platform/gdi/bitmap.h"

namespace pvx {

bool TPDFPicasso::PaintsMasks() const {
  if (fTargetKind != TPicassoTarget::GDIPlus || !fGraphics || fEMFPlusRecording) return false;
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  return gdiPlus.GdipGetPathCoverageBounds && gdiPlus.GdipFillPathCoverage && gdiPlus.GdipFillCoverage;
}

bool TPDFPicasso::PaintsCoverageMasks() const {
  // A glyph's mask is painted in a plain colour, and a pending clip would want the path that a mask no longer
  // has. Without anti-aliasing a fill is cheap already and keeps its own pixel rule.
  return PaintsMasks() && fSettings.AntiAlias && !fClipPending && !fFillPattern && !fFillTile.Cell;
}

bool TPDFPicasso::FillsWithShading() const { return PaintsMasks() && fFillPattern && !fFillTile.Cell; }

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
  if (mask.Empty() || !PaintsMasks()) return;
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  const GpRect bounds{mask.Left + x, mask.Top + y, mask.Width, mask.Height};
  const auto paint = [&](GpBrush* brush) {
    gdiPlus.GdipFillCoverage(fGraphics, brush, &bounds, mask.Coverage.data(), mask.Stride);
  };
  if (GpBrush* shading = fFillTile.Cell ? nullptr : CreateShadingBrush(fFillPattern, fFillAlpha, fMatrix)) {
    FillWithShading(shading, *fFillPattern, paint);
    gdiPlus.GdipDeleteBrush(shading);
    return;
  }
  GpSolidFill* brush = nullptr;
  if (gdiPlus.GdipCreateSolidFill(FillARGB(), &brush) != Ok) return;
  paint(brush);
  gdiPlus.GdipDeleteBrush(brush);
}

void TPDFPicasso::FillThroughPicture(TStream& stream, double x1, double y1, double x2, double y2, double x3,
                                     double y3) {
  if (!PaintsMasks()) return;
  // Only the part of the picture's box the clip lets show is made into a mask.
  GpRectF clip;
  if (GDIPlus().GdipGetVisibleClipBounds(fGraphics, &clip) != Ok) return;
  const double x4 = x2 + x3 - x1, y4 = y2 + y3 - y1;
  const double clipLeft = clip.X, clipTop = clip.Y, clipRight = clipLeft + clip.Width, clipBottom = clipTop + clip.Height;
  const double left = std::floor(std::max(std::min({x1, x2, x3, x4}), clipLeft));
  const double top = std::floor(std::max(std::min({y1, y2, y3, y4}), clipTop));
  const double right = std::ceil(std::min(std::max({x1, x2, x3, x4}), clipRight));
  const double bottom = std::ceil(std::min(std::max({y1, y2, y3, y4}), clipBottom));
  if (!(right > left && bottom > top)) return;
  const auto width = static_cast<std::int32_t>(right - left), height = static_cast<std::int32_t>(bottom - top);
  TBitmap picture(width, height, TPixelFormat::pf32bit);
  picture.Fill(0);
  {
    TPDFPicasso painter;
    painter.BeginGDIPlus(&picture.Canvas(), fSettings);
    painter.DrawPNGStream(stream, x1 - left, y1 - top, x2 - left, y2 - top, x3 - left, y3 - top);
  }
  TPDFCoverageMask mask;
  mask.Reset(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), width, height);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
  for (std::int32_t y = 0; y < height; ++y) {
    picture.ReadRowColors(y, row.data());
    std::uint8_t* coverage = &mask.Coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(mask.Stride)];
    for (std::int32_t x = 0; x < width; ++x) coverage[x] = static_cast<std::uint8_t>(row[static_cast<std::size_t>(x)] & 0xFF);
  }
  FillCoverage(mask);
}

}  // namespace pvx
