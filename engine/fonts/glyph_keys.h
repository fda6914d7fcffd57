// Glyph keys: the byte strings that name a glyph across the font code. A key is a PostScript glyph name
// ("A", "space"), "GID:" and a glyph index, "CID:" and a character code or CID, or "U+" and four upper-case
// hexadecimal digits of a Unicode value. Keys compare case-sensitively.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pvx {

inline constexpr std::string_view kGIDKeyPrefix = "GID:";
inline constexpr std::string_view kCIDKeyPrefix = "CID:";
inline constexpr std::string_view kUnicodeKeyPrefix = "U+";

std::string GIDGlyphKey(std::int64_t glyphIndex);
std::string CIDGlyphKey(std::int64_t cid);
// "U+" and the value as four upper-case hexadecimal digits.
std::string UnicodeGlyphKey(std::uint16_t unicode);

bool IsGIDGlyphKey(std::string_view key);
bool IsCIDGlyphKey(std::string_view key);
bool IsUnicodeGlyphKey(std::string_view key);

// The text after the key's first four characters read as a decimal number (or hexadecimal after "$"); 0 when
// it is not one. This is how the TrueType outliners read "GID:" and "CID:" keys.
std::int32_t GlyphKeyNumber(std::string_view key);
// The hexadecimal digits after "U+"; 0 when they are not a number.
std::uint16_t UnicodeGlyphKeyValue(std::string_view key);

}  // namespace pvx
