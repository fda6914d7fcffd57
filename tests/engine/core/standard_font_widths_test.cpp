// The standard-font widths against the AFM files of the metric-compatible URW faces.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "engine/core/font_encodings.h"
#include "engine/core/pdf_font.h"
#include "engine/core/standard_font_tables.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

struct TAfmMetrics {
  std::map<std::string, std::int32_t> WidthByName;
  std::map<std::int32_t, std::int32_t> WidthByCode;  // the font's own encoding
};

TAfmMetrics ReadAfm(const std::string& face) {
  TAfmMetrics metrics;
  std::istringstream lines(test::ReadFileBytes("/usr/share/fonts/type1/urw-base35/" + face + ".afm"));
  std::string line;
  while (std::getline(lines, line)) {
    // C 32 ; WX 278 ; N space ; B 0 0 0 0 ;
    if (line.rfind("C ", 0) != 0) continue;
    std::int32_t code = -1;
    double width = 0;
    std::string name;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ';')) {
      std::istringstream words(field);
      std::string key;
      words >> key;
      if (key == "C") words >> code;
      if (key == "WX") words >> width;
      if (key == "N") words >> name;
    }
    metrics.WidthByName[name] = static_cast<std::int32_t>(width);
    if (code >= 0) metrics.WidthByCode[code] = static_cast<std::int32_t>(width);
  }
  return metrics;
}

// The URW faces in the order of the standard fonts 1..14.
const char* const kUrwFaces[kStandardFontCount] = {
    "NimbusMonoPS-Regular", "NimbusMonoPS-Bold", "NimbusMonoPS-BoldItalic", "NimbusMonoPS-Italic",
    "NimbusSans-Regular",   "NimbusSans-Bold",   "NimbusSans-BoldItalic",   "NimbusSans-Italic",
    "NimbusRoman-Regular",  "NimbusRoman-Bold",  "NimbusRoman-Italic",      "NimbusRoman-BoldItalic",
    "StandardSymbolsPS",    "D050000L"};

TEST(StandardWidths, LatinWidthsEqualTheAfmFiles) {
  TCodeStrings names;
  names.fill("notaglyph");
  for (std::size_t i = 0; i < kLatinGlyphs.size(); ++i) names[i] = kLatinGlyphs[i].Name;
  for (std::int32_t index = 1; index <= 12; ++index) {
    const TAfmMetrics afm = ReadAfm(kUrwFaces[index - 1]);
    TCodeWidths widths;
    GetStandardWidths(index, names, widths);
    for (std::size_t i = 0; i < kLatinGlyphs.size(); ++i)
      EXPECT_EQ(widths[i], afm.WidthByName.at(names[i])) << kUrwFaces[index - 1] << " " << names[i];
    EXPECT_EQ(widths[255], 750);  // a name the font lacks
  }
}

TEST(StandardWidths, SymbolWidthsEqualTheAfmFile) {
  const TAfmMetrics afm = ReadAfm(kUrwFaces[kSymbolFontIndex - 1]);
  TCodeStrings names;
  GetEncodingGlyphNames(kEncodingSymbol, names);
  TCodeWidths widths;
  widths.fill(-1);
  GetStandardWidths(kSymbolFontIndex, names, widths);
  for (std::size_t code = 0; code < 256; ++code)
    EXPECT_EQ(widths[code], names[code].empty() ? 750 : afm.WidthByName.at(names[code])) << code;
  // Other indexes leave the widths alone.
  widths.fill(-1);
  GetStandardWidths(kDingbatsFontIndex, names, widths);
  GetStandardWidths(0, names, widths);
  for (double width : widths) EXPECT_EQ(width, -1);
}

TEST(StandardWidths, SymbolicWidthsByCodeEqualTheAfmFiles) {
  for (std::int32_t index : {kSymbolFontIndex, kDingbatsFontIndex}) {
    const TAfmMetrics afm = ReadAfm(kUrwFaces[index - 1]);
    const std::vector<std::int32_t> widths = TPDFFont::GetSymbolicWidths(index);
    const std::vector<std::int32_t> byEncoding = StandardFontWidths(kEncodingWinAnsi, index);
    ASSERT_EQ(widths.size(), 223u);
    for (std::int32_t code = 32; code <= 254; ++code) {
      const auto found = afm.WidthByCode.find(code);
      const std::int32_t expected = found == afm.WidthByCode.end() ? 0 : found->second;
      EXPECT_EQ(widths[static_cast<std::size_t>(code - 32)], expected) << index << " " << code;
      EXPECT_EQ(byEncoding[static_cast<std::size_t>(code - 24)], expected) << index << " " << code;
    }
    EXPECT_EQ(byEncoding[255 - 24], 0);
  }
  EXPECT_EQ(TPDFFont::GetSymbolicWidths(kSymbolFontIndex)[0], 250);
  const std::vector<std::int32_t> none = TPDFFont::GetSymbolicWidths(5);
  EXPECT_EQ(none, std::vector<std::int32_t>(223, 0));
}

TEST(StandardWidths, WidthsByCodeFollowTheEncoding) {
  for (std::int32_t type : {kEncodingStandard, kEncodingMacRoman, kEncodingWinAnsi, kEncodingPDFDoc}) {
    TCodeStrings names;
    GetEncodingGlyphNames(type, names);
    for (std::int32_t index = 1; index <= 12; ++index) {
      const TAfmMetrics afm = ReadAfm(kUrwFaces[index - 1]);
      const std::vector<std::int32_t> widths = StandardFontWidths(type, index);
      ASSERT_EQ(widths.size(), 232u);
      for (std::int32_t code = 24; code <= 255; ++code) {
        // Codes that only repeat a glyph (the WinAnsi bullets, soft hyphen) have no width of their own.
        const std::string& name = names[static_cast<std::size_t>(code)];
        const bool repeated =
            type == kEncodingWinAnsi && (name == "bullet" || name == "hyphen") && code != 149 && code != 45;
        const std::int32_t expected = name == ".notdef" || repeated ? 0 : afm.WidthByName.at(name);
        EXPECT_EQ(widths[static_cast<std::size_t>(code - 24)], expected) << type << " " << index << " " << code;
      }
    }
  }
  EXPECT_EQ(StandardFontWidths(kEncodingWinAnsi, 5)[160 - 24], 278);
  EXPECT_EQ(StandardFontWidths(kEncodingMacRoman, 9)[202 - 24], 250);
  EXPECT_EQ(StandardFontWidths(7, 1), StandardFontWidths(kEncodingStandard, 1));
  EXPECT_EQ(StandardFontWidths(kEncodingWinAnsi, 15), std::vector<std::int32_t>(232, 0));
}

}  // namespace
}  // namespace pvx
