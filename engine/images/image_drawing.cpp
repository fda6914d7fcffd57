// Painting a decoded image through the drawing back-end: a picture from its pixels, a soft or explicit mask as
// the alpha channel of a PNG, a stencil as a two-colour PNG whose palette is recoloured for each drawing (or as
// its coverage, filled through); and the prepared bytes for the renderer's image list.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/wide_file_stream.h"
#include "engine/images/image_decoder.h"
#include "engine/images/picasso.h"
#include "engine/images/png_writer.h"
#include "platform/gdi/canvas.h"

namespace pvx {

namespace {

void AppendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::uint32_t ChunkCRC(std::string_view typeAndData) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), static_cast<uInt>(typeAndData.size())));
}

bool WriteAt(TStream& stream, std::int64_t position, std::string_view bytes) {
  stream.SetPosition(position);
  return stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size())) == static_cast<std::int64_t>(bytes.size());
}

// Writes the palette's six bytes and the PLTE chunk's CRC after them.
bool WritePalette(TStream& stream, std::int64_t position, const std::array<std::array<std::uint8_t, 3>, 2>& entries) {
  std::string data;
  for (const auto& entry : entries)
    for (std::uint8_t byte : entry) data += static_cast<char>(byte);
  std::string crc;
  AppendBigEndian(crc, ChunkCRC("PLTE" + data));
  return WriteAt(stream, position, data) && WriteAt(stream, position + 6, crc);
}

// Whether a picture is drawn from its own pixels: a 24-bit one unless every pixel is gray (a scanned page, most
// often), which is kept as the bytes of an 8-bit gray BMP instead, a third of the bytes to hold in the image
// cache and the same colours when read.
bool DrawnFromPixels(const TBitmap& picture) {
  if (picture.PixelFormat() != TPixelFormat::pf24bit) return false;
  const std::int32_t width = picture.Width();
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    const std::uint8_t* pixel = picture.ScanLine(y);
    for (std::int32_t x = 0; x < width; ++x, pixel += 3)
      if (pixel[0] != pixel[1] || pixel[1] != pixel[2]) return true;
  }
  return false;
}

// The BMP bytes a picture not drawn from its pixels is drawn from: a gray 24-bit picture at 8 bits with a gray
// palette, any other depth as it stands.
std::string PreparedBitmapBytes(const TBitmap& picture) {
  if (picture.PixelFormat() != TPixelFormat::pf24bit) return picture.SaveToBytes();
  const std::int32_t width = picture.Width();
  TBitmap gray(width, picture.Height(), TPixelFormat::pf8bit);
  gray.SetPalette(GrayPalette(256));
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    const std::uint8_t* pixel = picture.ScanLine(y);
    std::uint8_t* level = gray.ScanLine(y);
    for (std::int32_t x = 0; x < width; ++x, pixel += 3) level[x] = pixel[0];
  }
  return gray.SaveToBytes();
}

}  // namespace

void TPDFImageDecoder::PatchPNGPalette(TStream& stream, std::string_view operation, std::int32_t color) {
  stream.SetPosition(0);
  TPNGReader reader;
  reader.ScanOnly = true;
  reader.LoadFromStream(stream);
  if (reader.PaletteCount != 2 || reader.PalettePosition == 0 || reader.Palette.size() != 6) return;
  std::array<std::array<std::uint8_t, 3>, 2> entries;
  for (std::size_t i = 0; i < 6; ++i) entries[i / 3][i % 3] = static_cast<std::uint8_t>(reader.Palette[i]);

  if (operation == "Swap") {
    fSavedPalette = {entries[1], entries[0]};
    WritePalette(stream, reader.PalettePosition, fSavedPalette);
  } else if (operation == "Reset") {
    WritePalette(stream, reader.PalettePosition, fSavedPalette);
  } else if (operation == "SetTrans") {
    // A transparency chunk of another length cannot be overwritten in place.
    if (reader.TransparencyPosition != 0 && reader.Transparency.size() != 2) return;
    fSavedPalette = entries;
    const std::array<std::uint8_t, 3> fill{static_cast<std::uint8_t>(color & 0xFF),
                                           static_cast<std::uint8_t>((color >> 8) & 0xFF),
                                           static_cast<std::uint8_t>((color >> 16) & 0xFF)};
    const bool firstIsBlack = entries[0] == std::array<std::uint8_t, 3>{0, 0, 0};
    std::string alpha;
    if (!firstIsBlack) {
      entries[0] = fill;
      alpha = std::string("\xFF\x00", 2);
    } else {
      entries[1] = fill;
      alpha = std::string("\x00\xFF", 2);
    }
    WritePalette(stream, reader.PalettePosition, entries);
    std::string chunk;
    AppendBigEndian(chunk, 2);
    chunk += "tRNS" + alpha;
    AppendBigEndian(chunk, ChunkCRC("tRNS" + alpha));
    if (reader.TransparencyPosition != 0) WriteAt(stream, reader.TransparencyPosition, chunk);
    else if (reader.ImageDataPosition != 0) StreamInsertBytes(stream, chunk, reader.ImageDataPosition);
  }
  stream.SetPosition(0);
}

// Scales a bitmap to the size given, unless it has it; a single pixel becomes a flat area of its colour.
void TPDFImageDecoder::BringToSize(std::unique_ptr<TBitmap>& bitmap, std::int32_t width, std::int32_t height) {
  if (bitmap->Width() == width && bitmap->Height() == height) return;
  auto scaled = std::make_unique<TBitmap>(width, height, TPixelFormat::pf24bit);
  if (bitmap->Width() == 1 && bitmap->Height() == 1) {
    scaled->Fill(bitmap->PixelColor(0, 0));
  } else {
    TPDFPicasso picasso;
    picasso.BeginGDIPlus(&scaled->Canvas(), fSettings);
    picasso.DrawBitmap(*bitmap, 0, 0, width, height);
  }
  bitmap = std::move(scaled);
}

// Image and mask are combined at the larger of their sizes, but a side is never made larger than the image's
// own or the drawn one: a tiny image with a huge mask is combined at the size it is drawn.
void TPDFImageDecoder::PrepareMaskedPNG(double drawnWidth, double drawnHeight) {
  const auto side = [](std::int32_t image, std::int32_t mask, double drawn) {
    const double needed = drawn >= 1 ? std::ceil(std::min(drawn, static_cast<double>(mask))) : 1.0;
    return std::max(image, std::min(mask, static_cast<std::int32_t>(needed)));
  };
  const std::int32_t width = side(fWorkBitmap->Width(), fMaskBitmap->Width(), drawnWidth);
  const std::int32_t height = side(fWorkBitmap->Height(), fMaskBitmap->Height(), drawnHeight);
  BringToSize(fWorkBitmap, width, height);
  BringToSize(fMaskBitmap, width, height);
  // The work bitmap goes with the PNG unless it is to be kept.
  TPNGWriter writer = KeepBitmaps ? TPNGWriter(*fWorkBitmap) : TPNGWriter(std::move(*fWorkBitmap));
  // Read back at once by the drawing: not worth compressing.
  writer.SetStoredImageData();
  writer.SetAlphaMask(fMaskBitmap.get(), fMaskKind >= kImageMaskStencil && fMaskKind <= kImageMaskSoft &&
                                             Inverted(fMaskDecodeText));
  auto stream = std::make_unique<TMemoryStream>();
  writer.SaveToStream(*stream);
  fPreparedStream = std::move(stream);
  FreeWorkBitmap();
  if (!KeepBitmaps) fMaskBitmap.reset();
}

void TPDFImageDecoder::Draw(TPDFPicasso& canvas, const TPDFMatrix& matrix, std::int32_t fillColor) {
  if (!fReady) return;
  try {
    const TPDFPoint topLeft = TransformPoint(matrix, {0, 1});
    const TPDFPoint topRight = TransformPoint(matrix, {1, 1});
    const TPDFPoint bottomLeft = TransformPoint(matrix, {0, 0});
    if (!fPreparedStream) {
      if (!fWorkBitmap || fWorkBitmap->Empty()) return;
      if (fMaskBitmap && !fMaskBitmap->Empty()) {
        PrepareMaskedPNG(DrawnSide(topLeft, topRight), DrawnSide(topLeft, bottomLeft));
      } else if (DrawnFromPixels(*fWorkBitmap)) {
        // A colour picture is drawn from its pixels as they lie, and kept as they are for the next drawing.
        canvas.DrawBitmapPoints(*fWorkBitmap, topLeft.x, topLeft.y, topRight.x, topRight.y, bottomLeft.x,
                                bottomLeft.y);
        return;
      } else {
        fPreparedStream = std::make_unique<TMemoryStream>(PreparedBitmapBytes(*fWorkBitmap));
        // Drawn from the prepared bytes from now on: a cached image is not held twice.
        FreeWorkBitmap();
      }
    }
    fPreparedStream->SetPosition(0);
    if (fStencilCoverage) {
      // The coverage of a stencil drawn at its averaged size: the fill paints through it.
      if (!canvas.FillsWithShading()) canvas.SetFillColor(fillColor);
      canvas.FillThroughPicture(*fPreparedStream, topLeft.x, topLeft.y, topRight.x, topRight.y, bottomLeft.x,
                                bottomLeft.y);
      return;
    }
    const bool stencil = fMaskKind == kImageMaskStencil;
    // A stencil filled with a shading is drawn white as the shape the shading paints through.
    const bool shaded = stencil && canvas.FillsWithShading();
    if (stencil) PatchPNGPalette(*fPreparedStream, "SetTrans", shaded ? 0xFFFFFF : fillColor);
    if (shaded)
      canvas.FillThroughPicture(*fPreparedStream, topLeft.x, topLeft.y, topRight.x, topRight.y, bottomLeft.x,
                                bottomLeft.y);
    else
      canvas.DrawPNGStream(*fPreparedStream, topLeft.x, topLeft.y, topRight.x, topRight.y, bottomLeft.x, bottomLeft.y);
    if (stencil) PatchPNGPalette(*fPreparedStream, "Reset", fillColor);
  } catch (const std::exception&) {
    // A failing image leaves the page without it.
  }
}

std::int64_t TPDFImageDecoder::GetDataSize() const {
  if (fPreparedStream) return static_cast<std::int64_t>(fPreparedStream->Data().size());
  // A picture drawn from its pixels is held by the work bitmap.
  if (fWorkBitmap) return std::int64_t{fWorkBitmap->BytesPerLine()} * fWorkBitmap->Height();
  // A codec that read the stream's own bytes where they lie left no data of the decoder's own.
  if (fData.empty() && fImageStream) return static_cast<std::int64_t>(fImageStream->RawData().size());
  return static_cast<std::int64_t>(fData.size());
}

void TPDFImageDecoder::GetImageData(std::string& bytes) const {
  if (fPreparedStream) bytes = fPreparedStream->Data();
  else if (fWorkBitmap && !fWorkBitmap->Empty()) bytes = fWorkBitmap->SaveToBytes();
  else bytes.clear();
}

}  // namespace pvx
