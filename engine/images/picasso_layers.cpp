// The blend mode and the transparency layers of the drawing back-end, handed to GDI+.
#include "engine/images/gdiplus_binding.h"
#include "engine/images/picasso.h"

namespace pvx {

bool TPDFPicasso::Composites() const {
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  return fTargetKind == TPicassoTarget::GDIPlus && fGraphics && !fEMFPlusRecording && gdiPlus.GdipSetBlendMode &&
         gdiPlus.GdipBeginLayer && gdiPlus.GdipEndLayer;
}

void TPDFPicasso::SetBlendMode(std::uint8_t mode) {
  if (mode > BlendModeLuminosity) mode = BlendModeNormal;
  if (mode == fBlendMode) return;
  fBlendMode = mode;
  if (Composites()) GDIPlus().GdipSetBlendMode(fGraphics, static_cast<GpBlendMode>(mode));
}

bool TPDFPicasso::BeginLayer(bool isolated) {
  if (!Composites() || GDIPlus().GdipBeginLayer(fGraphics, isolated) != Ok) return false;
  fLayers.emplace_back(fSoftMask, fBlendMode);
  return true;
}

void TPDFPicasso::EndLayer(double alpha) {
  if (fLayers.empty()) return;
  GDIPlus().GdipEndLayer(fGraphics, static_cast<REAL>(alpha));
  fSoftMask = std::move(fLayers.back().first);
  fBlendMode = fLayers.back().second;
  fLayers.pop_back();
}

}  // namespace pvx
