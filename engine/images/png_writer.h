// PNG pictures: the writer that turns a bitmap into an 8-bit RGB or RGBA PNG (with resolution, a transparent
// colour and an embedded ICC profile), and the chunk scanner that finds where a PNG keeps its palette,
// transparency and image data, so that a two-colour palette can be patched in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/tobject.h"
#include "platform/gdi/bitmap.h"
#include "platform/os/stream.h"

namespace pvx {

class TPNGWriter : public TObject {
public:
  // Keeps a copy of the bitmap, converted to 24 bits per pixel unless it has 24 or 32.
  explicit TPNGWriter(const TBitmap& bitmap);
  // Takes the bitmap itself.
  explicit TPNGWriter(TBitmap&& bitmap);

  // Dots per inch for the pHYs chunk; 0 (the default) writes none.
  void SetDPI(std::int32_t dpi);
  // A colour R + 256 G + 65536 B that readers show transparent (tRNS).
  void SetTransparentColor(std::uint32_t color);
  // Takes the mask's gray level (its blue byte at 24 bits) as the alpha of the image, complemented when
  // invert is set, and makes the output RGBA; a mask of another size is sampled to the image's. nullptr or
  // an empty mask does nothing.
  void SetAlphaMask(const TBitmap* mask, bool invert);
  // The raw profile bytes, embedded (compressed) in an iCCP chunk.
  void SetICCProfile(const std::string& profile);
  // Keeps the image data in deflate's stored blocks, uncompressed: for PNGs that are read back at once, where
  // compressing would cost more than it saves.
  void SetStoredImageData() { fStoredImageData = true; }

  // Writes the whole PNG at the stream's position.
  void SaveToStream(TStream& stream) const;
  // Writes the bitmap as a PNG with that resolution (0: none) as a writer of it would, without keeping a copy
  // of a 24- or 32-bit bitmap.
  static void SaveBitmap(const TBitmap& bitmap, std::int32_t dpi, TStream& stream);

private:
  void WriteImage(const TBitmap& image, TStream& stream) const;

  std::int32_t fDpi = 0;
  TBitmap fImage;
  bool fAlpha = false;
  std::vector<std::vector<std::uint8_t>> fAlphaRows;
  bool fTransparent = false;
  std::uint32_t fTransparentColor = 0;
  std::string fICCProfile;  // zlib-compressed
  bool fStoredImageData = false;
};

// Scans a PNG stream chunk by chunk without decoding it.
class TPNGReader : public TObject {
public:
  // From IHDR.
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint8_t BitDepth = 0;
  std::uint8_t ColorType = 0;
  std::uint8_t Compression = 0;
  std::uint8_t Filter = 0;
  std::uint8_t Interlace = 0;
  // PLTE data length / 3, the PLTE bytes and the tRNS bytes.
  std::uint32_t PaletteCount = 0;
  std::string Palette;
  std::string Transparency;
  // Dots per inch from pHYs, 96 without it.
  std::uint32_t ResolutionX = 96;
  std::uint32_t ResolutionY = 96;
  // Set: the image data is not collected.
  bool ScanOnly = false;
  // The IDAT data, concatenated, when ScanOnly is clear.
  std::string ImageData;
  // Stream offsets, 0 when the chunk is absent: the PLTE data, the tRNS chunk's length field and the first
  // IDAT chunk's length field.
  std::int64_t PalettePosition = 0;
  std::int64_t TransparencyPosition = 0;
  std::int64_t ImageDataPosition = 0;

  // Scans from the stream's position; stops quietly at the first malformed or truncated chunk, keeping what
  // it found. A stream without the PNG signature leaves everything as it was.
  void LoadFromStream(TStream& stream);
};

}  // namespace pvx
