// The soft mask of the drawing back-end: handed to GDI+ as a picture whose alpha is the mask.
#include "engine/images/gdiplus_binding.h"
#include "engine/images/picasso.h"

namespace pvx {

namespace {

// Mask pictures kept at most; each is a page of pixels.
constexpr std::size_t kKeptMaskPictures = 4;

}  // namespace

void TPDFPicasso::SetSoftMask(std::shared_ptr<const TPDFSoftMask> mask) {
  if (mask == fSoftMask || fTargetKind != TPicassoTarget::GDIPlus || fEMFPlusRecording) return;
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  if (!gdiPlus.GdipSetSoftMask) return;
  fSoftMask = std::move(mask);
  if (!fSoftMask) {
    gdiPlus.GdipSetSoftMask(fGraphics, nullptr);
    return;
  }
  for (const auto& [kept, picture] : fMaskPictures) {
    if (kept == fSoftMask) {
      gdiPlus.GdipSetSoftMask(fGraphics, picture);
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
    gdiPlus.GdipSetSoftMask(fGraphics, nullptr);
    return;
  }
  gdiPlus.GdipSetSoftMask(fGraphics, picture);
  // The oldest picture goes; it is not the one in force, which was just made.
  if (fMaskPictures.size() == kKeptMaskPictures) {
    gdiPlus.GdipDisposeImage(fMaskPictures.front().second);
    fMaskPictures.erase(fMaskPictures.begin());
  }
  fMaskPictures.emplace_back(fSoftMask, picture);
}

}  // namespace pvx
