#include "engine/fonts/truetype_parser.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/fonts/truetype_test_support.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::TFreeTypeFont;

class InstalledFontFiles : public ::testing::TestWithParam<std::string> {};

TEST_P(InstalledFontFiles, GlyphCountWidthsAndNamesAgreeWithFreeType) {
  const std::string data = test::TrueTypeTestFontData(GetParam());
  ASSERT_FALSE(data.empty());
  TFreeTypeFont oracle(data);
  ASSERT_TRUE(oracle.Face());
  TPDFTrueTypeParser parser;
  parser.LoadFromString(data);

  ASSERT_EQ(parser.GetGlyphCount(), oracle.GlyphCount());
  EXPECT_EQ(parser.UnitsPerEm(), oracle.UnitsPerEm());
  EXPECT_EQ(parser.CFFTableOffset(), 0);
  const bool names = FT_HAS_GLYPH_NAMES(oracle.Face());
  int mismatches = 0;
  for (int glyph = 0; glyph < oracle.GlyphCount() && mismatches < 5; ++glyph) {
    const long expectedWidth = oracle.Advance(static_cast<unsigned>(glyph)) * 1000 / oracle.UnitsPerEm();
    if (parser.GetAdvanceWidth(glyph) != expectedWidth) {
      ++mismatches;
      ADD_FAILURE() << "advance of glyph " << glyph << ": " << parser.GetAdvanceWidth(glyph) << " not "
                    << expectedWidth;
    }
    if (names &&
        parser.Post().GlyphNames[static_cast<std::size_t>(glyph)] != oracle.GlyphName(static_cast<unsigned>(glyph))) {
      ++mismatches;
      ADD_FAILURE() << "name of glyph " << glyph << ": " << parser.Post().GlyphNames[static_cast<std::size_t>(glyph)];
    }
  }
  if (!names) {
    // A version 3 post table names nothing; the names stay empty, one per glyph.
    EXPECT_EQ(parser.GetGlyphNameCount(), parser.GetGlyphCount());
    EXPECT_EQ(parser.IndexOfGlyphName(""), -1);
  }
}

// Every code of the platform's subtables that the font maps goes to the glyph FreeType finds for it.
TEST_P(InstalledFontFiles, CharacterMapsAgreeWithFreeType) {
  const std::string data = test::TrueTypeTestFontData(GetParam());
  TFreeTypeFont oracle(data);
  TPDFTrueTypeParser parser;
  parser.LoadFromString(data);
  int compared = 0;
  for (const auto& [platform, encoding] : std::vector<std::pair<int, int>>{{3, 1}, {1, 0}, {3, 0}}) {
    const std::int32_t index = parser.FindEncoding(platform, encoding);
    if (!oracle.SelectCharmap(platform, encoding)) {
      EXPECT_EQ(index, -1);
      continue;
    }
    ASSERT_GE(index, 0);
    const TPDFTTEncodingRecord& record = parser.GetEncoding(index);
    std::vector<int> ours(0x10000, 0);
    for (std::size_t i = record.Codes.size(); i-- > 0;) ours[record.Codes[i]] = record.GlyphIds[i];
    int mismatches = 0;
    for (unsigned code = 0; code < 0xFFFF && mismatches < 5; ++code) {
      const unsigned expected = oracle.CharIndex(code);
      if (static_cast<unsigned>(ours[code]) != expected) {
        ++mismatches;
        ADD_FAILURE() << "(" << platform << "," << encoding << ") code " << code << ": " << ours[code] << " not "
                      << expected;
      }
    }
    ++compared;
  }
  EXPECT_GE(compared, 1);
}

INSTANTIATE_TEST_SUITE_P(Fonts, InstalledFontFiles, ::testing::ValuesIn(test::kTrueTypeTestFonts));

// Character maps of each format the reader knows, next to FreeType's reading of the same font.
TEST(TrueTypeParser, CharacterMapFormatsAgreeWithFreeType) {
  std::vector<std::uint8_t> byteGlyphs(256, 0);
  for (int code = 0x41; code <= 0x5A; ++code)
    byteGlyphs[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(code - 0x40);
  std::vector<std::uint16_t> trimmed;
  for (std::uint16_t g = 1; g <= 20; ++g) trimmed.push_back(static_cast<std::uint16_t>(27 - g));
  const std::vector<test::TCmapSubtable> cmaps = {
      {1, 0, test::CmapFormat0(byteGlyphs)},
      {3, 1,
       test::CmapFormat4({{0x20, 0x7E, -29, {}},
                          {0x100, 0x104, 0, {5, 0, 7, 8, 9}},
                          {0x2000, 0x2002, 3, {1, 2, 3}},
                          {0xFFF0, 0xFFF1, 66, {}}})},
      {3, 0, test::CmapFormat6(0xF041, trimmed)},
      {3, 10, test::CmapFormat12({{0x3000, 0x3002, 20}, {0x1F600, 0x1F603, 10}})},
      {1, 1, test::CmapFormat2(0x41, {1, 2, 3, 0, 5}, 0x81, 3)},
      {0, 4, test::CmapGroups(8, {{0x30, 0x39, 40}, {0x100, 0x101, 60}})},
      {3, 3, test::CmapFormat10(0x2100, {5, 6, 7})},
      {0, 6, test::CmapGroups(13, {{0x400, 0x40F, 9}, {0x410, 0x410, 11}})},
  };
  std::vector<std::string> glyphs(100, test::SimpleGlyph({test::Square(0, 0, 100)}));
  const std::string font = test::TestFont(glyphs, cmaps).Build();
  TFreeTypeFont oracle(font);
  ASSERT_TRUE(oracle.Face());
  TPDFTrueTypeParser parser;
  parser.LoadFromString(font);
  ASSERT_EQ(parser.EncodingCount(), 8);

  for (const auto& [platform, encoding, format] : std::vector<std::array<int, 3>>{
           {1, 0, 0}, {3, 1, 4}, {3, 0, 6}, {3, 10, 12}, {1, 1, 2}, {0, 4, 8}, {3, 3, 10}, {0, 6, 13}}) {
    ASSERT_TRUE(oracle.SelectCharmap(platform, encoding)) << platform << "," << encoding;
    const TPDFTTEncodingRecord& record = parser.GetEncoding(parser.FindEncoding(platform, encoding));
    EXPECT_EQ(record.Format, format);
    ASSERT_FALSE(record.Codes.empty());
    for (std::size_t i = 0; i < record.Codes.size(); ++i)
      EXPECT_EQ(record.GlyphIds[i], oracle.CharIndex(record.Codes[i]))
          << "format " << format << " code " << record.Codes[i];
  }
  // The worked case: 0x20..0x7E with delta -29 maps "A" to glyph 36; the glyph-id array adds its delta.
  const TPDFTTEncodingRecord& unicode = parser.GetEncoding(parser.FindEncoding(3, 1));
  const auto glyphOf = [&](std::uint16_t code) {
    for (std::size_t i = 0; i < unicode.Codes.size(); ++i)
      if (unicode.Codes[i] == code) return static_cast<int>(unicode.GlyphIds[i]);
    return -1;
  };
  EXPECT_EQ(glyphOf(0x41), 36);
  EXPECT_EQ(glyphOf(0x2001), 5);
  EXPECT_EQ(glyphOf(0x101), 0);
  EXPECT_EQ(glyphOf(0xFFFF), -1);
  // Codes beyond 16 bits, which no glyph key names, are left out.
  const TPDFTTEncodingRecord& wide = parser.GetEncoding(parser.FindEncoding(3, 10));
  EXPECT_EQ(wide.Codes, (std::vector<std::uint16_t>{0x3000, 0x3001, 0x3002}));
  // Format 2: one-byte codes through subheader 0, two-byte codes of the high byte 0x81 with their delta.
  const TPDFTTEncodingRecord& mixed = parser.GetEncoding(parser.FindEncoding(1, 1));
  EXPECT_EQ(mixed.Codes, (std::vector<std::uint16_t>{0x41, 0x42, 0x43, 0x44, 0x45, 0x8141, 0x8142, 0x8143, 0x8144,
                                                     0x8145}));
  EXPECT_EQ(mixed.GlyphIds, (std::vector<std::uint16_t>{1, 2, 3, 0, 5, 4, 5, 6, 0, 8}));
}

// A font whose only Unicode map is the full-repertoire Windows one (3,10) is read through it.
TEST(TrueTypeParser, FullRepertoireMapIsAUnicodeMap) {
  const std::vector<std::string> glyphs(3, test::SimpleGlyph({test::Square(0, 0, 100)}));
  TPDFTrueTypeParser parser;
  parser.LoadFromString(
      test::TestFont(glyphs, {{1, 0, test::CmapFormat0({})}, {3, 10, test::CmapFormat12({{0x41, 0x42, 1}})}}).Build());
  EXPECT_EQ(parser.FindUnicodeEncoding(), parser.FindEncoding(3, 10));
}

// The loca format when head does not give it: a value other than 0 or 1, or a head cut short before it: the
// format whose offsets fill the loca table. A head cut short keeps the fields it holds.
TEST(TrueTypeParser, LocaFormatFromTheTableSizes) {
  const std::vector<std::string> glyphs = {test::SimpleGlyph({test::Square(0, 0, 100)}),
                                           test::SimpleGlyph({test::Square(100, 0, 600)}),
                                           test::SimpleGlyph({{{50, 0}, {750, 0}, {400, 700}}})};
  struct TCase {
    std::int16_t Format;      // the loca format the tables are written in
    std::int16_t HeadFormat;  // the format head claims
    std::size_t HeadLength;   // head cut to this many bytes
    std::uint16_t UnitsPerEm;
  };
  for (const TCase c : {TCase{1, 256, 54, 1000}, TCase{0, 256, 54, 1000}, TCase{1, -1, 54, 1000}, TCase{0, 2, 54, 1000},
                        TCase{1, 1, 40, 1000}, TCase{0, 1, 50, 1000}, TCase{1, 0, 16, 2048}}) {
    SCOPED_TRACE(testing::Message() << "format " << c.Format << ", head says " << c.HeadFormat << ", head of "
                                    << c.HeadLength << " bytes");
    test::TSfntBuilder builder = test::TestFont(glyphs, {});
    builder.Tables["head"] = test::HeadTable(1000, c.HeadFormat).substr(0, c.HeadLength);
    builder.SetGlyphs(glyphs, c.Format);
    TPDFTrueTypeParser parser;
    parser.LoadFromString(builder.Build());
    ASSERT_EQ(parser.GetGlyphCount(), 3);
    EXPECT_EQ(parser.UnitsPerEm(), c.UnitsPerEm);
    EXPECT_EQ(parser.GetGlyph(1).Points, (std::vector<TPDFTTPoint>{{100, 0}, {700, 0}, {700, 600}, {100, 600}}));
    EXPECT_EQ(parser.GetGlyph(2).Points.size(), 3u);
  }
}

// The loca format head gives is the one read, also when maxp counts more glyphs than the table has offsets for
// (a long table was read as a short one, every glyph garbled): the glyphs the table reaches are read, those
// past it are empty. Room left before the next table still holds offsets.
TEST(TrueTypeParser, LocaShorterThanTheGlyphCount) {
  const std::vector<std::string> glyphs = {test::SimpleGlyph({test::Square(0, 0, 100)}),
                                           test::SimpleGlyph({test::Square(100, 0, 600)}),
                                           test::SimpleGlyph({{{50, 0}, {750, 0}, {400, 700}}})};
  for (const std::int16_t format : {0, 1}) {
    for (const std::uint16_t count : {3, 4, 9}) {
      SCOPED_TRACE(testing::Message() << "format " << format << ", maxp counts " << count);
      test::TSfntBuilder builder = test::TestFont(glyphs, {});
      builder.Tables["head"] = test::HeadTable(1000, format);
      builder.Tables["maxp"] = test::MaxpTable(count);
      builder.SetGlyphs(glyphs, format);
      TPDFTrueTypeParser parser;
      parser.LoadFromString(builder.Build());
      ASSERT_EQ(parser.GetGlyphCount(), count);
      EXPECT_EQ(parser.GetGlyph(1).Points, (std::vector<TPDFTTPoint>{{100, 0}, {700, 0}, {700, 600}, {100, 600}}));
      EXPECT_EQ(parser.GetGlyph(2).Points.size(), 3u);
      for (std::int32_t glyph = 3; glyph < count; ++glyph) EXPECT_TRUE(parser.GetGlyph(glyph).Points.empty()) << glyph;
    }
  }
}

// An em outside the 16 to 16384 units the format allows is a corrupt head, read like a missing one.
TEST(TrueTypeParser, EmOutsideTheFormatsRange) {
  const std::vector<std::string> glyphs(2, test::SimpleGlyph({test::Square(0, 0, 100)}));
  for (const std::uint16_t em : {0, 1, 15, 16385, 65535}) {
    test::TSfntBuilder builder = test::TestFont(glyphs, {}, test::PostTableVersion(0x00030000), em);
    TPDFTrueTypeParser parser;
    parser.LoadFromString(builder.Build());
    EXPECT_EQ(parser.UnitsPerEm(), 2048) << em;
    EXPECT_EQ(parser.GetGlyph(1).Points.size(), 4u) << em;
  }
}

TEST(TrueTypeParser, TablesOfASmallFont) {
  // Glyph 1 is composite, scaled by one half; post 2.0 names glyph 0 .notdef and glyphs 1, 2 by custom names.
  test::TTestComponent half;
  half.Flags = 0x0001 | 0x0002 | 0x0008;
  half.Glyph = 2;
  half.Arg1 = 100;
  half.Scales = {0x2000};
  const std::vector<std::string> glyphs = {test::SimpleGlyph({test::Square(0, 0, 500)}), test::CompositeGlyph({half}),
                                           test::SimpleGlyph({{{0, 0}, {200, 300, false}, {400, 0}}})};
  test::TSfntBuilder builder = test::TestFont(glyphs, {}, test::PostTable2({0, 258, 259}, {"first", "second"}), 2048);
  builder.Tables["hmtx"] = test::HmtxTable({1024, 2048});
  builder.Tables["hhea"] = test::HheaTable(2);
  TPDFTrueTypeParser parser;
  parser.LoadFromString(builder.Build());

  EXPECT_EQ(parser.Version(), 1.0);
  EXPECT_EQ(parser.UnitsPerEm(), 2048);
  ASSERT_EQ(parser.GetGlyphCount(), 3);
  EXPECT_EQ(parser.Post().GlyphNames, (std::vector<std::string>{".notdef", "first", "second"}));
  EXPECT_EQ(parser.IndexOfGlyphName("second"), 2);
  EXPECT_EQ(parser.IndexOfGlyphName("Second"), -1);
  EXPECT_EQ(parser.GetAdvanceWidth(0), 500);
  EXPECT_EQ(parser.GetAdvanceWidth(1), 1000);
  EXPECT_EQ(parser.GetAdvanceWidth(2), 1000);  // beyond the metrics: the last advance

  const TPDFTTglyfTable& composite = parser.GetGlyph(1);
  EXPECT_EQ(composite.NumberOfContours, 0);
  ASSERT_EQ(composite.Components.size(), 1u);
  EXPECT_EQ(composite.Components[0].GlyphIndex, 2);
  EXPECT_EQ(composite.Components[0].Arg1, 100);
  EXPECT_EQ(composite.Components[0].XScale, 0.5);
  EXPECT_EQ(composite.Components[0].YScale, 0.5);

  const TPDFTTglyfTable& curve = parser.GetGlyph(2);
  EXPECT_EQ(curve.NumberOfContours, 1);
  EXPECT_EQ(curve.Points, (std::vector<TPDFTTPoint>{{0, 0}, {200, 300}, {400, 0}}));
  EXPECT_EQ(curve.PointFlags, (std::vector<std::uint8_t>{1, 0, 1}));

  EXPECT_TRUE(parser.GetGlyph(3).Points.empty());
  EXPECT_TRUE(parser.GetGlyph(-1).Components.empty());
  EXPECT_EQ(parser.GetEncoding(7).PlatformID, 0);
  EXPECT_TRUE(parser.GetEncoding(7).Codes.empty());
}

// Variants of a small font, each with what it must read as.
TEST(TrueTypeParser, HeaderAndTableVariants) {
  const std::vector<std::string> glyphs = {test::SimpleGlyph({test::Square(0, 0, 500)}),
                                           test::SimpleGlyph({test::Square(10, 10, 50)})};
  const auto font = [&](const std::function<void(test::TSfntBuilder&)>& change, std::uint32_t version = 0x00010000) {
    test::TSfntBuilder builder = test::TestFont(glyphs, {});
    change(builder);
    return builder.Build(version);
  };
  const auto keep = [](test::TSfntBuilder&) {};
  struct TCase {
    const char* Name;
    std::string Font;
    std::int64_t BaseOffset;
    std::function<void(const TPDFTrueTypeParser&)> Check;
  };
  // The font with every table offset moved on by distance.
  const auto withOffsetsMoved = [&](std::uint32_t distance) {
    std::string moved = font(keep);
    for (std::size_t entry = 0; entry < test::TestFont(glyphs, {}).Tables.size(); ++entry) {
      const std::size_t at = 12 + 16 * entry + 8;
      std::uint32_t offset = 0;
      for (int i = 0; i < 4; ++i)
        offset = offset << 8 | static_cast<std::uint8_t>(moved[at + static_cast<std::size_t>(i)]);
      std::string patched;
      test::PutU32(patched, offset + distance);
      moved.replace(at, 4, patched);
    }
    return moved;
  };
  const std::string shifted = withOffsetsMoved(100);
  // A collection of one face: its header (tag, version, face count, offset of the face) and the face, whose
  // table offsets count from the start of the collection.
  std::string collection = "ttcf";
  for (const std::uint32_t value : {0x00010000u, 1u, 16u}) test::PutU32(collection, value);
  collection += withOffsetsMoved(16);
  const std::vector<TCase> cases = {
      {"no head table", font([](test::TSfntBuilder& f) { f.Tables.erase("head"); }), 0,
       [](const TPDFTrueTypeParser& p) { EXPECT_EQ(p.UnitsPerEm(), 2048); }},
      {"0 units per em", font([](test::TSfntBuilder& f) { f.Tables["head"] = test::HeadTable(0, 0); }), 0,
       [](const TPDFTrueTypeParser& p) {
         EXPECT_EQ(p.UnitsPerEm(), 2048);
         EXPECT_EQ(p.GetAdvanceWidth(1), 510 * 1000 / 2048);
       }},
      {"a collection header before no collection reads nothing", font(keep, 0x74746366), 0,
       [](const TPDFTrueTypeParser& p) {
         EXPECT_TRUE(p.Directory().empty());
         EXPECT_EQ(p.GetGlyphCount(), 0);
       }},
      {"a collection reads its first face", collection, 0,
       [](const TPDFTrueTypeParser& p) {
         ASSERT_EQ(p.GetGlyphCount(), 2);
         EXPECT_EQ(p.GetGlyph(1).Points.front(), (TPDFTTPoint{10, 10}));
         EXPECT_EQ(p.GetAdvanceWidth(1), 510);
       }},
      {"an unknown version reads nothing", font(keep, 0x00020000), 0,
       [](const TPDFTrueTypeParser& p) { EXPECT_EQ(p.IndexOfTable("glyf"), -1); }},
      {"OTTO with a CFF table",
       font([](test::TSfntBuilder& f) { f.Tables["CFF "] = std::string(40, '\1'); }, 0x4F54544F), 0,
       [](const TPDFTrueTypeParser& p) {
         EXPECT_GT(p.CFFTableOffset(), 0);
         EXPECT_EQ(p.Directory()[static_cast<std::size_t>(p.IndexOfTable("CFF "))].Length, 40u);
       }},
      {"true", font(keep, 0x74727565), 0, [](const TPDFTrueTypeParser& p) { EXPECT_EQ(p.GetGlyphCount(), 2); }},
      {"long loca offsets above 0xFFFFFF read as 0", font([](test::TSfntBuilder& f) {
         f.SetGlyphs({test::SimpleGlyph({test::Square(0, 0, 500)}), test::SimpleGlyph({test::Square(10, 10, 50)})}, 1);
         f.Tables["head"] = test::HeadTable(1000, 1);
         f.Tables["loca"].replace(4, 4, std::string("\x01\0\0\0", 4));
       }),
       0,
       [](const TPDFTrueTypeParser& p) {
         EXPECT_EQ(p.GetGlyph(0).NumberOfContours, 0);
         EXPECT_EQ(p.GetGlyph(1).Points.front(), (TPDFTTPoint{0, 0}));
         EXPECT_EQ(p.GetGlyph(1).Points[1], (TPDFTTPoint{500, 0}));
       }},
      {"post 1.0", font([](test::TSfntBuilder& f) { f.Tables["post"] = test::PostTableVersion(0x00010000); }), 0,
       [](const TPDFTrueTypeParser& p) {
         EXPECT_EQ(p.Post().GlyphNames, (std::vector<std::string>{".notdef", ".null"}));
       }},
      {"post 2.5", font([](test::TSfntBuilder& f) {
         f.Tables["post"] = test::PostTableVersion(0x00025000) + std::string("\0\2\0\x23", 4);
       }),
       0,
       [](const TPDFTrueTypeParser& p) {
         EXPECT_EQ(p.Post().GlyphNames, (std::vector<std::string>{"", "A"}));
       }},
      {"post 2.0 with more indices than glyphs", font([](test::TSfntBuilder& f) {
         f.Tables["post"] = test::PostTable2({258, 259, 260}, {"one", "two", "three"});
       }),
       0,
       [](const TPDFTrueTypeParser& p) {
         EXPECT_EQ(p.Post().GlyphNames, (std::vector<std::string>{"one", "two"}));
       }},
      {"hhea of another version", font([](test::TSfntBuilder& f) { f.Tables["hhea"][1] = 2; }), 0,
       [](const TPDFTrueTypeParser& p) {
         EXPECT_EQ(p.NumberOfHMetrics(), 0);
         EXPECT_EQ(p.GetAdvanceWidth(0), 750);
       }},
      {"a face after 100 bytes of its collection", std::string(shifted), 100,
       [](const TPDFTrueTypeParser& p) {
         ASSERT_EQ(p.GetGlyphCount(), 2);
         EXPECT_EQ(p.GetGlyph(1).Points.front(), (TPDFTTPoint{10, 10}));
         EXPECT_EQ(p.GetAdvanceWidth(1), 510);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPDFTrueTypeParser parser;
    parser.BaseOffset = c.BaseOffset;
    parser.LoadFromString(c.Font);
    c.Check(parser);
  }
}

TEST(TrueTypeParser, LoadsFromAStream) {
  const std::string font = test::TestFont({test::SimpleGlyph({test::Square(0, 0, 500)})}, {}).Build();
  TMemoryStream stream(font);
  stream.SetPosition(20);
  TPDFTrueTypeParser parser;
  parser.LoadFromStream(stream);
  EXPECT_EQ(parser.GetGlyphCount(), 1);
  TMemoryStream empty;
  parser.LoadFromStream(empty);
  EXPECT_EQ(parser.GetGlyphCount(), 0);
}

}  // namespace
}  // namespace pvx
