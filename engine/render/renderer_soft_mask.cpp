// Soft masks of graphics-state dictionaries: the mask's group is drawn on a page of its own, over the
// backdrop colour, and its luminosity (or, for an alpha mask, its coverage) becomes the level through which
// later painting shows.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/images/pdf_function.h"
#include "engine/render/renderer.h"
#include "platform/gdi/bitmap.h"

namespace pvx {

namespace {

// A mask has a level per device pixel: a page beyond this is painted unmasked.
constexpr std::int64_t kMaxMaskPixels = std::int64_t{1} << 26;
// Soft masks kept for a gs that comes again; each is a page of levels.
constexpr std::size_t kKeptSoftMasks = 4;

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
  if (!group || OutputWidth <= 0 || OutputHeight <= 0 ||
      static_cast<std::int64_t>(OutputWidth) * OutputHeight > kMaxMaskPixels)
    return nullptr;

  for (const TLoadedSoftMask& loaded : fLoadedSoftMasks) {
    const TPDFMatrix& m = loaded.Matrix;
    if (loaded.Source == mask && loaded.Width == OutputWidth && loaded.Height == OutputHeight && m.a == Matrix.a &&
        m.b == Matrix.b && m.c == Matrix.c && m.d == Matrix.d && m.e == Matrix.e && m.f == Matrix.f)
      return loaded.Mask;
  }
  const TPDFMatrix placed = Matrix;
  // Draws the group on a page of the backdrop colour, as a form where the gs stands, with the state then in
  // force but no mask of its own and full alpha.
  const auto drawGroup = [&](std::int32_t backdrop, TBitmap& page) {
    page.Fill(static_cast<std::uint32_t>(backdrop));
    TPDFPicasso painter;
    painter.BeginGDIPlus(&page.Canvas(), GDIPlusSettings);
    if (painter.TargetKind() != TPicassoTarget::GDIPlus) return false;
    const TSavedMatrix savedMatrix(Matrix);
    TPDFDictionary* savedResources = DefaultResources;
    ApplyFormMatrix(group->Dictionary());
    DefaultResources = run.Resources;
    UseInheritedState = true;
    InheritedState = run.State;
    InheritedState.SoftMask = nullptr;
    InheritedState.FillAlpha = 1;
    InheritedState.StrokeAlpha = 1;
    InheritedState.SavedClip = nullptr;
    const std::string error = LastError;
    ExecuteContent(&painter, group, reference, {});
    LastError = error;
    DefaultResources = savedResources;
    return true;
  };
  TBitmap page(OutputWidth, OutputHeight, TPixelFormat::pf32bit);
  // An alpha mask is the group's coverage: what drawing it on white adds to drawing it on black.
  TBitmap onWhite(luminosity ? 1 : OutputWidth, luminosity ? 1 : OutputHeight, TPixelFormat::pf32bit);
  if (luminosity) {
    // The backdrop: black unless BC gives a gray, RGB or CMYK colour.
    std::int32_t backdrop = 0;
    if (TPDFArray* colour = pdf_cast<TPDFArray>(ResolveObject(mask->GetValue("BC"))); colour && colour->IsAllNumeric()) {
      const auto at = [colour](std::int32_t i) { return pdf_cast<TPDFNumeric>(colour->GetItem(i))->GetValue(); };
      if (colour->Count() == 1) backdrop = ColorManager->RGBToColor({at(0), at(0), at(0)});
      else if (colour->Count() == 3) backdrop = ColorManager->RGBToColor({at(0), at(1), at(2)});
      else if (colour->Count() == 4)
        backdrop = ColorManager->RGBToColor(ColorManager->CMYKToRGB({at(0), at(1), at(2), at(3)}));
    }
    if (!drawGroup(backdrop, page)) return nullptr;
  } else if (!drawGroup(0, page) || !drawGroup(0xFFFFFF, onWhite)) {
    return nullptr;
  }
  // The transfer function TR maps each luminosity level; without one (or /Identity) levels stay.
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
      transfer[i] = static_cast<std::uint8_t>(std::nearbyint(std::clamp(level, 0.0, 1.0) * 255));
    }
  }
  auto levels = std::make_shared<TPDFSoftMask>();
  levels->Width = OutputWidth;
  levels->Height = OutputHeight;
  levels->Levels.resize(static_cast<std::size_t>(OutputWidth) * static_cast<std::size_t>(OutputHeight));
  std::vector<std::uint32_t> row(static_cast<std::size_t>(OutputWidth));
  std::vector<std::uint32_t> whiteRow(luminosity ? 0 : static_cast<std::size_t>(OutputWidth));
  const auto channel = [](std::uint32_t c, int shift) { return static_cast<double>((c >> shift) & 0xFF); };
  for (std::int32_t y = 0; y < OutputHeight; ++y) {
    page.ReadRowColors(y, row.data());
    if (!luminosity) onWhite.ReadRowColors(y, whiteRow.data());
    std::uint8_t* out = &levels->Levels[static_cast<std::size_t>(y) * static_cast<std::size_t>(OutputWidth)];
    for (std::int32_t x = 0; x < OutputWidth; ++x) {
      const std::uint32_t c = row[static_cast<std::size_t>(x)];
      double level = 0.30 * channel(c, 0) + 0.59 * channel(c, 8) + 0.11 * channel(c, 16);
      if (!luminosity) {
        const std::uint32_t w = whiteRow[static_cast<std::size_t>(x)];
        level = 255 - (channel(w, 0) + channel(w, 8) + channel(w, 16) - channel(c, 0) - channel(c, 8) - channel(c, 16)) / 3;
      }
      out[x] = transfer[static_cast<std::size_t>(std::clamp(std::nearbyint(level), 0.0, 255.0))];
    }
  }
  if (fLoadedSoftMasks.size() == kKeptSoftMasks) fLoadedSoftMasks.erase(fLoadedSoftMasks.begin());
  fLoadedSoftMasks.push_back({mask, placed, OutputWidth, OutputHeight, levels});
  return levels;
}

}  // namespace pvx
