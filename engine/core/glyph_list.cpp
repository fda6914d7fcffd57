// The built-in glyph list: the names of the Adobe Glyph List with their first Unicode value, sorted, behind a
// header that gives where the names of each first character "A".."z" begin.
#include <string>

#include "engine/core/flate.h"
#include "engine/core/font_encodings.h"
#include "engine/core/program_resources.h"

namespace pvx {

namespace {

constexpr unsigned char kFirstHeaderChar = 'A';
constexpr unsigned char kLastHeaderChar = 'z';
constexpr std::size_t kHeaderSize = (kLastHeaderChar - kFirstHeaderChar + 1) * 3;

// Inflated once; a list that does not inflate stays empty, and every name then gives 0.
const std::string& GlyphListData() {
  static const std::string data = FlateDecompressText(ProgramResource(kResourceGlyphList));
  return data;
}

std::uint8_t ByteAt(const std::string& data, std::size_t index) { return static_cast<std::uint8_t>(data[index]); }

}  // namespace

std::uint16_t GlyphNameToUnicode(std::string_view name) {
  const std::string& data = GlyphListData();
  if (name.empty() || data.size() < kHeaderSize) return 0;
  const unsigned char first = static_cast<unsigned char>(name.front());
  if (first < kFirstHeaderChar || first > kLastHeaderChar) return 0;
  const std::size_t slot = (first - kFirstHeaderChar) * 3;
  const std::size_t start = ByteAt(data, slot) | ByteAt(data, slot + 1) << 8 | ByteAt(data, slot + 2) << 16;
  if (start <= kHeaderSize) return 0;  // no name starts with this character
  // Entries: length byte, name, 16-bit little-endian value; the names of one first character are adjacent.
  for (std::size_t at = start - 1; at < data.size();) {
    const std::size_t length = ByteAt(data, at);
    if (length == 0 || at + 1 + length + 2 > data.size()) break;
    const std::string_view entry(data.data() + at + 1, length);
    if (static_cast<unsigned char>(entry.front()) != first) break;
    if (entry == name)
      return static_cast<std::uint16_t>(ByteAt(data, at + 1 + length) | ByteAt(data, at + 2 + length) << 8);
    at += 1 + length + 2;
  }
  return 0;
}

}  // namespace pvx
