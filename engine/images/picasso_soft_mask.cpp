// The soft mask of the drawing back-end: handed to GDI+ as a picture whose alpha is the mask.
#include "engine/images/gdiplus_binding.h"
#include "engine/images/picasso.h"

namespace pvx {

void TPDFPicasso::SetSoftMask(std::shared_ptr<const TPDFSoftMask> mask) {
  if (mask == fSoftMask || fTargetKind != TPicassoTarget::GDIPlus || fEMFPlusRecording) return;
  fSoftMask = std::move(mask);
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  if (!gdiPlus.GdipSetSoftMask) return;
  if (!fSoftMask) {
    gdiPlus.GdipSetSoftMask(fGraphics, nullptr);
    return;
  }
  const std::size_t count = static_cast<std::size_t>(fSoftMask->Width) * static_cast<std::size_t>(fSoftMask->Height);
  if (fSoftMask->Levels.size() < count) return;
  std::vector<std::uint8_t> pixels(count * 4, 0);
  for (std::size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = fSoftMask->Levels[i];
  GpBitmap* picture = nullptr;
  if (gdiPlus.GdipCreateBitmapFromScan0(fSoftMask->Width, fSoftMask->Height, fSoftMask->Width * 4,
                                        PixelFormat32bppARGB, pixels.data(), &picture) != Ok)
    return;
  gdiPlus.GdipSetSoftMask(fGraphics, picture);
  gdiPlus.GdipDisposeImage(picture);
}

}  // namespace pvx
