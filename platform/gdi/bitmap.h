// The platform bitmap: a device-independent bitmap of 1, 4, 8, 24 or 32 bits per pixel with an optional
// palette, rows top to bottom, each padded to a multiple of four bytes. 24-bit pixels are blue, green, red;
// 32-bit pixels blue, green, red and a fourth byte; 1-bit rows hold eight pixels per byte, the first in the
// most significant bit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/graphic.h"
#include "platform/gdi/pixel_buffer.h"
#include "platform/os/stream.h"

namespace pvx {

enum class TPixelFormat : std::uint8_t { pf1bit, pf4bit, pf8bit, pf24bit, pf32bit };

struct TPaletteEntry {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  std::uint8_t Flags = 0;
  bool operator==(const TPaletteEntry&) const = default;
};

// entries gray levels evenly spread from black to white.
std::vector<TPaletteEntry> GrayPalette(int entries);

class TCanvas;

class TBitmap : public TGraphic {
public:
  // Bitmaps larger than this many pixels are refused.
  static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;
  // The longest side a picture is drawn at: cairo paints nothing beyond its fixed-point range, and no page
  // shows more. Larger pictures are thinned to it first.
  static constexpr std::int32_t kMaxDrawnSide = 16384;

  TBitmap();
  TBitmap(std::int32_t width, std::int32_t height, TPixelFormat format);
  // Copies and moves take the pixels, never the canvas.
  TBitmap(const TBitmap& other);
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(const TBitmap& other);
  TBitmap& operator=(TBitmap&& other) noexcept;
  ~TBitmap() override;

  std::int32_t Width() const override { return fWidth; }
  std::int32_t Height() const override { return fHeight; }
  TPixelFormat PixelFormat() const { return fFormat; }
  int BitsPerPixel() const;
  // Bytes of one row, padded to a multiple of four.
  std::int32_t BytesPerLine() const;
  bool Empty() const { return fWidth == 0 || fHeight == 0; }

  // Resizes, keeping the pixels that stay inside; new pixels are 0. Throws std::length_error beyond the
  // pixel budget or for negative sizes.
  void SetSize(std::int32_t width, std::int32_t height);
  // Changes the depth, converting every pixel: up through the palette, down to gray levels (8 bits with a
  // gray palette), to black and white (1 bit, a black and a white entry) or to 16 gray levels (4 bits).
  void SetPixelFormat(TPixelFormat format);

  const std::vector<TPaletteEntry>& Palette() const { return fPalette; }
  void SetPalette(std::vector<TPaletteEntry> palette) { fPalette = std::move(palette); }

  std::uint8_t* ScanLine(std::int32_t row) { return fPixels.Data() + static_cast<std::size_t>(row) * BytesPerLine(); }
  const std::uint8_t* ScanLine(std::int32_t row) const {
    return fPixels.Data() + static_cast<std::size_t>(row) * BytesPerLine();
  }

  // The colour of a pixel as R + 256 G + 65536 B (through the palette for palette formats).
  std::uint32_t PixelColor(std::int32_t x, std::int32_t y) const;
  // The colours of row y, one per pixel as PixelColor gives them, into colors (Width() entries).
  void ReadRowColors(std::int32_t y, std::uint32_t* colors) const;
  // Sets a pixel of a 24- or 32-bit bitmap to a colour R + 256 G + 65536 B.
  void SetPixelColor(std::int32_t x, std::int32_t y, std::uint32_t color);
  // Fills every pixel of a 24- or 32-bit bitmap with one colour.
  void Fill(std::uint32_t color);

  // Writes the bitmap as a BMP file (BITMAPFILEHEADER, BITMAPINFOHEADER, palette, rows bottom-up).
  void SaveToStream(TStream& stream) const override;
  // Becomes a 24-bit copy of source, keeping its own pixel memory when it already has that size and depth.
  void AssignAs24Bits(const TBitmap& source);
  // Writes what SetPixelFormat(pf24bit) and SaveToStream would write, leaving the bitmap as it is (a 32-bit
  // page is packed row by row as it is written rather than converted whole first).
  void SaveToStreamAs24Bits(TStream& stream) const;
  // The same in parts, for a picture drawn band by band that is never held whole: the header of a 24-bit
  // picture of that size, then the rows of each band, a 32-bit bitmap, from the bottom band up.
  static void WriteHeaderAs24Bits(TStream& stream, std::int32_t width, std::int32_t height);
  void WriteRowsAs24Bits(TStream& stream) const;
  std::string SaveToBytes() const;
  // Reads an uncompressed BMP file of 1, 4, 8, 24 or 32 bits; false (and an empty bitmap) when it cannot.
  bool LoadFromStream(TStream& stream);
  // The same from the bytes of a whole BMP file.
  bool LoadFromBytes(std::string_view data);

  // The canvas that paints on the pixels (made on first use). Drawing needs 32 bits: a bitmap of another
  // depth is converted to 32 bits first. Resizing, changing the depth, loading or assigning the bitmap ends
  // the canvas; the next call makes a new one.
  TCanvas& Canvas();

private:
  void DropCanvas();
  // 32 to 24 bits in place, row by row, without a second buffer.
  void ShrinkTo24Bits();

  std::unique_ptr<TCanvas> fCanvas;
  std::int32_t fWidth = 0;
  std::int32_t fHeight = 0;
  TPixelFormat fFormat = TPixelFormat::pf24bit;
  std::vector<TPaletteEntry> fPalette;
  TPixelBuffer fPixels;
};

// A 24-bit copy of a bitmap as metafiles carry device-independent bitmaps: the BITMAPINFOHEADER and the rows
// bottom-up, each padded to four bytes.
struct TDIBParts {
  std::string Header;
  std::string Rows;
};
TDIBParts DIBParts24(const TBitmap& bitmap);

}  // namespace pvx
