// Image drawing onto rectangles and parallelograms, colour-keyed images, and re-encoding through GDI+.
// Every image reaches GDI+ through an image-bytes adapter over the caller's stream.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/images/color_manager.h"
#include "engine/images/device_units.h"
#include "engine/images/gdiplus_binding.h"
#include "engine/images/image_row_shares.h"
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

GpImage* TPDFPicasso::LoadBitmap(const TBitmap& bitmap, std::int32_t first, std::int32_t count) {
  if (GDIPlusState() != kGDIPlusLoaded || bitmap.Empty()) return nullptr;
  if (bitmap.PixelFormat() != TPixelFormat::pf24bit) {
    TMemoryStream memory;
    bitmap.SaveToStream(memory);
    memory.SetPosition(0);
    return LoadImage(memory, false);
  }
  first = std::clamp(first, 0, bitmap.Height());
  count = count < 0 ? bitmap.Height() - first : std::min(count, bitmap.Height() - first);
  if (count <= 0) return nullptr;
  GpBitmap* image = nullptr;
  // The pixels are copied, never written.
  auto* pixels = const_cast<std::uint8_t*>(bitmap.ScanLine(first));
  return GDIPlus().GdipCreateBitmapFromScan0(bitmap.Width(), count, bitmap.BytesPerLine(), PixelFormat24bppRGB, pixels,
                                             &image) == Ok
             ? image
             : nullptr;
}

namespace {

std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

void PutLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

TPDFPicasso::TLoadedRows TPDFPicasso::LoadShownRows(TStream& stream, double x1, double y1, double x2, double y2,
                                                     double x3, double y3) {
  // An uncompressed BMP stored bottom-up, as the image decoder writes its pictures: its header, palette and the
  // stored rows that hold the rows shown, which lie together.
  const std::int64_t start = stream.Position();
  const std::string header = stream.ReadString(54);
  stream.SetPosition(start);
  const auto whole = [&] { return TLoadedRows{LoadImage(stream, false)}; };
  if (header.size() < 54 || header.compare(0, 2, "BM") != 0 || LittleEndian(header, 30, 4) != 0) return whole();
  const auto width = static_cast<std::int32_t>(LittleEndian(header, 18, 4));
  const auto height = static_cast<std::int32_t>(LittleEndian(header, 22, 4));
  const std::uint32_t bits = LittleEndian(header, 28, 2);
  const std::uint32_t offset = LittleEndian(header, 10, 4);
  if (width <= 0 || height <= 0 || bits == 0 || bits > 32 || offset < 54) return whole();
  const auto [first, count] = RowsInClip(height, x1, y1, x2, y2, x3, y3);
  if (count <= 0) return {};
  if (count == height) return whole();
  const std::int64_t stride = (std::int64_t{width} * bits + 31) / 32 * 4;
  std::string part = stream.ReadString(offset);
  if (part.size() != offset) return whole();
  stream.SetPosition(start + offset + (height - first - count) * stride);
  part += stream.ReadString(count * stride);
  stream.SetPosition(start);
  if (std::ssize(part) != offset + count * stride) return whole();
  PutLittleEndian(part, 2, static_cast<std::uint32_t>(part.size()));
  PutLittleEndian(part, 22, static_cast<std::uint32_t>(count));
  PutLittleEndian(part, 34, static_cast<std::uint32_t>(count * stride));
  TByteViewStream rows(part);
  return {LoadImage(rows, false), first, height};
}

std::pair<std::int32_t, std::int32_t> TPDFPicasso::RowsInClip(std::int32_t height, double x1, double y1, double x2,
                                                              double y2, double x3, double y3) const {
  const std::pair<std::int32_t, std::int32_t> all{0, height};
  const std::optional<GpRectF> clip = fEMFPlusRecording ? std::nullopt : VisibleClipBounds();
  const double drawnRows = std::hypot(x3 - x1, y3 - y1);
  if (!clip || height <= 0 || drawnRows < 1e-9) return all;
  const double left = clip->X, top = clip->Y;
  const auto shares = RowSharesOfBox({x1, y1}, {x2, y2}, {x3, y3}, left, top, left + clip->Width, top + clip->Height);
  if (!shares || !std::isfinite(shares->first) || !std::isfinite(shares->second)) return all;
  const auto [low, high] = *shares;
  // A device pixel of margin (the edges are moved onto whole pixels) and what a smoothing filter reads around a
  // pixel drawn from many rows.
  const double margin = 2 + 2 * std::ceil(height / drawnRows);
  const double first = std::clamp(std::floor(low * height - margin), 0.0, static_cast<double>(height));
  const double last = std::clamp(std::ceil(high * height + margin), first, static_cast<double>(height));
  return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(last - first)};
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

void TPDFPicasso::DrawImagePoints(GpImage* image, double x1, double y1, double x2, double y2, double x3, double y3,
                                  std::int32_t firstRow, std::int32_t wholeHeight) {
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  const std::array<GpPointF, 3> corners = DrawnCorners(fImagesOnWholePixels, x1, y1, x2, y2, x3, y3);
  BeginImageDrawing();
  GpImageAttributes* attributes = fFillAlpha < 1 ? OpacityAttributes(fFillAlpha) : nullptr;
  if (attributes || wholeHeight > 0) {
    // A picture drawn at the fill alpha, as an image painted under a constant alpha is; some rows of one
    // placed where they lie in the whole.
    REAL width = 0, height = 0;
    gdiPlus.GdipGetImageDimension(image, &width, &height);
    if (wholeHeight > 0) height = static_cast<REAL>(wholeHeight);
    gdiPlus.GdipDrawImagePointsRect(fGraphics, image, corners.data(), 3, 0, static_cast<REAL>(-firstRow), width, height,
                                    UnitPixel, attributes, nullptr, nullptr);
    if (attributes) gdiPlus.GdipDisposeImageAttributes(attributes);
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
  const auto [first, count] = bitmap.PixelFormat() == TPixelFormat::pf24bit
                                  ? RowsInClip(bitmap.Height(), x1, y1, x2, y2, x3, y3)
                                  : std::pair{0, bitmap.Height()};
  if (count <= 0) return;
  TLoadedImage loaded{LoadBitmap(bitmap, first, count)};
  if (!loaded.Image) return;
  if (count == bitmap.Height()) DrawImagePoints(loaded.Image, x1, y1, x2, y2, x3, y3);
  else DrawImagePoints(loaded.Image, x1, y1, x2, y2, x3, y3, first, bitmap.Height());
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
  const TLoadedRows rows = LoadShownRows(stream, x1, y1, x2, y2, x3, y3);
  TLoadedImage loaded{rows.Image};
  if (loaded.Image) DrawImagePoints(loaded.Image, x1, y1, x2, y2, x3, y3, rows.FirstRow, rows.WholeHeight);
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
