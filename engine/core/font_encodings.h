// Encodings and glyph names of simple fonts: the glyph names of the standard encodings, /Differences, glyph
// name to Unicode through the built-in glyph list, the standard-font widths by glyph name, the installed
// face names per character set and the built-in dingbats face.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/string_list.h"
#include "platform/fonts/installed_fonts.h"

namespace pvx {

class TPDFArray;

// Per-code tables of a simple font, indexed by code 0..255.
using TCodeStrings = std::array<std::string, 256>;
using TCodeWideStrings = std::array<std::u16string, 256>;
using TCodeWidths = std::array<double, 256>;

enum TEncodingType : std::int32_t {
  kEncodingStandard = 0,
  kEncodingMacRoman = 1,
  kEncodingWinAnsi = 2,
  kEncodingPDFDoc = 3,
  kEncodingMacExpert = 4,
  kEncodingSymbol = 5,
};

// The glyph names of an encoding type; codes without a glyph get ".notdef" (empty under Symbol), except the
// codes where WinAnsi and MacRoman repeat a glyph.
void GetEncodingGlyphNames(std::int32_t encodingType, TCodeStrings& names);
// For the Symbol type, "U+" and four upper-case hexadecimal digits of each Symbol glyph's Unicode value at its
// code; every other code, and every code of another type, empty.
void GetSymbolUnicodeNames(std::int32_t encodingType, TCodeStrings& names);
// The glyph names of ZapfDingbats's built-in encoding: "space" at 32, its a-names, ".notdef" elsewhere.
void GetDingbatsGlyphNames(TCodeStrings& names);
// The character a glyph name of ZapfDingbats stands for ("a20" the heavy check mark U+2714); 0 for a name its
// glyph list does not hold.
std::uint16_t DingbatsGlyphUnicode(std::string_view name);
// Walks a /Differences array: a number sets the current code, a name is given the current code (any integer)
// and moves it on; other items are passed over.
void ForEachDifference(const TPDFArray& differences,
                       const std::function<void(std::int64_t code, const std::string& glyphName)>& visit);
// Stores the names of a /Differences array (may be nullptr) at their codes; codes outside 0..255 are skipped.
void ApplyDifferences(TCodeStrings& names, const TPDFArray* differences);
// For each name the one-byte WinAnsi text of the one character it stands for ("\0" when there is none); a name
// "CID:n" whose glyph-list lookup gives nothing takes the WinAnsi character of Unicode value n.
void GlyphNamesToAnsi(const TCodeStrings& names, TCodeStrings& codes);
// For each name the characters it stands for (GlyphNameToUnicodeText; U+0000 when unknown).
void GlyphNamesToUnicode(const TCodeStrings& names, TCodeWideStrings& chars);
// Widths by glyph name in standard font fontIndex: 1..12 over the Latin glyphs, 13 over the Symbol glyphs;
// a name the font lacks gets 750. Other indexes leave widths unchanged.
void GetStandardWidths(std::int32_t fontIndex, const TCodeStrings& names, TCodeWidths& widths);
// 1-based position of name among the Latin glyphs (case-sensitive), 0 when absent.
std::int32_t StandardGlyphIndex(std::string_view name);
// The value of a glyph name in the built-in glyph list; 0 for a name it does not hold ("uni0041" included).
std::uint16_t GlyphNameToUnicode(std::string_view name);
// The characters a glyph name stands for, by the Adobe Glyph List specification's algorithm: the part before a
// period, its components between underscores each a name of the list, "uni" and groups of four hexadecimal
// digits, or "u" and four to six (upper or lower case); empty when none stands for anything.
std::u16string GlyphNameToUnicodeText(std::string_view name);
// The one character (up to U+10FFFF) a glyph name stands for by GlyphNameToUnicodeText; 0 when it stands for
// none or for several.
std::uint32_t GlyphNameToCharacter(std::string_view name);
// The first Latin glyph with that value, else the first Symbol glyph, else empty.
std::string UnicodeToGlyphName(std::uint16_t unicode);
// The WinAnsi code of the first Latin glyph with that value; 0 when there is none.
std::uint8_t UnicodeToWinAnsi(std::uint16_t unicode);
// The sorted face names installed for a character set (kDefaultCharset, kShiftJISCharset), enumerated once per
// set and kept for the life of the program; callers never free the list.
const TParvixStringList& InstalledFontNames(std::int32_t charset);
// The built-in dingbats face (an OpenType font read like a TrueType one); empty when it does not inflate.
std::string GetDingbatsFontData();

}  // namespace pvx
