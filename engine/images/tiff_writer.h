// TIFF pictures: a minimal little-endian wrapper around one strip of already-encoded bilevel data (fax or
// LZW), and the savers of the TIFF page output, colour with LZW strips or one bit deep with Group 4.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/tobject.h"
#include "platform/gdi/bitmap.h"
#include "platform/os/stream.h"

namespace pvx {

// One IFD entry; Value holds the value itself when it fits four bytes, else the offset of the values.
struct TTIFFEntry {
  std::uint16_t Tag;
  std::uint16_t Type;
  std::uint32_t Count;
  std::uint32_t Value;
};

// Wraps one encoded strip into a TIFF file without decoding it. The fields are filled by the caller.
class TPDFTIFFMaker : public TObject {
public:
  // 1 CCITT Group 4, 3 LZW, 4 CCITT Group 3 one-dimensional, 5 Group 3 two-dimensional; any other kind
  // writes no Compression entry.
  static constexpr std::uint8_t kGroup4 = 1;
  static constexpr std::uint8_t kLZW = 3;
  static constexpr std::uint8_t kGroup3OneD = 4;
  static constexpr std::uint8_t kGroup3TwoD = 5;

  std::string Data;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint8_t CompressionKind = 0;
  // True: black is zero; false: white is zero.
  bool Photometric = false;
  // Rebuilt by every save.
  std::vector<TTIFFEntry> Entries;
  // Dots per inch; the resolution entries are written only when both are above 0.
  std::int32_t XResolution = 96;
  std::int32_t YResolution = 96;
  // The fill-bits option of Group 3: every row ends on a byte boundary.
  bool ByteAligned = false;

  // Writes the file into the stream from its start: the strip at 128, the resolution rationals after it
  // and the IFD last, each part starting on a multiple of 32.
  void SaveToStream(TStream& stream);
};

// (rowCount div 8) + 1 bytes of 255: the strip that stands in for Group 4 data marked byte-aligned.
std::string MakeFilledStrip(std::int32_t rowCount);

// Writes the bitmap as a 24-bit RGB TIFF with LZW-compressed strips; dpi > 0 gives it that resolution.
// False when the bitmap is empty or the stream refuses the data.
bool SaveBitmapAsTIFF(const TBitmap& bitmap, TStream& stream, double dpi);
// Writes the bitmap one bit deep with Group 4 compression, each pixel black or white by the monochrome
// lookup's threshold of its colour. False as for SaveBitmapAsTIFF.
bool SaveBitmapAsBilevelTIFF(const TBitmap& bitmap, TStream& stream, double dpi);

}  // namespace pvx
