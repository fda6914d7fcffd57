#include "engine/fonts/glyph_keys.h"

#include <algorithm>
#include <charconv>

#include "engine/core/pdf_numbers.h"

namespace pvx {

namespace {

std::string NumberKey(std::string_view prefix, std::int64_t number) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  std::string key(prefix);
  key.append(digits, result.ptr);
  return key;
}

}  // namespace

std::string GIDGlyphKey(std::int64_t glyphIndex) { return NumberKey(kGIDKeyPrefix, glyphIndex); }

std::string CIDGlyphKey(std::int64_t cid) { return NumberKey(kCIDKeyPrefix, cid); }

std::string UnicodeGlyphKey(std::uint16_t unicode) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string key(kUnicodeKeyPrefix);
  for (int shift = 12; shift >= 0; shift -= 4) key += kHex[(unicode >> shift) & 0xF];
  return key;
}

bool IsGIDGlyphKey(std::string_view key) { return key.starts_with(kGIDKeyPrefix); }

bool IsCIDGlyphKey(std::string_view key) { return key.starts_with(kCIDKeyPrefix); }

bool IsUnicodeGlyphKey(std::string_view key) { return key.starts_with(kUnicodeKeyPrefix); }

std::int32_t GlyphKeyNumber(std::string_view key) { return TextToIntDef(key.size() > 4 ? key.substr(4) : "", 0); }

std::uint16_t UnicodeGlyphKeyValue(std::string_view key) {
  const std::string_view digits = key.substr(std::min(key.size(), kUnicodeKeyPrefix.size()));
  return static_cast<std::uint16_t>(TextToIntDef("$" + std::string(digits), 0));
}

}  // namespace pvx
