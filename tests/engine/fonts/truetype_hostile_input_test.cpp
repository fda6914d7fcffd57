// Font programs and CMaps built to break a reader: each must load and draw (or draw nothing) without reading
// outside its data, recursing without end or growing without bound.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/fonts/glyph_keys.h"
#include "engine/fonts/tounicode_cmap.h"
#include "engine/fonts/truetype_rasterizer.h"
#include "tests/engine/fonts/truetype_test_support.h"

namespace pvx {
namespace {

using test::TRecordingCanvas;

struct TDrawResult {
  std::size_t Commands = 0;
  std::size_t Points = 0;  // decoded outline points of all glyphs
};

// Loads the data and draws its first glyphs and a few names.
TDrawResult LoadAndDraw(const std::string& data, bool symbolic = false) {
  TPDFTrueTypeRasterizer2 rasterizer;
  rasterizer.SetFontFlags(symbolic ? 4 : 0);
  rasterizer.Parser().LoadFromString(data);
  TDrawResult result;
  for (std::int32_t glyph = 0; glyph < rasterizer.Parser().GetGlyphCount(); ++glyph)
    result.Points += rasterizer.Parser().GetGlyph(glyph).Points.size();
  TRecordingCanvas canvas;
  for (std::int32_t glyph = 0; glyph < std::min(rasterizer.Parser().GetGlyphCount(), 64); ++glyph)
    rasterizer.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, 0, 0, GIDGlyphKey(glyph));
  for (const char* key : {"A", "U+0041", "CID:65", "GID:65535", "GID:-1", "space", ".notdef"})
    rasterizer.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, 0, 0, key);
  TCodeStrings names;
  names.fill("A");
  TCodeWidths widths{};
  rasterizer.GetWidths(names, widths);
  result.Commands = canvas.Commands.size();
  return result;
}

std::string DirectoryOffsetsPatched(std::string font, const std::string& tag, std::uint32_t offset,
                                    std::uint32_t length) {
  for (std::uint32_t i = 0; i < test::GetU16(font, 4); ++i) {
    const std::size_t record = 12 + 16 * i;
    if (font.substr(record, 4) != tag) continue;
    std::string patch;
    test::PutU32(patch, offset);
    test::PutU32(patch, length);
    font.replace(record + 8, 8, patch);
  }
  return font;
}

std::string SmallFont() {
  return test::TestFont({test::SimpleGlyph({test::Square(0, 0, 500), {{0, 0, false}, {100, 0}, {50, 50, false}}}),
                         test::SimpleGlyph({test::Square(10, 10, 50)})},
                        {{3, 1, test::CmapFormat4({{0x41, 0x42, -0x41, {}}, {0x100, 0x101, 0, {1, 0}}})},
                         {1, 0, test::CmapFormat6(0x41, {1, 0})}},
                        test::PostTable2({0, 36}, {}))
      .Build();
}

TEST(HostileTrueType, TruncatedFonts) {
  for (const std::string& font :
       {test::ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), SmallFont()}) {
    for (std::size_t length = 0; length < font.size(); length += length < 400 ? 7 : font.size() / 13) {
      SCOPED_TRACE(length);
      LoadAndDraw(font.substr(0, length));
    }
  }
}

TEST(HostileTrueType, OffsetsAndCountsBeyondTheData) {
  const std::string small = SmallFont();
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"glyf past the end", DirectoryOffsetsPatched(small, "glyf", 0xFFFFFFF0, 0xFFFFFFFF)},
      {"loca past the end", DirectoryOffsetsPatched(small, "loca", 0x7FFFFFFF, 4)},
      {"cmap past the end", DirectoryOffsetsPatched(small, "cmap", static_cast<std::uint32_t>(small.size()) - 2, 100)},
      {"hmtx past the end", DirectoryOffsetsPatched(small, "hmtx", static_cast<std::uint32_t>(small.size()), 100)},
      {"post past the end", DirectoryOffsetsPatched(small, "post", static_cast<std::uint32_t>(small.size()) - 33, 100)},
      {"head at the start", DirectoryOffsetsPatched(small, "head", 0, 54)},
      {"every table count at its largest",
       [&] {
         test::TSfntBuilder font = test::TestFont({test::SimpleGlyph({test::Square(0, 0, 5)})}, {});
         font.Tables["maxp"] = test::MaxpTable(0xFFFF);
         font.Tables["hhea"] = test::HheaTable(0x7FFF);
         std::string cmap;
         test::PutU16(cmap, 0);
         test::PutU16(cmap, 0xFFFF);
         font.Tables["cmap"] = cmap + std::string(8, '\0');
         font.Tables["post"] = test::PostTable2(std::vector<std::uint16_t>(10, 0xFFFF), {"x"});
         std::string directory = font.Build();
         directory[4] = directory[5] = static_cast<char>(0xFF);  // numTables
         return directory;
       }()},
  };
  for (const auto& [name, font] : cases) {
    SCOPED_TRACE(name);
    LoadAndDraw(font);
  }
}

// Glyph outlines that claim more than their data holds, run backwards or nest without end.
TEST(HostileTrueType, GlyphOutlines) {
  std::string backwards = test::SimpleGlyph({test::Square(0, 0, 10), test::Square(20, 0, 10), test::Square(40, 0, 10)});
  backwards[12] = 0;  // contour ends 0x0003, 0x0007, 0x000B become 0x0003, 0x0007 -> 0x0003, 0x0003, 0x000B
  backwards[13] = 3;
  std::string hugeEnd;
  test::PutU16(hugeEnd, 1);
  hugeEnd += std::string(8, '\0');
  test::PutU16(hugeEnd, 0xFFFF);  // 65536 points from a few bytes
  test::PutU16(hugeEnd, 0);
  hugeEnd += std::string("\x09\xFF\x09\xFF", 4);  // repeated flags, coordinates missing
  test::TTestComponent self;
  self.Glyph = 2;
  test::TTestComponent toThree;
  toThree.Glyph = 3;
  test::TTestComponent toTwo;
  toTwo.Glyph = 2;
  test::TTestComponent outOfRange;
  outOfRange.Glyph = 60000;
  const std::vector<std::string> glyphs = {backwards, hugeEnd, test::CompositeGlyph({self, toThree}),
                                           test::CompositeGlyph({toTwo, outOfRange})};
  const std::string font = test::TestFont(glyphs, {}).Build();
  TPDFTrueTypeRasterizer2 rasterizer;
  rasterizer.Parser().LoadFromString(font);
  ASSERT_EQ(rasterizer.Parser().GetGlyphCount(), 4);

  TRecordingCanvas canvas;
  rasterizer.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, 0, 0, "GID:0");
  // The second contour runs backwards and is empty; the first and third are drawn.
  EXPECT_EQ(std::count_if(canvas.Commands.begin(), canvas.Commands.end(),
                          [](const TPDFShapeCommand& c) { return c.Kind == TPDFShapeCommandKind::MoveTo; }),
            2);
  EXPECT_EQ(rasterizer.Parser().GetGlyph(1).Points.size(), 65536u);
  for (const char* key : {"GID:1", "GID:2", "GID:3"}) {
    TRecordingCanvas loop;
    EXPECT_TRUE(rasterizer.DrawGlyph(loop, {1, 0, 0, 1, 0, 0}, 0, 0, key)) << key;
  }
}

// A composite whose components are composites of many components: what one glyph draws stays bounded.
TEST(HostileTrueType, CompositeFanOut) {
  std::vector<test::TTestComponent> many(200);
  for (test::TTestComponent& component : many) component.Glyph = 1;
  std::vector<test::TTestComponent> manyLeaves(200);
  for (test::TTestComponent& component : manyLeaves) component.Glyph = 2;
  const std::string font = test::TestFont({test::CompositeGlyph(many), test::CompositeGlyph(manyLeaves),
                                           test::SimpleGlyph({test::Square(0, 0, 10)})},
                                          {})
                               .Build();
  TPDFTrueTypeRasterizer2 rasterizer;
  rasterizer.Parser().LoadFromString(font);
  TRecordingCanvas canvas;
  EXPECT_TRUE(rasterizer.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, 0, 0, "GID:0"));
  const auto contours = std::count_if(canvas.Commands.begin(), canvas.Commands.end(),
                                      [](const TPDFShapeCommand& c) { return c.Kind == TPDFShapeCommandKind::MoveTo; });
  EXPECT_GT(contours, 500);
  EXPECT_LE(contours, 1024);
}

// Loca entries that all point at one large glyph, and cmap records that all point at one subtable that maps
// every code many times over: what the reader decodes stays in proportion to the data.
TEST(HostileTrueType, SharedDataCannotMultiply) {
  // Read from any multiple of four, the glyph data is a one-contour glyph of 65536 points; loca starts a glyph
  // at every multiple of four.
  std::string glyf;
  for (int i = 0; i < 0x10000; ++i) glyf += std::string("\x00\x01\xFF\xFF", 4);
  std::string loca;
  for (std::uint32_t i = 0; i <= 0xFFFF; ++i) test::PutU16(loca, 2 * i);
  test::TSfntBuilder font = test::TestFont({}, {});
  font.Tables["maxp"] = test::MaxpTable(0xFFFF);
  font.Tables["glyf"] = glyf;
  font.Tables["loca"] = loca;

  std::vector<test::TCmapSegment> segments;
  for (int i = 0; i < 2000; ++i) segments.push_back({0, 0xFFFE, 1, {}});
  const std::string subtable = test::CmapFormat4(segments);
  std::string cmap;
  test::PutU16(cmap, 0);
  test::PutU16(cmap, 300);
  for (int i = 0; i < 300; ++i) {
    test::PutU16(cmap, 3);
    test::PutU16(cmap, 1);
    test::PutU32(cmap, 4 + 8 * 300);
  }
  font.Tables["cmap"] = cmap + subtable;
  const std::string data = font.Build();

  TPDFTrueTypeParser parser;
  parser.LoadFromString(data);
  std::size_t points = 0;
  for (std::int32_t i = 0; i < parser.GetGlyphCount(); ++i) points += parser.GetGlyph(i).Points.size();
  EXPECT_LE(points, 8 * data.size() + 65536);
  EXPECT_GT(points, 65536u);
  std::size_t pairs = 0;
  for (std::int32_t i = 0; i < parser.EncodingCount(); ++i) pairs += parser.GetEncoding(i).Codes.size();
  EXPECT_LE(parser.EncodingCount(), 256);
  EXPECT_LE(pairs, std::size_t{1} << 21);
  EXPECT_GE(pairs, 65535u);
}

// Every byte of a small font flipped in turn, and random damage: nothing may read out of bounds.
TEST(HostileTrueType, DamagedBytes) {
  const std::string font = SmallFont();
  for (std::size_t at = 0; at < font.size(); ++at) {
    std::string damaged = font;
    damaged[at] = static_cast<char>(~damaged[at]);
    LoadAndDraw(damaged, at % 2 == 0);
  }
  std::mt19937 random(20240601);
  for (int round = 0; round < 300; ++round) {
    std::string damaged = font;
    for (int n = 0; n < 8; ++n) damaged[random() % damaged.size()] = static_cast<char>(random());
    LoadAndDraw(damaged, round % 2 == 0);
  }
}

TEST(HostileToUnicode, DamagedCMaps) {
  const std::string cmap =
      "begincodespacerange <0000> <FFFF> endcodespacerange 2 beginbfrange <0000> <00FF> [<0041> <0042>] <0100> "
      "<0200> <0061> endbfrange 2 beginbfchar <0300> <00660069> <0301> <D835DC00> endbfchar endcmap";
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string damaged = cmap;
    for (int n = 0; n < 4; ++n) {
      const std::size_t at = random() % damaged.size();
      switch (random() % 3) {
        case 0:
          damaged[at] = "<>[]0F \n"[random() % 8];
          break;
        case 1:
          damaged.erase(at, random() % 20);
          break;
        default:
          damaged.insert(at, damaged.substr(random() % damaged.size(), 30));
      }
    }
    bool oneByte = false;
    TPDFCMap ranges;
    ParseToUnicode(damaged, oneByte, ranges);
    TCodeWideStrings texts;
    ApplyToUnicodeWide(ranges, texts);
    ApplyToUnicodeAnsi(ranges, TCodeStrings());
  }
}

}  // namespace
}  // namespace pvx
