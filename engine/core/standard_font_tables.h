// The fixed knowledge about the standard fonts: the Latin, MacExpert, Symbol and ZapfDingbats glyph sets with
// their codes, Unicode values and widths, the widths of Symbol and ZapfDingbats by code, and the names, alias
// groups and metrics of the 14 standard fonts. Standard fonts are numbered 1 to 14: Courier, Courier-Bold,
// Courier-BoldOblique, Courier-Oblique, Helvetica, Helvetica-Bold, Helvetica-BoldOblique, Helvetica-Oblique,
// Times-Roman, Times-Bold, Times-Italic, Times-BoldItalic, Symbol, ZapfDingbats.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pvx {

inline constexpr std::int32_t kStandardFontCount = 14;
inline constexpr std::int32_t kSymbolFontIndex = 13;
inline constexpr std::int32_t kDingbatsFontIndex = 14;

// A code column that has no code for a glyph.
inline constexpr std::int16_t kNoCode = -1;

// The code columns of the Latin glyph set.
enum TLatinCodeColumn : std::int32_t {
  kLatinStandard = 0,
  kLatinMacRoman = 1,
  kLatinWinAnsi = 2,
  kLatinPDFDoc = 3,
};

// One glyph of the Latin character set: its codes in the four Latin encodings and its width in each of the
// 12 Latin standard fonts (Widths[index - 1]). Each encoding gives a glyph at most one code here: the codes
// where WinAnsi and MacRoman repeat space, hyphen and bullet are added by the encoding routines.
struct TLatinGlyph {
  std::string_view Name;
  std::uint16_t Unicode;
  std::array<std::int16_t, 4> Codes;
  std::array<std::int16_t, 12> Widths;
};
// Sorted by name in byte order.
extern const std::array<TLatinGlyph, 229> kLatinGlyphs;

struct TExpertGlyph {
  std::string_view Name;
  std::int16_t Code;  // MacExpertEncoding
};
extern const std::array<TExpertGlyph, 165> kMacExpertGlyphs;

struct TSymbolGlyph {
  std::string_view Name;
  std::int16_t Width;
  std::int16_t Code;  // the Symbol font's built-in encoding
  std::uint16_t Unicode;
};
// Sorted by name in byte order.
extern const std::array<TSymbolGlyph, 189> kSymbolGlyphs;

// Widths of the codes 32..254 (slot code - 32; 0 where the font has no glyph).
inline constexpr std::int32_t kFirstSymbolicCode = 32;
inline constexpr std::int32_t kLastSymbolicCode = 254;
extern const std::array<std::int16_t, 223> kSymbolCodeWidths;
extern const std::array<std::int16_t, 223> kDingbatsCodeWidths;

// One glyph of ZapfDingbats, named by the ITC Zapf Dingbats glyph list: its code in the font's built-in
// encoding and the character it shows.
struct TDingbatsGlyph {
  std::string_view Name;
  std::int16_t Code;
  std::uint16_t Unicode;
};
// Sorted by name in byte order; the font's blank (code 32, "space") is a Latin glyph.
extern const std::array<TDingbatsGlyph, 201> kDingbatsGlyphs;

struct TStandardFontMetrics {
  std::int32_t Left, Bottom, Right, Top;  // bounding box
  std::int32_t Ascent, Descent;
};

// By standard font number n at [n - 1].
extern const std::array<std::string_view, 14> kStandardFontNames;
extern const std::array<TStandardFontMetrics, 14> kStandardFontMetrics;
// The /BaseFont names that stand for each standard font, each followed by "*".
extern const std::array<std::string_view, 14> kStandardFontAliases;

}  // namespace pvx
