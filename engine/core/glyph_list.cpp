// The built-in glyph list: the names of the Adobe Glyph List with their first Unicode value, sorted, behind a
// header that gives where the names of each first character "A".."z" begin.
#include <string>

#include "engine/core/flate.h"
#include "engine/core/font_encodings.h"
#include "engine/core/pdf_chars.h"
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

// The value of hexadecimal digits; -1 for any other character or no digits. The glyph list's rules ask for
// upper case, but producers write lower case too ("uni00e9"), and other readers take both.
std::int64_t HexValue(std::string_view digits) {
  if (digits.empty()) return -1;
  std::int64_t value = 0;
  for (const char c : digits) {
    if (!IsHexDigitChar(static_cast<unsigned char>(c))) return -1;
    value = value * 16 + HexDigitValue(static_cast<unsigned char>(c));
  }
  return value;
}

bool IsScalarValue(std::int64_t value) { return value >= 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF); }

void AppendScalar(std::u16string& text, std::int64_t value) {
  if (value < 0x10000) {
    text += static_cast<char16_t>(value);
    return;
  }
  value -= 0x10000;
  text += static_cast<char16_t>(0xD800 + (value >> 10));
  text += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
}

// One component of a glyph name: a name of the list, "uni" and groups of four digits, or "u" and four to six
// digits; empty for anything else.
std::u16string ComponentText(std::string_view component) {
  if (const std::uint16_t value = GlyphNameToUnicode(component); value != 0) return std::u16string(1, static_cast<char16_t>(value));
  std::u16string text;
  if (component.starts_with("uni") && component.size() > 3 && (component.size() - 3) % 4 == 0) {
    for (std::size_t at = 3; at < component.size(); at += 4) {
      const std::int64_t value = HexValue(component.substr(at, 4));
      if (!IsScalarValue(value)) return {};
      AppendScalar(text, value);
    }
    return text;
  }
  if (component.starts_with('u') && component.size() >= 5 && component.size() <= 7) {
    const std::int64_t value = HexValue(component.substr(1));
    if (IsScalarValue(value)) AppendScalar(text, value);
  }
  return text;
}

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

std::u16string GlyphNameToUnicodeText(std::string_view name) {
  // A suffix after a period names a variant of the same characters (one.oldstyle, a.sc).
  name = name.substr(0, name.find('.'));
  std::u16string text;
  while (!name.empty()) {
    const std::size_t underscore = name.find('_');
    text += ComponentText(name.substr(0, underscore));
    name = underscore == std::string_view::npos ? std::string_view() : name.substr(underscore + 1);
  }
  return text;
}

std::uint32_t GlyphNameToCharacter(std::string_view name) {
  const std::u16string text = GlyphNameToUnicodeText(name);
  if (text.size() == 1) return text.front();
  // Only a pair of surrogates, as AppendScalar writes one character above U+FFFF, makes one character of two.
  if (text.size() == 2 && text[0] >= 0xD800 && text[0] < 0xDC00)
    return 0x10000 + ((static_cast<std::uint32_t>(text[0]) - 0xD800) << 10) + (text[1] - 0xDC00);
  return 0;
}

}  // namespace pvx
