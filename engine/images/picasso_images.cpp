// Image drawing onto rectangles and parallelograms, colour-keyed images, and re-encoding through GDI+.
// Every image reaches GDI+ through an image-bytes adapter over the caller's stream.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/images/color_manager.h"
#include "engine/images/device_units.h"
#include "engine/images/gdiplus_binding.h"
#include "engine/images/picasso.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/os/stream.h"

namespace pvx {

namespace {

// Releases a loaded image when the operation ends.
struct TLoadedImage {
  GpImage* Image = nullptr;
  ~TLoadedImage() {
    if (Image) GDIPlus().GdipDisposeImage(Image);
  }
};

// The corners an image is drawn onto: with whole, an upright (or quarter-turned) one covers the whole device
// pixels its edges reach into, as other readers draw images, so that a picture a fraction of a pixel off the
// pixel grid still fills its first and last rows; any other is drawn where it lies.
std::array<GpPointF, 3> DrawnCorners(bool whole, double x1, double y1, double x2, double y2, double x3, double y3) {
  if (whole && ((y1 == y2 && x1 == x3) || (x1 == x2 && y1 == y3))) {
    // A sliver of a pixel past a pixel's edge is taken for the edge itself.
    constexpr double kSlack = 1e-3;
    const auto fit = [](double& a, double& b, double& c) {
      const double low = std::min({a, b, c}), high = std::max({a, b, c});
      const double fittedLow = std::floor(low + kSlack);
      const double fittedHigh = std::max(std::ceil(high - kSlack), fittedLow + 1);
      for (double* v : {&a, &b, &c}) *v = *v == low ? fittedLow : fittedHigh;
    };
    fit(x1, x2, x3);
    fit(y1, y2, y3);
  }
  return {GpPointF{ToSingle(x1), ToSingle(y1)}, GpPointF{ToSingle(x2), ToSingle(y2)}, GpPointF{ToSingle(x3), ToSingle(y3)}};
}

}  // namespace

GpImage* TPDFPicasso::LoadImage(TStream& stream, bool colorManaged) {
  if (GDIPlusState() != kGDIPlusLoaded) return nullptr;
  TComPtr<TImageBytesStreamAdapter> adapter = MakeImageBytesAdapter(&stream);
  GpImage* image = nullptr;
  const GpStatus status = colorManaged ? GDIPlus().GdipLoadImageFromStreamICM(adapter.get(), &image)
                                       : GDIPlus().GdipLoadImageFromStream(adapter.get(), &image);
  return status == Ok ? image : nullptr;
}

GpImage* TPDFPicasso::LoadBitmap(const TBitmap& bitmap) {
  if (GDIPlusState() != kGDIPlusLoaded || bitmap.Empty()) return nullptr;
  if (bitmap.PixelFormat() != TPixelFormat::pf24bit) {
    TMemoryStream memory;
    bitmap.SaveToStream(memory);
    memory.SetPosition(0);
    return LoadImage(memory, false);
  }
  GpBitmap* image = nullptr;
  // The pixels are copied, never written.
  auto* pixels = const_cast<std::uint8_t*>(bitmap.ScanLine(0));
  return GDIPlus().GdipCreateBitmapFromScan0(bitmap.Width(), bitmap.Height(), bitmap.BytesPerLine(),
                                             PixelFormat24bppRGB, pixels, &image) == Ok
             ? image
             : nullptr;
}

GpImageAttributes* TPDFPicasso::OpacityAttributes(double alpha) {
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  GpImageAttributes* attributes = nullptr;
  if (gdiPlus.GdipCreateImageAttributes(&attributes) != Ok) return nullptr;
  if (alpha < 1) {
    ColorMatrix scale{};
    for (int i = 0; i < 5; ++i) scale.m[i][i] = 1;
    scale.m[3][3] = ToSingle(ClampUnit(alpha));
    gdiPlus.GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, 1, &scale, nullptr,
                                              ColorMatrixFlagsDefault);
  }
  return attributes;
}

void TPDFPicasso::DrawImagePoints(GpImage* image, double x1, double y1, double x2, double y2, double x3, double y3) {
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  const std::array<GpPointF, 3> corners = DrawnCorners(fImagesOnWholePixels, x1, y1, x2, y2, x3, y3);
  BeginImageDrawing();
  if (GpImageAttributes* attributes = fFillAlpha < 1 ? OpacityAttributes(fFillAlpha) : nullptr) {
    // A picture drawn at the fill alpha, as an image painted under a constant alpha is.
    REAL width = 0, height = 0;
    gdiPlus.GdipGetImageDimension(image, &width, &height);
    gdiPlus.GdipDrawImagePointsRect(fGraphics, image, corners.data(), 3, 0, 0, width, height, UnitPixel, attributes,
                                    nullptr, nullptr);
    gdiPlus.GdipDisposeImageAttributes(attributes);
  } else {
    gdiPlus.GdipDrawImagePoints(fGraphics, image, corners.data(), 3);
  }
  EndImageDrawing();
}

void TPDFPicasso::BeginImageDrawing() {
  if (fTargetKind != TPicassoTarget::GDIPlus || fSettings.SmoothImages) return;
  GDIPlus().GdipSetSmoothingMode(fGraphics, SmoothingModeNone);
  GDIPlus().GdipSetInterpolationMode(fGraphics, InterpolationModeNearestNeighbor);
  GDIPlus().GdipSetPixelOffsetMode(fGraphics, PixelOffsetModeHalf);
}

void TPDFPicasso::EndImageDrawing() {
  if (fTargetKind == TPicassoTarget::GDIPlus) ApplyQuality(fSettings.AntiAlias);
}

void TPDFPicasso::DrawBitmap(const TBitmap& bitmap, double x, double y, double width, double height) {
  if (fTargetKind == TPicassoTarget::GDI) {
    if (fCanvas)
      fCanvas->CopyRect({RoundToPixel(x), RoundToPixel(y), RoundToPixel(x + width), RoundToPixel(y + height)}, bitmap,
                        {0, 0, bitmap.Width(), bitmap.Height()});
    return;
  }
  if (fTargetKind != TPicassoTarget::GDIPlus) return;
  TLoadedImage loaded{LoadBitmap(bitmap)};
  if (loaded.Image) GDIPlus().GdipDrawImageRect(fGraphics, loaded.Image, ToSingle(x), ToSingle(y), ToSingle(width), ToSingle(height));
}

void TPDFPicasso::DrawBitmapPoints(const TBitmap& bitmap, double x1, double y1, double x2, double y2, double x3,
                                   double y3) {
  if (fTargetKind != TPicassoTarget::GDIPlus) return;
  TLoadedImage loaded{LoadBitmap(bitmap)};
  if (loaded.Image) DrawImagePoints(loaded.Image, x1, y1, x2, y2, x3, y3);
}

void TPDFPicasso::DrawImageStream(TStream& stream, std::int32_t frame, double x, double y, double width, double height,
                                  bool useColorManagement) {
  if (fTargetKind != TPicassoTarget::GDIPlus) return;
  TLoadedImage loaded{LoadImage(stream, useColorManagement)};
  if (!loaded.Image) return;
  if (frame > 1 && SelectImageFrame(loaded.Image, static_cast<std::uint32_t>(frame)) != Ok) return;
  GDIPlus().GdipDrawImageRect(fGraphics, loaded.Image, ToSingle(x), ToSingle(y), ToSingle(width), ToSingle(height));
}

void TPDFPicasso::DrawPNGStream(TStream& stream, double x1, double y1, double x2, double y2, double x3, double y3) {
  if (fTargetKind != TPicassoTarget::GDIPlus) return;
  TLoadedImage loaded{LoadImage(stream, false)};
  if (loaded.Image) DrawImagePoints(loaded.Image, x1, y1, x2, y2, x3, y3);
}

void TPDFPicasso::DrawColorKeyedImage(TStream& stream, std::int32_t sourceWidth, std::int32_t sourceHeight, double x1,
                                      double y1, double x2, double y2, double x3, double y3, ARGB lowKey,
                                      ARGB highKey) {
  if (fTargetKind != TPicassoTarget::GDIPlus) return;
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  TLoadedImage loaded{LoadImage(stream, false)};
  if (!loaded.Image) return;
  GpImageAttributes* attributes = OpacityAttributes(fFillAlpha);
  if (!attributes) return;
  if (gdiPlus.GdipSetImageAttributesColorKeys(attributes, ColorAdjustTypeBitmap, 1, lowKey, highKey) == Ok) {
    const std::array<GpPointF, 3> corners = DrawnCorners(fImagesOnWholePixels, x1, y1, x2, y2, x3, y3);
    BeginImageDrawing();
    gdiPlus.GdipDrawImagePointsRect(fGraphics, loaded.Image, corners.data(), 3, 0, 0, static_cast<REAL>(sourceWidth),
                                    static_cast<REAL>(sourceHeight), UnitPixel, attributes, nullptr, nullptr);
    EndImageDrawing();
  }
  gdiPlus.GdipDisposeImageAttributes(attributes);
}

void TPDFPicasso::DrawGraphic(TPDFGraphic* graphic, double x1, double y1, double x2, double y2, double x3, double y3) {
  if (fTargetKind != TPicassoTarget::GDIPlus || !graphic) return;
  TMemoryStream memory;
  graphic->SaveToStream(memory);
  memory.SetPosition(0);
  TLoadedImage loaded{LoadImage(memory, false)};
  if (loaded.Image) DrawImagePoints(loaded.Image, x1, y1, x2, y2, x3, y3);
}

bool TPDFPicasso::SaveWithEncoder(TStream& source, TStream& destination, const CLSID& encoder) {
  TLoadedImage loaded{LoadImage(source, false)};
  if (!loaded.Image) return false;
  TComPtr<TImageBytesStreamAdapter> output = MakeImageBytesAdapter(&destination);
  return GDIPlus().GdipSaveImageToStream(loaded.Image, output.get(), &encoder, nullptr) == Ok;
}

bool TPDFPicasso::SaveAsBilevelTIFF(TStream& source, TStream& destination) {
  CLSID encoder;
  if (!FindImageEncoder(u"image/tiff", encoder)) return false;
  TLoadedImage loaded{LoadImage(source, false)};
  if (!loaded.Image) return false;
  // Two parameters of one long value each: Group 4 compression and a depth of one bit.
  std::int32_t compression = EncoderValueCompressionCCITT4;
  std::int32_t depth = 1;
  struct {
    EncoderParameters List;
    EncoderParameter Second;
  } parameters;
  parameters.List.Count = 2;
  parameters.List.Parameter[0] = {EncoderCompression, 1, EncoderParameterValueTypeLong, &compression};
  parameters.Second = {EncoderColorDepth, 1, EncoderParameterValueTypeLong, &depth};
  TComPtr<TImageBytesStreamAdapter> output = MakeImageBytesAdapter(&destination);
  return GDIPlus().GdipSaveImageToStream(loaded.Image, output.get(), &encoder, &parameters.List) == Ok;
}

}  // namespace pvx
