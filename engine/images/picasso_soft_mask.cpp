// The soft mask of the drawing back-end: handed to GDI+ as a picture whose alpha is the mask.
#include <algorithm>

#include "engine/images/gdiplus_binding.h"
#include "engine/images/picasso.h"

namespace pvx {

namespace {

// The pixels of the mask pictures kept at most (4 bytes each), besides the one in force.
constexpr std::size_t kKeptMaskPixels = std::size_t{1} << 24;

}  // namespace

void TPDFPicasso::SetSoftMask(std::shared_ptr<const TPDFSoftMask> mask) {
  if (mask == fSoftMask || fTargetKind != TPicassoTarget::GDIPlus || fEMFPlusRecording) return;
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  if (!gdiPlus.GdipSetSoftMask) return;
  fSoftMask = std::move(mask);
  if (!fSoftMask) {
    gdiPlus.GdipSetSoftMask(fGraphics, nullptr, 0, 0);
    return;
  }
  for (const auto& [kept, picture] : fMaskPictures) {
    if (kept == fSoftMask) {
      gdiPlus.GdipSetSoftMask(fGraphics, picture, fSoftMask->Left, fSoftMask->Top);
      return;
    }
  }
  const std::size_t count = static_cast<std::size_t>(fSoftMask->Width) * static_cast<std::size_t>(fSoftMask->Height);
  GpBitmap* picture = nullptr;
  if (fSoftMask->Levels.size() >= count) {
    std::vector<std::uint8_t> pixels(count * 4, 0);
    for (std::size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = fSoftMask->Levels[i];
    gdiPlus.GdipCreateBitmapFromScan0(fSoftMask->Width, fSoftMask->Height, fSoftMask->Width * 4, PixelFormat32bppARGB,
                                      pixels.data(), &picture);
  }
  if (!picture) {
    gdiPlus.GdipSetSoftMask(fGraphics, nullptr, 0, 0);
    return;
  }
  gdiPlus.GdipSetSoftMask(fGraphics, picture, fSoftMask->Left, fSoftMask->Top);
  // The oldest pictures go while the kept ones pass the budget; never the one in force, which was just made,
  // nor one an open layer is to be painted through.
  std::size_t kept = 0;
  for (const auto& [keptMask, keptPicture] : fMaskPictures) kept += keptMask->Levels.size();
  for (auto it = fMaskPictures.begin(); it != fMaskPictures.end() && kept > kKeptMaskPixels;) {
    if (std::any_of(fLayers.begin(), fLayers.end(), [&](const auto& layer) { return layer.first == it->first; })) {
      ++it;
      continue;
    }
    kept -= it->first->Levels.size();
    gdiPlus.GdipDisposeImage(it->second);
    it = fMaskPictures.erase(it);
  }
  fMaskPictures.emplace_back(fSoftMask, picture);
}

}  // namespace pvx
