#include "platform/gdi/bitmap.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/gdi/canvas.h"
#include "platform/os/vector_clones.h"

namespace pvx {

namespace {

// The blue, green and red bytes of width 32-bit pixels, packed into 3 bytes each.
PVX_VECTOR_CLONES void PackRow32To24(const std::uint8_t* __restrict source, std::uint8_t* __restrict target,
                                     std::int32_t width) {
  for (std::int32_t x = 0; x < width; ++x, source += 4, target += 3) {
    target[0] = source[0];
    target[1] = source[1];
    target[2] = source[2];
  }
}

// The same into a 24-bit row of line bytes, the padding after the pixels zero.
void PackPaddedRow32To24(const std::uint8_t* source, std::uint8_t* target, std::int32_t width, std::size_t line) {
  PackRow32To24(source, target, width);
  std::fill(target + 3 * static_cast<std::size_t>(width), target + line, std::uint8_t{0});
}

int FormatBits(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf24bit: return 24;
    case TPixelFormat::pf32bit: return 32;
  }
  return 24;
}

bool IsPaletteFormat(TPixelFormat format) { return FormatBits(format) <= 8; }

std::int32_t RowBytes(std::int32_t width, int bits) {
  return static_cast<std::int32_t>(((static_cast<std::int64_t>(width) * bits + 31) / 32) * 4);
}

std::uint8_t Luminance(std::uint32_t color) {
  const unsigned r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  return static_cast<std::uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

// The palette index of a pixel in a 1-, 4- or 8-bit row.
unsigned IndexAt(const std::uint8_t* row, std::int32_t x, int bits) {
  switch (bits) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
    default: return row[x];
  }
}

void SetIndexAt(std::uint8_t* row, std::int32_t x, int bits, unsigned index) {
  switch (bits) {
    case 1:
      if (index) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      else row[x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
      break;
    case 4: {
      const int shift = x % 2 ? 0 : 4;
      row[x / 2] = static_cast<std::uint8_t>((row[x / 2] & ~(15 << shift)) | ((index & 15) << shift));
      break;
    }
    default: row[x] = static_cast<std::uint8_t>(index);
  }
}

// The colour of a 24- or 32-bit pixel (blue, green, red bytes) as R + 256 G + 65536 B.
std::uint32_t ColorAt(const std::uint8_t* pixel) {
  return pixel[2] | (pixel[1] << 8) | (static_cast<std::uint32_t>(pixel[0]) << 16);
}

// Sets the blue, green and red bytes of a 24- or 32-bit pixel to a colour R + 256 G + 65536 B.
void PutColor(std::uint8_t* pixel, std::uint32_t color) {
  pixel[0] = static_cast<std::uint8_t>(color >> 16);
  pixel[1] = static_cast<std::uint8_t>(color >> 8);
  pixel[2] = static_cast<std::uint8_t>(color);
}

// The colour of a palette index at a depth of bits: its entry, or without one a gray level of the depth's range.
std::uint32_t IndexColor(const std::vector<TPaletteEntry>& palette, unsigned index, int bits) {
  if (index >= palette.size()) {
    const auto level = static_cast<std::uint32_t>(index * 255 / ((1u << bits) - 1));
    return level | (level << 8) | (level << 16);
  }
  const TPaletteEntry& entry = palette[index];
  return entry.Red | (entry.Green << 8) | (static_cast<std::uint32_t>(entry.Blue) << 16);
}

void PutLE(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetLE(std::string_view in, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
  return value;
}

}  // namespace

std::vector<TPaletteEntry> GrayPalette(int entries) {
  std::vector<TPaletteEntry> palette(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i) {
    const auto level = static_cast<std::uint8_t>(entries == 1 ? 0 : i * 255 / (entries - 1));
    palette[static_cast<std::size_t>(i)] = {level, level, level, 0};
  }
  return palette;
}

TBitmap::TBitmap() = default;

TBitmap::TBitmap(std::int32_t width, std::int32_t height, TPixelFormat format) : fFormat(format) {
  SetSize(width, height);
}

TBitmap::TBitmap(const TBitmap& other)
    : fWidth(other.fWidth), fHeight(other.fHeight), fFormat(other.fFormat), fPalette(other.fPalette),
      fPixels(other.fPixels) {}

TBitmap::TBitmap(TBitmap&& other) noexcept
    : fWidth(other.fWidth), fHeight(other.fHeight), fFormat(other.fFormat), fPalette(std::move(other.fPalette)),
      fPixels(std::move(other.fPixels)) {
  other.DropCanvas();
  // What is left behind is an empty bitmap, not a size without pixels (the moved buffer is empty already).
  other.fWidth = other.fHeight = 0;
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) *this = TBitmap(other);
  return *this;
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  if (this == &other) return *this;
  DropCanvas();
  other.DropCanvas();
  fWidth = other.fWidth;
  fHeight = other.fHeight;
  fFormat = other.fFormat;
  fPalette = std::move(other.fPalette);
  fPixels = std::move(other.fPixels);
  other.fWidth = other.fHeight = 0;
  return *this;
}

TBitmap::~TBitmap() = default;

void TBitmap::DropCanvas() { fCanvas.reset(); }

TCanvas& TBitmap::Canvas() {
  if (!fCanvas) {
    if (fFormat != TPixelFormat::pf32bit) SetPixelFormat(TPixelFormat::pf32bit);
    fCanvas = std::make_unique<TCanvas>(CreateBitmapDC(*this));
  }
  return *fCanvas;
}

int TBitmap::BitsPerPixel() const { return FormatBits(fFormat); }

std::int32_t TBitmap::BytesPerLine() const { return RowBytes(fWidth, BitsPerPixel()); }

void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
  if (width < 0 || height < 0 || static_cast<std::int64_t>(width) * height > kMaxPixels)
    throw std::length_error("Bitmap size out of range");
  DropCanvas();
  // The same size keeps every pixel: nothing to copy.
  if (width == fWidth && height == fHeight) return;
  // Fewer rows of the same width keep the memory and its top rows: the last, shorter band of a page drawn in
  // bands reuses the others' memory rather than mapping (and having cleared) fresh memory for a copy.
  if (width == fWidth && height < fHeight) {
    fPixels.Shrink(static_cast<std::size_t>(BytesPerLine()) * static_cast<std::size_t>(height));
    fHeight = height;
    return;
  }
  const std::int32_t newLine = RowBytes(width, BitsPerPixel());
  TPixelBuffer pixels(static_cast<std::size_t>(newLine) * static_cast<std::size_t>(height));
  const std::int32_t keepRows = std::min(height, fHeight);
  const std::int32_t keepBytes = std::min(newLine, BytesPerLine());
  for (std::int32_t y = 0; y < keepRows; ++y)
    std::memcpy(pixels.Data() + static_cast<std::size_t>(y) * newLine, ScanLine(y), static_cast<std::size_t>(keepBytes));
  fWidth = width;
  fHeight = height;
  fPixels = std::move(pixels);
}

std::uint32_t TBitmap::PixelColor(std::int32_t x, std::int32_t y) const {
  const std::uint8_t* row = ScanLine(y);
  const int bits = BitsPerPixel();
  if (bits >= 24) return ColorAt(row + static_cast<std::size_t>(x) * (bits / 8));
  return IndexColor(fPalette, IndexAt(row, x, bits), bits);
}

void TBitmap::SetPixelColor(std::int32_t x, std::int32_t y, std::uint32_t color) {
  const int bits = BitsPerPixel();
  if (bits < 24) throw std::logic_error("SetPixelColor needs a 24- or 32-bit bitmap");
  PutColor(ScanLine(y) + static_cast<std::size_t>(x) * (bits / 8), color);
}

void TBitmap::Fill(std::uint32_t color) {
  const int bits = BitsPerPixel();
  if (bits < 24) throw std::logic_error("SetPixelColor needs a 24- or 32-bit bitmap");
  const std::size_t step = static_cast<std::size_t>(bits / 8);
  for (std::int32_t y = 0; y < fHeight; ++y) {
    std::uint8_t* pixel = ScanLine(y);
    // The fourth byte of a 32-bit pixel stays as it was.
    for (std::int32_t x = 0; x < fWidth; ++x, pixel += step) PutColor(pixel, color);
  }
}

void TBitmap::ReadRowColors(std::int32_t y, std::uint32_t* colors) const {
  const std::uint8_t* row = ScanLine(y);
  const int bits = BitsPerPixel();
  if (bits >= 24) {
    const std::size_t step = static_cast<std::size_t>(bits / 8);
    for (std::int32_t x = 0; x < fWidth; ++x, row += step) colors[x] = ColorAt(row);
    return;
  }
  // Every index of the depth looked up once.
  std::uint32_t table[256];
  for (unsigned index = 0; index < (1u << bits); ++index) table[index] = IndexColor(fPalette, index, bits);
  for (std::int32_t x = 0; x < fWidth; ++x) colors[x] = table[IndexAt(row, x, bits)];
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == fFormat) return;
  if (fFormat == TPixelFormat::pf32bit && format == TPixelFormat::pf24bit) return ShrinkTo24Bits();
  TBitmap converted(fWidth, fHeight, format);
  const int from = BitsPerPixel();
  const int to = converted.BitsPerPixel();
  // Palette to palette keeps the indexes when every one fits the new depth.
  bool keepIndexes = IsPaletteFormat(fFormat) && IsPaletteFormat(format);
  for (std::int32_t y = 0; y < fHeight && keepIndexes; ++y)
    for (std::int32_t x = 0; x < fWidth && keepIndexes; ++x) keepIndexes = IndexAt(ScanLine(y), x, from) < (1u << to);
  if (keepIndexes) {
    converted.fPalette = fPalette;
    if (converted.fPalette.size() > (1u << to)) converted.fPalette.resize(1u << to);
    for (std::int32_t y = 0; y < fHeight; ++y)
      for (std::int32_t x = 0; x < fWidth; ++x) SetIndexAt(converted.ScanLine(y), x, to, IndexAt(ScanLine(y), x, from));
  } else if (to >= 24) {
    std::vector<std::uint32_t> colors(static_cast<std::size_t>(fWidth));
    const std::size_t step = static_cast<std::size_t>(to / 8);
    for (std::int32_t y = 0; y < fHeight; ++y) {
      ReadRowColors(y, colors.data());
      std::uint8_t* pixel = converted.ScanLine(y);
      for (std::int32_t x = 0; x < fWidth; ++x, pixel += step) PutColor(pixel, colors[static_cast<std::size_t>(x)]);
    }
  } else {
    const int levels = 1 << to;
    converted.fPalette = GrayPalette(levels);
    std::vector<std::uint32_t> colors(static_cast<std::size_t>(fWidth));
    for (std::int32_t y = 0; y < fHeight; ++y) {
      ReadRowColors(y, colors.data());
      std::uint8_t* row = converted.ScanLine(y);
      for (std::int32_t x = 0; x < fWidth; ++x)
        SetIndexAt(row, x, to, Luminance(colors[static_cast<std::size_t>(x)]) * (levels - 1) / 255);
    }
  }
  *this = std::move(converted);
}

void TBitmap::ShrinkTo24Bits() {
  DropCanvas();
  const std::size_t from = static_cast<std::size_t>(BytesPerLine());
  fFormat = TPixelFormat::pf24bit;
  const std::size_t to = static_cast<std::size_t>(BytesPerLine());
  // Each row is packed aside and moved towards the start, never past bytes still to be read.
  std::vector<std::uint8_t> packed(to, 0);
  for (std::size_t y = 0; y < static_cast<std::size_t>(fHeight); ++y) {
    PackRow32To24(fPixels.Data() + y * from, packed.data(), fWidth);
    std::memcpy(fPixels.Data() + y * to, packed.data(), to);
  }
  // The room stays allocated: giving it back would mean one more page-sized copy.
  fPixels.Shrink(to * static_cast<std::size_t>(fHeight));
}

namespace {

// The file header, the info header and the palette of a BMP file of the bitmap at the depth given.
std::string BMPHeader(std::int32_t width, std::int32_t height, std::vector<TPaletteEntry> palette, int bits,
                      std::uint32_t imageBytes) {
  if (bits <= 8 && palette.empty()) palette = GrayPalette(1 << bits);
  if (bits > 8) palette.clear();
  const std::uint32_t paletteBytes = static_cast<std::uint32_t>(palette.size() * 4);
  const std::uint32_t offset = 14 + 40 + paletteBytes;

  std::string out;
  out.reserve(offset);
  out += "BM";
  PutLE(out, offset + imageBytes, 4);
  PutLE(out, 0, 4);
  PutLE(out, offset, 4);
  PutLE(out, 40, 4);
  PutLE(out, static_cast<std::uint32_t>(width), 4);
  PutLE(out, static_cast<std::uint32_t>(height), 4);
  PutLE(out, 1, 2);
  PutLE(out, static_cast<std::uint32_t>(bits), 2);
  PutLE(out, 0, 4);  // uncompressed
  PutLE(out, imageBytes, 4);
  PutLE(out, 0, 4);
  PutLE(out, 0, 4);
  PutLE(out, static_cast<std::uint32_t>(palette.size()), 4);
  PutLE(out, 0, 4);
  for (const TPaletteEntry& entry : palette) {
    out += static_cast<char>(entry.Blue);
    out += static_cast<char>(entry.Green);
    out += static_cast<char>(entry.Red);
    out += '\0';
  }
  return out;
}

std::string BMPHeader(const TBitmap& bitmap, int bits, std::uint32_t imageBytes) {
  return BMPHeader(bitmap.Width(), bitmap.Height(), bitmap.Palette(), bits, imageBytes);
}

// Rows are handed to the stream in blocks of about this many bytes, never the whole picture at once.
constexpr std::size_t kRowBlockBytes = 256 << 10;

// Writes height rows of line bytes bottom-up, each made by writeRow(y, target) into a block. The stream is told
// the size first, so that a memory stream grows once instead of doubling through a large page.
template <typename TWriteRow>
void WriteRowsBottomUp(TStream& stream, std::size_t line, std::int32_t height, TWriteRow writeRow) {
  stream.Reserve(stream.Position() + static_cast<std::int64_t>(line * static_cast<std::size_t>(height)));
  const std::size_t rowsPerBlock = std::max<std::size_t>(1, kRowBlockBytes / std::max<std::size_t>(line, 1));
  std::string block(rowsPerBlock * line, '\0');
  std::size_t used = 0;
  for (std::int32_t y = height - 1; y >= 0; --y) {
    writeRow(y, reinterpret_cast<std::uint8_t*>(block.data()) + used);
    used += line;
    if (used == rowsPerBlock * line || y == 0) {
      stream.WriteString(std::string_view(block.data(), used));
      used = 0;
    }
  }
}

}  // namespace

void TBitmap::SaveToStream(TStream& stream) const {
  const std::size_t line = static_cast<std::size_t>(BytesPerLine());
  stream.WriteString(BMPHeader(*this, BitsPerPixel(), static_cast<std::uint32_t>(fPixels.Size())));
  WriteRowsBottomUp(stream, line, fHeight,
                    [&](std::int32_t y, std::uint8_t* target) { std::memcpy(target, ScanLine(y), line); });
}

void TBitmap::AssignAs24Bits(const TBitmap& source) {
  if (source.fFormat != TPixelFormat::pf32bit) {
    *this = source;
    return SetPixelFormat(TPixelFormat::pf24bit);
  }
  if (fFormat != TPixelFormat::pf24bit) *this = TBitmap(0, 0, TPixelFormat::pf24bit);
  DropCanvas();
  fPalette.clear();
  SetSize(source.fWidth, source.fHeight);
  const auto line = static_cast<std::size_t>(BytesPerLine());
  for (std::int32_t y = 0; y < fHeight; ++y) PackPaddedRow32To24(source.ScanLine(y), ScanLine(y), fWidth, line);
}

void TBitmap::SaveToStreamAs24Bits(TStream& stream) const {
  if (fFormat == TPixelFormat::pf24bit) return SaveToStream(stream);
  if (fFormat != TPixelFormat::pf32bit) {
    TBitmap copy(*this);
    copy.SetPixelFormat(TPixelFormat::pf24bit);
    return copy.SaveToStream(stream);
  }
  WriteHeaderAs24Bits(stream, fWidth, fHeight);
  WriteRowsAs24Bits(stream);
}

void TBitmap::WriteHeaderAs24Bits(TStream& stream, std::int32_t width, std::int32_t height) {
  const std::size_t line = static_cast<std::size_t>(RowBytes(width, 24));
  const auto imageBytes = static_cast<std::uint32_t>(line * static_cast<std::size_t>(height));
  stream.WriteString(BMPHeader(width, height, {}, 24, imageBytes));
}

void TBitmap::WriteRowsAs24Bits(TStream& stream) const {
  if (fFormat != TPixelFormat::pf32bit) throw std::logic_error("WriteRowsAs24Bits needs a 32-bit bitmap");
  const std::size_t line = static_cast<std::size_t>(RowBytes(fWidth, 24));
  WriteRowsBottomUp(stream, line, fHeight,
                    [&](std::int32_t y, std::uint8_t* target) { PackPaddedRow32To24(ScanLine(y), target, fWidth, line); });
}

std::string TBitmap::SaveToBytes() const {
  const std::size_t line = static_cast<std::size_t>(BytesPerLine());
  std::string out = BMPHeader(*this, BitsPerPixel(), static_cast<std::uint32_t>(fPixels.Size()));
  out.reserve(out.size() + line * static_cast<std::size_t>(fHeight));
  for (std::int32_t y = fHeight - 1; y >= 0; --y) out.append(reinterpret_cast<const char*>(ScanLine(y)), line);
  return out;
}

bool TBitmap::LoadFromStream(TStream& stream) {
  const std::int64_t size = stream.Size() - stream.Position();
  if (size < 54) {
    *this = TBitmap();
    return false;
  }
  return LoadFromBytes(stream.ReadString(size));
}

bool TBitmap::LoadFromBytes(std::string_view data) {
  *this = TBitmap();
  if (data.size() < 54 || data.compare(0, 2, "BM") != 0) return false;
  const std::uint32_t offset = GetLE(data, 10, 4);
  const std::uint32_t headerSize = GetLE(data, 14, 4);
  if (headerSize < 40 || 14 + static_cast<std::uint64_t>(headerSize) > data.size()) return false;
  const auto width = static_cast<std::int32_t>(GetLE(data, 18, 4));
  const auto rawHeight = static_cast<std::int32_t>(GetLE(data, 22, 4));
  const unsigned bits = GetLE(data, 28, 2);
  const std::uint32_t compression = GetLE(data, 30, 4);
  std::uint32_t colors = GetLE(data, 46, 4);
  TPixelFormat format;
  switch (bits) {
    case 1: format = TPixelFormat::pf1bit; break;
    case 4: format = TPixelFormat::pf4bit; break;
    case 8: format = TPixelFormat::pf8bit; break;
    case 24: format = TPixelFormat::pf24bit; break;
    case 32: format = TPixelFormat::pf32bit; break;
    default: return false;
  }
  // Uncompressed, or 32-bit bit fields (taken as blue, green, red, alpha).
  if (!(compression == 0 || (compression == 3 && bits == 32))) return false;
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return false;
  const std::int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
  if (static_cast<std::int64_t>(width) * height > kMaxPixels) return false;

  // The rows must all be there before any memory is taken for them.
  const std::size_t line = static_cast<std::size_t>(RowBytes(width, static_cast<int>(bits)));
  if (offset > data.size() || data.size() - offset < line * static_cast<std::size_t>(height)) return false;

  TBitmap bitmap;
  bitmap.fFormat = format;
  bitmap.SetSize(width, height);
  if (bits <= 8) {
    if (colors == 0 || colors > (1u << bits)) colors = 1u << bits;
    const std::size_t paletteAt = 14 + headerSize;
    if (paletteAt + colors * 4 > data.size()) return false;
    for (std::uint32_t i = 0; i < colors; ++i) {
      const std::size_t at = paletteAt + i * 4;
      bitmap.fPalette.push_back({static_cast<std::uint8_t>(data[at + 2]), static_cast<std::uint8_t>(data[at + 1]),
                                 static_cast<std::uint8_t>(data[at]), 0});
    }
  }
  for (std::int32_t y = 0; y < height; ++y) {
    const std::int32_t source = rawHeight > 0 ? height - 1 - y : y;
    std::memcpy(bitmap.ScanLine(y), data.data() + offset + static_cast<std::size_t>(source) * line, line);
  }
  *this = std::move(bitmap);
  return true;
}

TDIBParts DIBParts24(const TBitmap& bitmap) {
  TBitmap copy(bitmap);
  copy.SetPixelFormat(TPixelFormat::pf24bit);
  const std::string file = copy.SaveToBytes();
  return {file.substr(14, 40), file.substr(54)};
}

}  // namespace pvx
