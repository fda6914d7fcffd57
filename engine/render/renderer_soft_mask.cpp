// Soft masks of graphics-state dictionaries: the mask's group is drawn on a page of its own, over the
// backdrop colour, and its luminosity (or, for an alpha mask, its coverage) becomes the level through which
// later painting shows. Only the part of the page within the clip is drawn, and of that only what the
// group's BBox covers when outside it the mask is the backdrop's level 0 (the usual black backdrop), since
// nothing painted there shows.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/images/pdf_function.h"
#include "engine/render/renderer.h"
#include "platform/gdi/bitmap.h"

namespace pvx {

namespace {

// A mask has a level per device pixel of its part of the page: a larger part is painted unmasked.
constexpr std::int64_t kMaxMaskPixels = std::int64_t{1} << 26;
// The levels of the soft masks kept for a gs that comes again, in bytes at most.
constexpr std::size_t kKeptSoftMaskBytes = std::size_t{1} << 26;

double Luminosity(std::uint32_t c) {
  const auto channel = [c](int shift) { return static_cast<double>((c >> shift) & 0xFF); };
  return 0.30 * channel(0) + 0.59 * channel(8) + 0.11 * channel(16);
}

std::uint8_t Level(double level) { return static_cast<std::uint8_t>(std::clamp(std::nearbyint(level), 0.0, 255.0)); }

}  // namespace

std::shared_ptr<const TPDFSoftMask> TPDFRenderer::LoadSoftMask(TPDFDictionary* mask) {
  TRun& run = *fRun;
  if (!run.Canvas || run.Canvas->TargetKind() != TPicassoTarget::GDIPlus || Kind == TPDFRenderKind::EMFPlus)
    return nullptr;
  const TPDFName* kind = pdf_cast<TPDFName>(ResolveObject(mask->GetValue("S")));
  const bool luminosity = kind && kind->GetValue() == "Luminosity";
  if (!luminosity && !(kind && kind->GetValue() == "Alpha")) return nullptr;
  TPDFIndRef* reference = pdf_cast<TPDFIndRef>(mask->GetValue("G"));
  TPDFStream* group = pdf_cast<TPDFStream>(ResolveObject(mask->GetValue("G")));
  if (!group) NoteDropped("a soft mask without its group: painted without it");
  if (!group || OutputWidth <= 0 || OutputHeight <= 0) return nullptr;

  // Nothing painted under the mask passes the clip in force now: while the state that holds the mask lasts,
  // later clips only narrow it. The mask needs no level outside the clip's device box.
  std::array<double, 4> reach{0, 0, static_cast<double>(OutputWidth), static_cast<double>(OutputHeight)};
  if (const std::optional<GpRectF> clip = run.Canvas->VisibleClipBounds()) {
    const double x = clip->X, y = clip->Y, width = clip->Width, height = clip->Height;
    reach[0] = std::clamp(std::floor(x), reach[0], reach[2]);
    reach[1] = std::clamp(std::floor(y), reach[1], reach[3]);
    reach[2] = std::clamp(std::ceil(x + width), reach[0], reach[2]);
    reach[3] = std::clamp(std::ceil(y + height), reach[1], reach[3]);
  }
  for (const TLoadedSoftMask& loaded : fLoadedSoftMasks) {
    const TPDFMatrix& m = loaded.Matrix;
    const std::array<double, 4>& r = loaded.Reach;
    if (loaded.Source == mask && loaded.Width == OutputWidth && loaded.Height == OutputHeight && m.a == Matrix.a &&
        m.b == Matrix.b && m.c == Matrix.c && m.d == Matrix.d && m.e == Matrix.e && m.f == Matrix.f &&
        r[0] <= reach[0] && r[1] <= reach[1] && r[2] >= reach[2] && r[3] >= reach[3])
      return loaded.Mask;
  }
  const TPDFMatrix placed = Matrix;

  // The transfer function TR maps each level; without one (or /Identity) levels stay.
  std::array<std::uint8_t, 256> transfer{};
  for (std::size_t i = 0; i < transfer.size(); ++i) transfer[i] = static_cast<std::uint8_t>(i);
  TPDFObject* transferObject = ResolveObject(mask->GetValue("TR"));
  if (const std::unique_ptr<TPDFFunction> function =
          pdf_cast<TPDFName>(transferObject) ? nullptr : TPDFFunction::CreateFunction(transferObject, OnLookup);
      function && function->InputCount() == 1) {
    TPDFDoubleArray outputs;
    for (std::size_t i = 0; i < transfer.size(); ++i) {
      function->Evaluate({i / 255.0}, outputs);
      const double level = outputs.empty() ? 0 : outputs.front();
      transfer[i] = Level(std::clamp(level, 0.0, 1.0) * 255);
    }
  }
  // The backdrop of a luminosity group: black (the initial colour of any group space) unless BC gives a gray,
  // RGB or CMYK colour. An alpha group covers nothing outside what it paints.
  std::int32_t backdrop = 0;
  if (TPDFArray* colour = pdf_cast<TPDFArray>(ResolveObject(mask->GetValue("BC")));
      luminosity && colour && colour->IsAllNumeric()) {
    const auto at = [colour](std::int32_t i) { return pdf_cast<TPDFNumeric>(colour->GetItem(i))->GetValue(); };
    if (colour->Count() == 1) backdrop = ColorManager->RGBToColor({at(0), at(0), at(0)});
    else if (colour->Count() == 3) backdrop = ColorManager->RGBToColor({at(0), at(1), at(2)});
    else if (colour->Count() == 4)
      backdrop = ColorManager->RGBToColor(ColorManager->CMYKToRGB({at(0), at(1), at(2), at(3)}));
  }
  const std::uint8_t outside = transfer[Level(Luminosity(static_cast<std::uint32_t>(backdrop)))];

  // The part of the clip's box the mask covers: the BBox's device box when outside it nothing shows, else
  // all of it.
  const std::optional<std::array<double, 4>> box = FormBBox(group->Dictionary());
  double left = reach[0], top = reach[1], right = reach[2], bottom = reach[3];
  if (box && outside == 0) {
    const TSavedMatrix savedMatrix(Matrix);
    ApplyFormMatrix(group->Dictionary());
    double x1 = HUGE_VAL, y1 = HUGE_VAL, x2 = -HUGE_VAL, y2 = -HUGE_VAL;
    for (const TPDFPoint& corner : {TPDFPoint{(*box)[0], (*box)[1]}, TPDFPoint{(*box)[0], (*box)[3]},
                                    TPDFPoint{(*box)[2], (*box)[1]}, TPDFPoint{(*box)[2], (*box)[3]}}) {
      const TPDFPoint p = TransformPoint(corner);
      x1 = std::min(x1, p.x);
      y1 = std::min(y1, p.y);
      x2 = std::max(x2, p.x);
      y2 = std::max(y2, p.y);
    }
    if (std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2)) {
      left = std::clamp(std::floor(x1), left, right);
      top = std::clamp(std::floor(y1), top, bottom);
      right = std::clamp(std::ceil(x2), left, right);
      bottom = std::clamp(std::ceil(y2), top, bottom);
    }
  }
  // A mask that covers no pixel hides everything: one pixel of level 0 says so.
  const bool empty = right <= left || bottom <= top;
  const auto width = empty ? 1 : static_cast<std::int32_t>(right - left);
  const auto height = empty ? 1 : static_cast<std::int32_t>(bottom - top);
  if (static_cast<std::int64_t>(width) * height > kMaxMaskPixels) {
    NoteDropped("a soft mask of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels: too large, painted without it");
    return nullptr;
  }

  // Draws the group on a picture of the mask's part of the page filled with the backdrop colour, as a form
  // where the gs stands, clipped to its BBox, with the state then in force but no mask of its own, full
  // alpha and the normal blend mode.
  const auto drawGroup = [&](std::int32_t ground, TBitmap& page) {
    page.Fill(static_cast<std::uint32_t>(ground));
    if (empty) return true;
    TPDFPicasso painter;
    painter.BeginGDIPlus(&page.Canvas(), GDIPlusSettings);
    if (painter.TargetKind() != TPicassoTarget::GDIPlus) return false;
    const TSavedMatrix savedMatrix(Matrix);
    TPDFDictionary* savedResources = DefaultResources;
    const std::int32_t savedWidth = std::exchange(OutputWidth, width);
    const std::int32_t savedHeight = std::exchange(OutputHeight, height);
    Matrix = MultiplyMatrix(Matrix, TPDFMatrix{1, 0, 0, 1, -left, -top});
    ApplyFormMatrix(group->Dictionary());
    if (box) {
      painter.BeginPath();
      TraceRectangle(painter, (*box)[0], (*box)[1], (*box)[2], (*box)[3]);
      painter.MarkClip(2);
      painter.EndPath();
    }
    DefaultResources = run.Resources;
    UseInheritedState = true;
    InheritedState = run.State;
    InheritedState.SoftMask = nullptr;
    InheritedState.FillAlpha = 1;
    InheritedState.StrokeAlpha = 1;
    InheritedState.BlendMode = 0;
    InheritedState.SavedClip = nullptr;
    const std::string error = LastError;
    ExecuteContent(&painter, group, reference, {});
    if (!LastError.empty()) NoteDropped("part of a soft mask: " + LastError.substr(0, LastError.find('\r')));
    LastError = error;
    DefaultResources = savedResources;
    OutputWidth = savedWidth;
    OutputHeight = savedHeight;
    return true;
  };
  TBitmap page(width, height, TPixelFormat::pf32bit);
  // An alpha mask is the group's coverage: what drawing it on white adds to drawing it on black.
  TBitmap onWhite(luminosity ? 1 : width, luminosity ? 1 : height, TPixelFormat::pf32bit);
  if (!drawGroup(backdrop, page) || (!luminosity && !drawGroup(0xFFFFFF, onWhite))) return nullptr;

  auto levels = std::make_shared<TPDFSoftMask>();
  levels->Left = static_cast<std::int32_t>(left);
  levels->Top = static_cast<std::int32_t>(top);
  levels->Width = width;
  levels->Height = height;
  levels->Levels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  fSoftMaskLevelsMade += static_cast<std::int64_t>(levels->Levels.size());
  std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
  std::vector<std::uint32_t> whiteRow(luminosity ? 0 : static_cast<std::size_t>(width));
  const auto channel = [](std::uint32_t c, int shift) { return static_cast<double>((c >> shift) & 0xFF); };
  for (std::int32_t y = 0; y < height; ++y) {
    page.ReadRowColors(y, row.data());
    if (!luminosity) onWhite.ReadRowColors(y, whiteRow.data());
    std::uint8_t* out = &levels->Levels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t c = row[static_cast<std::size_t>(x)];
      double level = Luminosity(c);
      if (!luminosity) {
        const std::uint32_t w = whiteRow[static_cast<std::size_t>(x)];
        level = 255 - (channel(w, 0) + channel(w, 8) + channel(w, 16) - channel(c, 0) - channel(c, 8) - channel(c, 16)) / 3;
      }
      out[x] = empty ? 0 : transfer[Level(level)];
    }
  }
  // The oldest masks go while the kept ones pass the budget.
  std::size_t kept = levels->Levels.size();
  for (const TLoadedSoftMask& loaded : fLoadedSoftMasks) kept += loaded.Mask->Levels.size();
  while (!fLoadedSoftMasks.empty() && kept > kKeptSoftMaskBytes) {
    kept -= fLoadedSoftMasks.front().Mask->Levels.size();
    fLoadedSoftMasks.erase(fLoadedSoftMasks.begin());
  }
  fLoadedSoftMasks.push_back({mask, placed, OutputWidth, OutputHeight, reach, levels});
  return levels;
}

}  // namespace pvx
