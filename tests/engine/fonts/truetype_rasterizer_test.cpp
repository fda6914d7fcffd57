#include "engine/fonts/truetype_rasterizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fonts/glyph_keys.h"
#include "tests/engine/fonts/truetype_test_support.h"

namespace pvx {
namespace {

using test::TFreeTypeFont;
using test::TRecordingCanvas;

constexpr TPDFMatrix kIdentity{1, 0, 0, 1, 0, 0};

std::vector<test::TSegment> Draw(TPDFTrueTypeRasterizer2& rasterizer, std::string_view key, double scale,
                                 const TPDFMatrix& matrix = kIdentity, double x = 0, double y = 0) {
  TRecordingCanvas canvas;
  EXPECT_TRUE(rasterizer.DrawGlyph(canvas, matrix, x, y, key));
  return test::SegmentsOf(canvas.Commands, scale);
}

class TrueTypeOutlines : public ::testing::TestWithParam<std::string> {};

// Every glyph of the font, composites included, outlines as FreeType reads it (in font units, within the one
// unit by which FreeType rounds midpoints and transformed components).
TEST_P(TrueTypeOutlines, EveryGlyphMatchesFreeType) {
  const std::string data = test::TrueTypeTestFontData(GetParam());
  TFreeTypeFont oracle(test::WithBearingsAtBoxes(data));
  ASSERT_TRUE(oracle.Face());
  TPDFTrueTypeRasterizer2 rasterizer;
  rasterizer.Parser().LoadFromString(data);
  const double toFontUnits = oracle.UnitsPerEm() / 1000.0;
  int failures = 0;
  for (int glyph = 0; glyph < oracle.GlyphCount() && failures < 3; ++glyph) {
    const std::vector<test::TSegment> ours = Draw(rasterizer, GIDGlyphKey(glyph), toFontUnits);
    const std::vector<test::TSegment> expected = oracle.Outline(static_cast<unsigned>(glyph));
    const int before = ::testing::Test::HasFailure() ? 1 : 0;
    test::ExpectSameSegments(expected, ours, 1.0, "glyph " + std::to_string(glyph));
    if (::testing::Test::HasFailure() && !before) ++failures;
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, TrueTypeOutlines, ::testing::ValuesIn(test::kTrueTypeTestFonts));

// Glyph k of the key font is a square at (10 k, 0), so the first point drawn tells which glyph a key found.
std::vector<std::string> NumberedGlyphs(int count) {
  std::vector<std::string> glyphs;
  for (int k = 0; k < count; ++k) glyphs.push_back(test::SimpleGlyph({test::Square(10 * k, 0, 5)}));
  return glyphs;
}

int DrawnGlyph(TPDFTrueTypeRasterizer2& rasterizer, std::string_view key) {
  TRecordingCanvas canvas;
  rasterizer.DrawGlyph(canvas, kIdentity, 0, 0, key);
  if (canvas.Commands.empty()) return -1;
  return static_cast<int>(std::lround(canvas.Commands.front().x1 / 10));
}

TEST(TrueTypeRasterizer, GlyphKeysResolveThroughMapsAndNames) {
  // (3,1): A -> 1, U+00E9 -> 2. (1,0) format 0: MacRoman 0x80 (Adieresis) -> 4. (3,0): 0xF041 -> 3.
  std::vector<std::uint8_t> macRoman(256, 0);
  macRoman[0x80] = 4;
  macRoman[0x41] = 6;
  const std::vector<test::TCmapSubtable> maps = {
      {3, 1, test::CmapFormat4({{0x41, 0x41, 1 - 0x41, {}}, {0xE9, 0xE9, 2 - 0xE9, {}}})},
      {1, 0, test::CmapFormat0(macRoman)},
      {3, 0, test::CmapFormat6(0xF041, {3})},
  };
  const std::string post =
      test::PostTable2({0, 258, 259, 260, 261, 262, 263}, {"one", "two", "three", "four", "five", "six"});
  const std::string withMaps = test::TestFont(NumberedGlyphs(7), maps, post).Build();
  const std::string namesOnly =
      test::TestFont(NumberedGlyphs(7), {}, test::PostTable2({0, 36, 258, 98, 259, 260, 261}, {"x", "y", "z", "w"}))
          .Build();
  // Glyph 5 is named "A.sc" instead.
  const std::string variantPost =
      test::PostTable2({0, 258, 259, 260, 261, 262, 263}, {"one", "two", "three", "four", "A.sc", "six"});
  const std::string variants = test::TestFont(NumberedGlyphs(7), maps, variantPost).Build();
  const std::string symbolOnly = test::TestFont(NumberedGlyphs(7), {{3, 0, test::CmapFormat6(0xF041, {3})}}).Build();
  const std::string macOnly = test::TestFont(NumberedGlyphs(7), {maps[0], maps[1]}, post).Build();
  // Subsetters often keep only a Unicode-platform map; an empty one stands for nothing.
  const std::string unicodePlatformOnly =
      test::TestFont(NumberedGlyphs(7), {{0, 3, maps[0].Data}, {0, 4, test::CmapFormat6(0, {})}}).Build();
  struct TCase {
    const std::string& Font;
    bool Symbolic;
    const char* Key;
    int Glyph;
  };
  const std::vector<TCase> cases = {
      {withMaps, false, "A", 1},            // glyph name -> Unicode -> (3,1)
      {withMaps, false, "eacute", 2},       //
      {withMaps, false, "U+0041", 1},       // (3,1) directly
      {withMaps, false, "U+00E9", 2},       //
      {withMaps, false, "GID:5", 5},        // the index itself
      {withMaps, false, "GID:x", 0},        // not a number: glyph 0
      {withMaps, false, "Adieresis", 4},    // not in (3,1): MacRoman code through (1,0)
      {withMaps, false, "four", 4},         // post name
      {withMaps, false, "CID:65", 0},       // not symbolic: a CID key names nothing here
      {withMaps, false, "nosuchglyph", 0},  // nothing knows it: glyph 0
      {withMaps, false, "", 0},             // the empty key names no glyph
      {withMaps, true, "CID:65", 3},        // symbolic: through (3,0) first, at 0xF000 + code
      {withMaps, true, "CID:321", 0},       // compared with the low byte of each code, 321 matches none
      {macOnly, true, "CID:65", 6},         // no (3,0): the (1,0) map
      {withMaps, true, "A", 1},             // a name still resolves after the symbolic maps miss
      {symbolOnly, true, "CID:65", 3},      //
      {symbolOnly, false, "CID:65", 0},     //
      {namesOnly, false, "U+0041", 1},      // no (3,1): the glyph named by the Unicode value's name
      {namesOnly, false, "U+00C4", 3},      // Adieresis by its standard name index 98
      {namesOnly, false, "y", 4},           //
      {unicodePlatformOnly, false, "A", 1},        // a (0,3) map serves as (3,1)
      {unicodePlatformOnly, false, "U+00E9", 2},   //
      {unicodePlatformOnly, true, "CID:65", 1},    // symbolic: by the low byte, as in (3,1)
      {withMaps, false, "uni00e9", 2},      // uni and u forms, in either case, through (3,1)
      {withMaps, false, "u00E9", 2},        //
      {withMaps, false, "eacute.sc", 2},    // a variant the post table lacks: its character
      {withMaps, false, "uni00E9.alt", 2},  //
      {withMaps, false, "uni00410041", 0},  // two characters name no one glyph
      {variants, false, "A.sc", 5},         // a variant the post table holds: that glyph
      {variants, false, "A.alt", 1},        //
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string("key ") + c.Key + (c.Symbolic ? " symbolic" : ""));
    TPDFTrueTypeRasterizer2 rasterizer;
    rasterizer.Parser().LoadFromString(c.Font);
    rasterizer.SetFontFlags(c.Symbolic ? 4 | 32 : 32);
    EXPECT_EQ(rasterizer.Symbolic(), c.Symbolic);
    EXPECT_EQ(DrawnGlyph(rasterizer, c.Key), c.Glyph);
  }
}

// A symbolic font's code is looked up as itself, then in the symbol area (0xF000 + code), and only then by its
// low byte: a map that also holds 0x2030 or 0x2020 must not take 0x30 or 0x20 from them. Drawing and advances
// agree on the glyph.
TEST(TrueTypeRasterizer, SymbolicCodesPreferTheirOwnEntries) {
  // Glyph k advances 500 + 10 k.
  const auto font = [](std::vector<test::TCmapSegment> segments) {
    return test::TestFont(NumberedGlyphs(7), {{3, 0, test::CmapFormat4(std::move(segments))}}).Build();
  };
  const test::TCmapSegment space{0x20, 0x20, 1 - 0x20, {}}, zero{0x30, 0x30, 2 - 0x30, {}},
      highSpace{0x2020, 0x2020, 3 - 0x2020, {}}, highZero{0x2030, 0x2030, 4 - 0x2030, {}}, symbolZero{0xF030, 0xF030, 0, {5}};
  const std::string twins = font({space, zero, highSpace, highZero});
  const std::string allThree = font({zero, highZero, symbolZero});
  const std::string symbolArea = font({highZero, symbolZero});
  const std::string onlyHigh = font({highZero});
  const struct {
    const std::string& Font;
    const char* Key;
    int Glyph;
  } cases[] = {
      {twins, "CID:32", 1},      {twins, "CID:48", 2},    {allThree, "CID:48", 2},
      {symbolArea, "CID:48", 5}, {onlyHigh, "CID:48", 4}, {onlyHigh, "CID:32", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    TPDFTrueTypeRasterizer2 rasterizer;
    rasterizer.Parser().LoadFromString(c.Font);
    rasterizer.SetFontFlags(4);
    EXPECT_EQ(DrawnGlyph(rasterizer, c.Key), c.Glyph);
    EXPECT_EQ(rasterizer.GlyphAdvance(c.Key), 500 + 10 * c.Glyph);
  }
}

TEST(TrueTypeRasterizer, PlacementAndMatrix) {
  TPDFTrueTypeRasterizer2 rasterizer;
  rasterizer.Parser().LoadFromString(test::TestFont({test::SimpleGlyph({{{0, 0}, {100, 200, false}, {200, 0}}})}, {},
                                                    test::PostTableVersion(0x00030000), 2000)
                                         .Build());
  // 2000 units per em: glyph space is half the font units.
  const std::vector<test::TSegment> plain = Draw(rasterizer, "GID:0", 1);
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[0].Points[0].x, 0);
  EXPECT_EQ(plain[1].Kind, 'Q');
  EXPECT_EQ(plain[1].Points[0].x, 50);
  EXPECT_EQ(plain[1].Points[0].y, 100);

  const std::vector<test::TSegment> moved = Draw(rasterizer, "GID:0", 1, kIdentity, 250, 0);
  EXPECT_EQ(moved[1].Points[1].x, plain[1].Points[1].x + 250);
  // The same key again, cached, through a scaling and translating matrix: (p + (10, 20)) * 2 + (1, 1).
  const std::vector<test::TSegment> scaled = Draw(rasterizer, "GID:0", 1, {2, 0, 0, 2, 1, 1}, 10, 20);
  for (std::size_t i = 0; i < plain.size(); ++i)
    for (std::size_t j = 0; j < plain[i].Points.size(); ++j) {
      EXPECT_EQ(scaled[i].Points[j].x, (plain[i].Points[j].x + 10) * 2 + 1);
      EXPECT_EQ(scaled[i].Points[j].y, (plain[i].Points[j].y + 20) * 2 + 1);
    }
}

TEST(TrueTypeRasterizer, CompositesAndUnusualContoursMatchFreeType) {
  test::TTestComponent moved;
  moved.Glyph = 0;
  moved.Arg1 = 100;
  test::TTestComponent twoByTwo;
  twoByTwo.Flags = 0x0001 | 0x0002 | 0x0080;
  twoByTwo.Glyph = 4;
  twoByTwo.Arg1 = -30;
  twoByTwo.Arg2 = 40;
  twoByTwo.Scales = {0x4000, 0x1000, -0x1000, 0x2000};
  test::TTestComponent xyScale;
  xyScale.Flags = 0x0002 | 0x0040;  // byte offsets
  xyScale.Glyph = 4;
  xyScale.Arg1 = -5;
  xyScale.Arg2 = 7;
  xyScale.Scales = {0x3000, 0x5000};
  test::TTestComponent nested;
  nested.Glyph = 1;
  nested.Arg2 = 300;
  const std::vector<std::string> glyphs = {
      test::SimpleGlyph({test::Square(0, 0, 400), test::Square(100, 100, 50)}),
      test::CompositeGlyph({moved}),
      // All points off the curve.
      test::SimpleGlyph({{{0, 0, false}, {300, 0, false}, {300, 300, false}, {0, 300, false}}}),
      // Begins off the curve, ends on it; and one that begins and ends off it.
      test::SimpleGlyph(
          {{{50, 0, false}, {100, 50}, {50, 100, false}, {0, 50}}, {{10, 0, false}, {20, 10}, {10, 20, false}}}),
      test::SimpleGlyph({{{0, 0}, {100, 0}, {100, 50, false}, {0, 100}}}),
      test::CompositeGlyph({twoByTwo, xyScale}),
      test::CompositeGlyph({nested, moved}),
  };
  const std::string font = test::TestFont(glyphs, {}, test::PostTableVersion(0x00030000), 2048).Build();
  TFreeTypeFont oracle(font);
  ASSERT_TRUE(oracle.Face());
  TPDFTrueTypeRasterizer2 rasterizer;
  rasterizer.Parser().LoadFromString(font);
  for (int glyph = 0; glyph < static_cast<int>(glyphs.size()); ++glyph)
    test::ExpectSameSegments(oracle.Outline(static_cast<unsigned>(glyph)), Draw(rasterizer, GIDGlyphKey(glyph), 2.048),
                             1.0, "glyph " + std::to_string(glyph));

  // A component 100 units along in a 2048-unit font lies 48.828125 glyph units to the right.
  const std::vector<test::TSegment> base = Draw(rasterizer, "GID:0", 1);
  const std::vector<test::TSegment> composite = Draw(rasterizer, "GID:1", 1);
  ASSERT_EQ(base.size(), composite.size());
  EXPECT_DOUBLE_EQ(composite[0].Points[0].x - base[0].Points[0].x, 48.828125);
}

TEST(TrueTypeRasterizer, FontsWithoutGlyphs) {
  TPDFTrueTypeRasterizer2 rasterizer;
  TRecordingCanvas canvas;
  EXPECT_FALSE(rasterizer.DrawGlyph(canvas, kIdentity, 0, 0, "A"));
  rasterizer.Parser().LoadFromString("not a font at all");
  EXPECT_FALSE(rasterizer.DrawGlyph(canvas, kIdentity, 0, 0, "GID:1"));
  EXPECT_TRUE(canvas.Commands.empty());
  EXPECT_EQ(rasterizer.GetGlyphScale(), 1.0);
  // An empty glyph draws nothing but is found.
  rasterizer.Parser().LoadFromString(
      test::TestFont({std::string(), test::SimpleGlyph({test::Square(0, 0, 5)})}, {}).Build());
  EXPECT_TRUE(rasterizer.DrawGlyph(canvas, kIdentity, 0, 0, "GID:0"));
  EXPECT_TRUE(canvas.Commands.empty());
}

TEST(TrueTypeRasterizer, WidthsByPostName) {
  TPDFTrueTypeRasterizer2 rasterizer;
  rasterizer.Parser().LoadFromString(
      test::TestFont(NumberedGlyphs(3), {}, test::PostTable2({0, 36, 258}, {"custom"})).Build());
  TCodeStrings names;
  names[65] = "A";
  names[66] = "custom";
  names[67] = "unknown";
  TCodeWidths widths;
  widths.fill(1);
  rasterizer.GetWidths(names, widths);
  EXPECT_EQ(widths[65], 510);
  EXPECT_EQ(widths[66], 520);
  EXPECT_EQ(widths[67], 1);
  EXPECT_EQ(widths[0], 1);  // empty names stay
}

TEST(TrueTypeRasterizer, InstalledFaces) {
  TPDFTrueTypeRasterizer2 truetype;
  truetype.GetFont().Name = "DejaVu Sans";
  truetype.LoadInstalledFont();
  TPDFTrueTypeParser file;
  file.LoadFromString(test::ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  EXPECT_EQ(truetype.Parser().GetGlyphCount(), file.GetGlyphCount());
  EXPECT_FALSE(truetype.HasCFF());
  EXPECT_TRUE(truetype.FontData().empty());
  const TFreeTypeFont oracle(test::ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  ASSERT_TRUE(oracle.SelectCharmap(3, 1));
  test::ExpectSameSegments(oracle.Outline(oracle.CharIndex('A')), Draw(truetype, "A", 2.048), 1.0, "A");

  // An OpenType face with PostScript outlines keeps its data for a CFF outliner.
  TPDFTrueTypeRasterizer2 cff;
  cff.GetFont().Name = "Nimbus Sans";
  cff.LoadInstalledFont();
  EXPECT_TRUE(cff.HasCFF());
  EXPECT_EQ(cff.FontData().substr(0, 4), "OTTO");
  EXPECT_GT(cff.Parser().CFFTableOffset(), 0);
}

}  // namespace
}  // namespace pvx
