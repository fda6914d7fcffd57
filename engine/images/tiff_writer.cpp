#include "engine/images/tiff_writer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/images/ccitt_encoder.h"
#include "engine/images/dithering.h"
#include "engine/images/lzw_hash_table.h"
#include "engine/images/msb_bit_writer.h"

namespace pvx {

namespace {

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kRational = 5;

constexpr std::uint16_t kImageWidth = 256;
constexpr std::uint16_t kImageLength = 257;
constexpr std::uint16_t kBitsPerSample = 258;
constexpr std::uint16_t kCompression = 259;
constexpr std::uint16_t kPhotometricInterpretation = 262;
constexpr std::uint16_t kFillOrder = 266;
constexpr std::uint16_t kStripOffsets = 273;
constexpr std::uint16_t kSamplesPerPixel = 277;
constexpr std::uint16_t kRowsPerStrip = 278;
constexpr std::uint16_t kStripByteCounts = 279;
constexpr std::uint16_t kXResolution = 282;
constexpr std::uint16_t kYResolution = 283;
constexpr std::uint16_t kPlanarConfiguration = 284;
constexpr std::uint16_t kT4Options = 292;
constexpr std::uint16_t kT6Options = 293;
constexpr std::uint16_t kResolutionUnit = 296;

constexpr std::uint32_t kStripOffset = 128;
// Colour strips of about this many bytes, so that readers never hold one huge strip.
constexpr std::int64_t kStripBytes = 65536;

void PutLE(std::string& file, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void AppendLE(std::string& file, std::uint32_t value, int bytes) {
  file.resize(file.size() + static_cast<std::size_t>(bytes));
  PutLE(file, file.size() - static_cast<std::size_t>(bytes), value, bytes);
}

std::size_t RoundUp(std::size_t value, std::size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

// The header "II", 42 and the offset of the IFD.
void PutHeader(std::string& file, std::uint32_t ifdOffset) {
  file[0] = file[1] = 'I';
  PutLE(file, 2, 42, 2);
  PutLE(file, 4, ifdOffset, 4);
}

// Writes the IFD at offset (the file grows as needed); a single SHORT sits in the first two bytes of its
// value field, which little-endian order gives for free.
void PutIFD(std::string& file, std::size_t offset, const std::vector<TTIFFEntry>& entries) {
  const std::size_t end = offset + 2 + 12 * entries.size() + 4;
  if (file.size() < end) file.resize(end);
  PutLE(file, offset, static_cast<std::uint32_t>(entries.size()), 2);
  std::size_t at = offset + 2;
  for (const TTIFFEntry& entry : entries) {
    PutLE(file, at, entry.Tag, 2);
    PutLE(file, at + 2, entry.Type, 2);
    PutLE(file, at + 4, entry.Count, 4);
    PutLE(file, at + 8, entry.Value, 4);
    at += 12;
  }
  PutLE(file, at, 0, 4);
}

// The resolution entries when both resolutions are set: two rationals at rationalsAt (dots over 1) and the
// unit inch. Returns whether they were added.
bool AddResolution(std::string& file, std::size_t rationalsAt, std::int32_t x, std::int32_t y,
                   std::vector<TTIFFEntry>& entries) {
  if (x <= 0 || y <= 0) return false;
  if (file.size() < rationalsAt + 16) file.resize(rationalsAt + 16);
  PutLE(file, rationalsAt, static_cast<std::uint32_t>(x), 4);
  PutLE(file, rationalsAt + 4, 1, 4);
  PutLE(file, rationalsAt + 8, static_cast<std::uint32_t>(y), 4);
  PutLE(file, rationalsAt + 12, 1, 4);
  entries.push_back({kXResolution, kRational, 1, static_cast<std::uint32_t>(rationalsAt)});
  entries.push_back({kYResolution, kRational, 1, static_cast<std::uint32_t>(rationalsAt + 8)});
  return true;
}

std::int32_t ResolutionOf(double dpi) {
  return dpi > 0 && dpi < 1e9 ? static_cast<std::int32_t>(std::nearbyint(dpi)) : 0;
}

// TIFF's LZW: codes of 9 to 12 bits, most significant bit first, widened one code earlier than GIF's (as
// TIFF readers expect), a clear code before the table overflows.
std::string CompressTIFFLZW(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint32_t kClear = 256;
  constexpr std::uint32_t kEnd = 257;
  constexpr std::uint32_t kFirstFree = 258;
  constexpr std::uint32_t kLastFree = 4094;
  THashTable table;
  TMSBBitWriter writer;
  int width = 9;
  std::uint32_t next = kFirstFree;
  const auto grow = [&]() {
    ++next;
    if (next > (1u << width) - 1 && width < 12) ++width;
  };
  writer.Put(kClear, width);
  if (size > 0) {
    std::uint32_t prefix = data[0];
    for (std::size_t i = 1; i < size; ++i) {
      const std::uint32_t key = prefix << 8 | data[i];
      const std::int32_t code = table.Lookup(key);
      if (code != THashTable::kNotFound) {
        prefix = static_cast<std::uint32_t>(code);
        continue;
      }
      writer.Put(prefix, width);
      if (next == kLastFree) {
        writer.Put(kClear, width);
        table.Clear();
        width = 9;
        next = kFirstFree;
      } else {
        table.Insert(key, next);
        grow();
      }
      prefix = data[i];
    }
    writer.Put(prefix, width);
    // The reader adds a string for the last code too, and may widen before it reads the end code.
    grow();
  }
  writer.Put(kEnd, width);
  return writer.Finish();
}

// The bitmap as 24 bits per pixel: itself, or a converted copy kept in holder.
const TBitmap& As24Bit(const TBitmap& bitmap, TBitmap& holder) {
  if (bitmap.PixelFormat() == TPixelFormat::pf24bit) return bitmap;
  holder = bitmap;
  holder.SetPixelFormat(TPixelFormat::pf24bit);
  return holder;
}

bool WriteFile(TStream& stream, const std::string& file) {
  try {
    stream.WriteString(file);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace

void TPDFTIFFMaker::SaveToStream(TStream& stream) {
  std::string file(kStripOffset, '\0');
  file += Data;
  const std::size_t rationalsAt = RoundUp(file.size(), 32);

  Entries.clear();
  Entries.push_back({kImageWidth, kLong, 1, static_cast<std::uint32_t>(Width)});
  Entries.push_back({kImageLength, kLong, 1, static_cast<std::uint32_t>(Height)});
  Entries.push_back({kBitsPerSample, kShort, 1, 1});
  switch (CompressionKind) {
    case kGroup4: Entries.push_back({kCompression, kShort, 1, 4}); break;
    case kLZW: Entries.push_back({kCompression, kShort, 1, 5}); break;
    case kGroup3OneD:
    case kGroup3TwoD: Entries.push_back({kCompression, kShort, 1, 3}); break;
    default: break;
  }
  Entries.push_back({kPhotometricInterpretation, kShort, 1, Photometric ? 1u : 0u});
  Entries.push_back({kFillOrder, kShort, 1, 1});
  Entries.push_back({kStripOffsets, kLong, 1, kStripOffset});
  Entries.push_back({kSamplesPerPixel, kShort, 1, 1});
  Entries.push_back({kRowsPerStrip, kLong, 1, static_cast<std::uint32_t>(Height)});
  Entries.push_back({kStripByteCounts, kLong, 1, static_cast<std::uint32_t>(Data.size())});
  const bool resolution = AddResolution(file, rationalsAt, XResolution, YResolution, Entries);
  if (CompressionKind == kGroup3OneD || CompressionKind == kGroup3TwoD)
    Entries.push_back({kT4Options, kLong, 1, (CompressionKind == kGroup3TwoD ? 1u : 0u) + (ByteAligned ? 4u : 0u)});
  if (CompressionKind == kGroup4) Entries.push_back({kT6Options, kLong, 1, 0});
  if (resolution) Entries.push_back({kResolutionUnit, kShort, 1, 2});

  const std::size_t ifdAt = RoundUp(rationalsAt + (resolution ? 16 : 0) + 32, 32);
  PutHeader(file, static_cast<std::uint32_t>(ifdAt));
  PutIFD(file, ifdAt, Entries);
  stream.SetPosition(0);
  stream.WriteString(file);
}

std::string MakeFilledStrip(std::int32_t rowCount) {
  return std::string(static_cast<std::size_t>(std::max(rowCount / 8 + 1, 0)), '\xFF');
}

bool SaveBitmapAsTIFF(const TBitmap& bitmap, TStream& stream, double dpi) {
  if (bitmap.Empty()) return false;
  TBitmap holder;
  const TBitmap& image = As24Bit(bitmap, holder);
  const std::int64_t rowBytes = std::int64_t{image.Width()} * 3;
  const std::int32_t rowsPerStrip =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(kStripBytes / rowBytes, 1, image.Height()));

  // Header, strips, then the values that do not fit their entries, then the IFD; every part on an even
  // offset as TIFF asks.
  std::string file(8, '\0');
  std::vector<std::uint32_t> offsets, counts;
  std::string rgb;
  for (std::int32_t top = 0; top < image.Height(); top += rowsPerStrip) {
    const std::int32_t rows = std::min(rowsPerStrip, image.Height() - top);
    rgb.clear();
    for (std::int32_t y = top; y < top + rows; ++y) {
      const std::uint8_t* pixel = image.ScanLine(y);
      for (std::int32_t x = 0; x < image.Width(); ++x, pixel += 3) {
        rgb += static_cast<char>(pixel[2]);
        rgb += static_cast<char>(pixel[1]);
        rgb += static_cast<char>(pixel[0]);
      }
    }
    const std::string strip = CompressTIFFLZW(reinterpret_cast<const std::uint8_t*>(rgb.data()), rgb.size());
    if (file.size() + strip.size() > UINT32_MAX - 4096) return false;
    offsets.push_back(static_cast<std::uint32_t>(file.size()));
    counts.push_back(static_cast<std::uint32_t>(strip.size()));
    file += strip;
    file.resize(RoundUp(file.size(), 2));
  }

  std::vector<TTIFFEntry> entries;
  entries.push_back({kImageWidth, kLong, 1, static_cast<std::uint32_t>(image.Width())});
  entries.push_back({kImageLength, kLong, 1, static_cast<std::uint32_t>(image.Height())});
  entries.push_back({kBitsPerSample, kShort, 3, static_cast<std::uint32_t>(file.size())});
  for (int sample = 0; sample < 3; ++sample) AppendLE(file, 8, 2);
  entries.push_back({kCompression, kShort, 1, 5});
  entries.push_back({kPhotometricInterpretation, kShort, 1, 2});
  // A list of one offset or count sits in the entry itself.
  const auto addList = [&](std::uint16_t tag, const std::vector<std::uint32_t>& values) {
    if (values.size() == 1) {
      entries.push_back({tag, kLong, 1, values[0]});
      return;
    }
    entries.push_back({tag, kLong, static_cast<std::uint32_t>(values.size()), static_cast<std::uint32_t>(file.size())});
    for (const std::uint32_t value : values) AppendLE(file, value, 4);
  };
  addList(kStripOffsets, offsets);
  entries.push_back({kSamplesPerPixel, kShort, 1, 3});
  entries.push_back({kRowsPerStrip, kLong, 1, static_cast<std::uint32_t>(rowsPerStrip)});
  addList(kStripByteCounts, counts);
  const std::int32_t resolution = ResolutionOf(dpi);
  const bool hasResolution = AddResolution(file, file.size(), resolution, resolution, entries);
  entries.push_back({kPlanarConfiguration, kShort, 1, 1});
  if (hasResolution) entries.push_back({kResolutionUnit, kShort, 1, 2});

  const std::size_t ifdAt = file.size();
  PutHeader(file, static_cast<std::uint32_t>(ifdAt));
  PutIFD(file, ifdAt, entries);
  return WriteFile(stream, file);
}

bool SaveBitmapAsBilevelTIFF(const TBitmap& bitmap, TStream& stream, double dpi) {
  if (bitmap.Empty()) return false;
  TBitmap holder;
  const TBitmap& image = As24Bit(bitmap, holder);
  const std::int32_t stride = static_cast<std::int32_t>((std::int64_t{image.Width()} + 7) / 8);
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * static_cast<std::size_t>(image.Height()), 0);
  for (std::int32_t y = 0; y < image.Height(); ++y) {
    const std::uint8_t* pixel = image.ScanLine(y);
    std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    for (std::int32_t x = 0; x < image.Width(); ++x, pixel += 3)
      if (!TMonochromeLookup::IsWhite(pixel[2], pixel[1], pixel[0])) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
  TPDFTIFFMaker maker;
  maker.Data = EncodeCCITTGroup4(rows, image.Width(), image.Height(), stride);
  maker.Width = image.Width();
  maker.Height = image.Height();
  maker.CompressionKind = TPDFTIFFMaker::kGroup4;
  maker.XResolution = maker.YResolution = ResolutionOf(dpi);
  TMemoryStream file;
  maker.SaveToStream(file);
  return WriteFile(stream, file.Data());
}

}  // namespace pvx
