// Symbol dictionaries and text regions coded with user-supplied Huffman tables from code-table segments,
// checked against the picture they were coded from and against jbig2dec.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/images/jbig2_error.h"
#include "tests/engine/images/jbig2_huffman_test_encoder.h"
#include "tests/engine/images/jbig2_test_decoding.h"

namespace pvx {
namespace {

using test::JBIG2PageInformation;
using test::JBIG2Segment;
using test::TBilevelPicture;
using test::TTestBitmap;
using test::TTestCodeTable;
using test::TTestInstance;
using test::TTestRefinedSymbol;
using test::TTestTextRegion;

TTestBitmap RandomBitmap(std::int32_t width, std::int32_t height, std::minstd_rand& random) {
  TTestBitmap bitmap(static_cast<std::size_t>(height), std::vector<std::uint8_t>(static_cast<std::size_t>(width)));
  for (auto& row : bitmap) {
    for (auto& pixel : row) pixel = static_cast<std::uint8_t>(random() % 3 == 0);
  }
  return bitmap;
}

// A copy of bitmap grown or cut by (dw, dh) at the right and bottom, a few pixels flipped.
TTestBitmap Variant(const TTestBitmap& bitmap, std::int32_t dw, std::int32_t dh, std::minstd_rand& random) {
  const std::int32_t width = test::TestWidth(bitmap) + dw;
  const std::int32_t height = test::TestHeight(bitmap) + dh;
  TTestBitmap variant(static_cast<std::size_t>(height), std::vector<std::uint8_t>(static_cast<std::size_t>(width)));
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const bool inside = y < test::TestHeight(bitmap) && x < test::TestWidth(bitmap);
      std::uint8_t pixel = inside ? bitmap[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] : 1;
      if (random() % 7 == 0) pixel ^= 1;
      variant[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = pixel;
    }
  }
  return variant;
}

// Tables whose narrow ranges send many values to their lower and upper range lines. Prefix lengths form
// complete or nearly complete codes.
const TTestCodeTable kHeightTable{0, 4, {{1, 0}, {2, 0}, {3, 1}}, 5, 4};
const TTestCodeTable kWidthTable{-2, 2, {{3, 1}, {1, 0}, {3, 0}}, 4, 4, 3};
const TTestCodeTable kBitmapSizeTable{0, 1, {{1, 0}}, 2, 2};
const TTestCodeTable kFirstSTable{-4, 4, {{2, 2}, {2, 2}}, 2, 2};
const TTestCodeTable kSpacingTable{0, 2, {{1, 1}}, 3, 2, 3};
const TTestCodeTable kStripTable{0, 1, {{1, 0}}, 3, 2};
const TTestCodeTable kRefinementDeltaTable{-2, 2, {{2, 2}}, 2, 2};
const TTestCodeTable kRefinementSizeTable{0, 16, {{1, 4}}, 2, 2};
const TTestCodeTable kAggregateTable{1, 2, {{1, 0}}, 2, 2};

// Segment numbers of the streams.
enum : std::uint32_t {
  kPage = 0,
  kHeight = 1,
  kWidth,
  kBitmapSize,
  kFirstS,
  kSpacing,
  kStrip,
  kRefinementWidth,
  kRefinementHeight,
  kRefinementX,
  kRefinementY,
  kRefinementSize,
  kAggregate,
  kDictionary = 20,
  kRefinedDictionary,
  kText,
  kEndOfPage,
};

// SD_HUFF with user tables for heights, widths and bitmap sizes.
constexpr std::uint16_t kDictionaryFlags = 0x0001 | 0x000C | 0x0030 | 0x0040;
// SD_HUFF, SD_REF_AGG, user tables for heights, widths and aggregate instance counts, refinement template 1.
constexpr std::uint16_t kRefinedDictionaryFlags = 0x0001 | 0x0002 | 0x000C | 0x0030 | 0x0080 | 0x1000;
// User tables for FS, DS and DT, and with refinement for RDW, RDH, RDX, RDY and the refinement size.
constexpr std::uint16_t kTextTables = 0x0003 | 0x000C | 0x0030;
constexpr std::uint16_t kRefinementTables = 0x00C0 | 0x0300 | 0x0C00 | 0x3000 | 0x4000;

struct TScene {
  std::vector<std::string> Globals;
  std::vector<std::string> Page;
  std::vector<std::uint8_t> Picture;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// 21 symbols in height classes of 5, 7, 8, 9 and 20 rows, widths stepping up and down.
std::vector<TTestBitmap> DictionarySymbols(std::minstd_rand& random) {
  const std::vector<std::pair<std::int32_t, std::int32_t>> sizes = {
      {4, 5}, {1, 5}, {1, 5}, {2, 5}, {1, 5}, {6, 7}, {3, 7}, {8, 8}, {2, 9}, {5, 9}, {4, 9},
      {9, 9}, {3, 9}, {3, 9}, {1, 9}, {7, 9}, {2, 9}, {6, 9}, {5, 9}, {4, 9}, {3, 20},
  };
  std::vector<TTestBitmap> symbols;
  for (const auto& [width, height] : sizes) symbols.push_back(RandomBitmap(width, height, random));
  return symbols;
}

// Strips of two rows, from the top; instances of used symbols with gaps, overlaps and steps back that reach
// every line of the position tables.
std::vector<std::vector<TTestInstance>> Strips(const std::vector<std::uint32_t>& used) {
  std::vector<std::vector<TTestInstance>> strips;
  std::size_t next = 0;
  const std::int32_t rows[] = {0, 2, 2, 8, 6, 20, 30};
  const std::int32_t firsts[] = {3, 1, 12, 0, 40, 2, 6};
  for (std::size_t s = 0; s < std::size(rows); ++s) {
    std::vector<TTestInstance> strip;
    std::int32_t x = firsts[s];
    for (int i = 0; i < 5; ++i) {
      TTestInstance instance;
      instance.Symbol = used[next++ % used.size()];
      instance.X = x;
      instance.Y = rows[s] + (i % 2);
      strip.push_back(instance);
      x += static_cast<std::int32_t>(3 + (i * 5 + s) % 9) - 2;
    }
    strips.push_back(strip);
  }
  return strips;
}

// Code lengths of the region's symbol IDs: a run of repeats, runs of 3 and 11 unused symbols.
std::vector<int> SymbolCodeLengths() { return {2, 3, 3, 3, 3, 3, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
const std::vector<std::uint32_t> kUsedSymbols = {0, 1, 2, 3, 4, 5, 9};

std::string Table(std::uint32_t number, const TTestCodeTable& table) {
  return JBIG2Segment(number, 53, {}, table.SegmentData());
}

// The dictionaries' user tables, held for the dictionaries that use them.
struct TDictionaryTables {
  THuffmanTable Height = kHeightTable.Table();
  THuffmanTable Width = kWidthTable.Table();
  THuffmanTable BitmapSize = kBitmapSizeTable.Table();
  THuffmanTable AggregateInstances = kAggregateTable.Table();

  // Heights and widths, then bitmap sizes for a dictionary of collective bitmaps or instance counts for a
  // refined one.
  test::TTestDictionaryTables For(bool refined) const {
    test::TTestDictionaryTables tables;
    tables.Height = &Height;
    tables.Width = &Width;
    if (refined) {
      tables.AggregateInstances = &AggregateInstances;
    } else {
      tables.BitmapSize = &BitmapSize;
    }
    return tables;
  }
};

// The text regions' user tables, held for the regions that use them.
struct TTextTables {
  THuffmanTable FirstS = kFirstSTable.Table();
  THuffmanTable Spacing = kSpacingTable.Table();
  THuffmanTable Strip = kStripTable.Table();
  THuffmanTable Delta = kRefinementDeltaTable.Table();
  THuffmanTable RefinementSize = kRefinementSizeTable.Table();
};

// A 64 x 48 text region over symbols with user tables for FS, DS and DT.
TTestTextRegion TextRegion(const TTextTables& tables, const std::vector<TTestBitmap>& symbols,
                           const std::vector<int>& codeLengths, const std::vector<std::uint32_t>& used) {
  TTestTextRegion region;
  region.Width = 64;
  region.Height = 48;
  region.LogStrips = 1;
  region.DSOffset = -1;
  region.HuffmanFlags = kTextTables;
  region.Tables.FS = &tables.FirstS;
  region.Tables.DS = &tables.Spacing;
  region.Tables.DT = &tables.Strip;
  region.Symbols = symbols;
  region.SymbolCodeLengths = codeLengths;
  region.Strips = Strips(used);
  return region;
}

// A dictionary with user tables and a text region placing its symbols with user tables; with refine, the
// region refines some instances through user tables too.
TScene DictionaryAndText(bool refine) {
  std::minstd_rand random(refine ? 7 : 3);
  const std::vector<TTestBitmap> symbols = DictionarySymbols(random);
  const TDictionaryTables dictionaryTables;
  TScene scene;
  scene.Globals = {Table(kHeight, kHeightTable), Table(kWidth, kWidthTable), Table(kBitmapSize, kBitmapSizeTable),
                   JBIG2Segment(kDictionary, 0, {kHeight, kWidth, kBitmapSize},
                                test::HuffmanSymbolDictionary(kDictionaryFlags, dictionaryTables.For(false), symbols))};

  const TTextTables textTables;
  TTestTextRegion region = TextRegion(textTables, symbols, SymbolCodeLengths(), kUsedSymbols);
  std::vector<std::uint32_t> referred = {kDictionary, kFirstS, kSpacing, kStrip};
  std::vector<std::string> tables = {Table(kFirstS, kFirstSTable), Table(kSpacing, kSpacingTable),
                                     Table(kStrip, kStripTable)};
  if (refine) {
    // FS and DS through the standard tables: seven referred-to segments, which jbig2dec (which reads too few
    // retention flags in the long form of the count) takes as the standard says.
    region.Refine = true;
    region.HuffmanFlags = 0x0030 | kRefinementTables;
    region.Tables.FS = &StandardHuffmanTable(6);
    region.Tables.DS = &StandardHuffmanTable(8);
    referred = {kDictionary, kStrip};
    tables = {Table(kStrip, kStripTable)};
    region.Tables.RDW = region.Tables.RDH = region.Tables.RDX = region.Tables.RDY = &textTables.Delta;
    region.Tables.RSize = &textTables.RefinementSize;
    // Refined instances: wider and lower, moved, the same size; refinement data both below and above the
    // size table's range.
    const std::int32_t deltas[][4] = {{1, -1, 0, 1}, {0, 0, -1, 0}, {-1, 2, 1, -2}, {-3, 1, 3, 0}};
    int count = 0;
    for (auto& instances : region.Strips) {
      for (std::size_t i = 1; i < instances.size(); i += 2) {
        TTestInstance& instance = instances[i];
        const auto& d = deltas[count++ % 4];
        const TTestBitmap& symbol = symbols[instance.Symbol];
        if (test::TestWidth(symbol) + d[0] < 1 || test::TestHeight(symbol) + d[1] < 1) continue;
        instance.Refine = true;
        instance.RDW = d[0];
        instance.RDH = d[1];
        instance.RDX = d[2];
        instance.RDY = d[3];
        instance.Refined = Variant(symbol, d[0], d[1], random);
      }
    }
    for (const std::uint32_t number :
         {kRefinementWidth, kRefinementHeight, kRefinementX, kRefinementY}) {
      referred.push_back(number);
      tables.push_back(Table(number, kRefinementDeltaTable));
    }
    referred.push_back(kRefinementSize);
    tables.push_back(Table(kRefinementSize, kRefinementSizeTable));
  }
  scene.Width = region.Width;
  scene.Height = region.Height;
  scene.Page = {JBIG2PageInformation(kPage, 64, 48)};
  scene.Page.insert(scene.Page.end(), tables.begin(), tables.end());
  scene.Page.push_back(JBIG2Segment(kText, 6, referred, region.SegmentData()));
  scene.Page.push_back(JBIG2Segment(kEndOfPage, 49, {}, ""));
  scene.Picture = region.Picture();
  return scene;
}

// A dictionary whose symbols refine those of another, its instance counts through a user table, and a text
// region over both dictionaries' symbols.
TScene RefinedDictionary() {
  TScene scene = DictionaryAndText(false);
  // The symbols of the first dictionary, made as DictionaryAndText made them.
  std::minstd_rand symbolRandom(3);
  const std::vector<TTestBitmap> inputs = DictionarySymbols(symbolRandom);
  std::minstd_rand random(11);
  std::vector<TTestRefinedSymbol> refined;
  const std::uint32_t references[] = {0, 5, 7, 21, 20};
  const std::int32_t offsets[][2] = {{0, 0}, {1, -1}, {-1, 0}, {0, 1}, {2, 0}};
  for (std::size_t i = 0; i < std::size(references); ++i) {
    TTestRefinedSymbol symbol;
    symbol.Reference = references[i];
    symbol.DX = offsets[i][0];
    symbol.DY = offsets[i][1];
    const TTestBitmap& reference =
        symbol.Reference < inputs.size() ? inputs[symbol.Reference] : refined[symbol.Reference - inputs.size()].Bitmap;
    // Heights of the classes 6, 8, 8, 8 and 21 rows.
    const std::int32_t heights[] = {6, 8, 8, 8, 21};
    symbol.Bitmap = Variant(reference, 1, heights[i] - test::TestHeight(reference), random);
    refined.push_back(symbol);
  }
  const TDictionaryTables tables;
  scene.Globals.push_back(Table(kAggregate, kAggregateTable));
  scene.Globals.push_back(
      JBIG2Segment(kRefinedDictionary, 0, {kDictionary, kHeight, kWidth, kAggregate},
                   test::HuffmanRefinementDictionary(kRefinedDictionaryFlags, tables.For(true), inputs, refined)));

  std::vector<TTestBitmap> symbols = inputs;
  for (const TTestRefinedSymbol& symbol : refined) symbols.push_back(symbol.Bitmap);
  const TTextTables textTables;
  const TTestTextRegion region =
      TextRegion(textTables, symbols, std::vector<int>(symbols.size(), 5), {21, 3, 22, 23, 24, 25, 9});
  scene.Page = {JBIG2PageInformation(kPage, 64, 48), Table(kFirstS, kFirstSTable), Table(kSpacing, kSpacingTable),
                Table(kStrip, kStripTable),
                JBIG2Segment(kText, 6, {kRefinedDictionary, kFirstS, kSpacing, kStrip}, region.SegmentData()),
                JBIG2Segment(kEndOfPage, 49, {}, "")};
  scene.Picture = region.Picture();
  return scene;
}

std::string Join(const std::vector<std::string>& segments) {
  std::string joined;
  for (const std::string& segment : segments) joined += segment;
  return joined;
}

// Each scene decodes to the picture it was coded from, in one stream and with its tables and dictionaries in
// the globals, and jbig2dec decodes the same where it can.
TEST(JBIG2CodeTables, UserTablesDecodeAsTheyWereCoded) {
  const struct {
    const char* Name;
    TScene Scene;
    bool AsJbig2dec;
  } cases[] = {
      {"dictionary and text", DictionaryAndText(false), true},
      // jbig2dec decodes the refinements of Huffman-coded segments with one arithmetic decoder started at the
      // segment's data, not with one started at each refinement's own data, so it draws them otherwise (nor
      // does it decode the bundled 042_14.jb2, a Huffman dictionary with refinement).
      {"text with refinement", DictionaryAndText(true), false},
      {"refined dictionary", RefinedDictionary(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBilevelPicture expected{c.Scene.Width, c.Scene.Height, c.Scene.Picture};
    ASSERT_GT(std::count(expected.Pixels.begin(), expected.Pixels.end(), 1), 100);
    std::vector<std::string> all = c.Scene.Globals;
    all.insert(all.end(), c.Scene.Page.begin(), c.Scene.Page.end());
    const std::string whole = Join(all);
    const std::string globals = Join(c.Scene.Globals);
    const std::string page = Join(c.Scene.Page);
    EXPECT_EQ(test::DecodeJBIG2Page(whole), expected);
    EXPECT_EQ(test::DecodeJBIG2Page(page, globals), expected);
    if (c.AsJbig2dec && test::HasJbig2dec()) {
      EXPECT_EQ(test::Jbig2decEmbeddedPage(whole), expected);
      EXPECT_EQ(test::Jbig2decEmbeddedPage(page, globals), expected);
    }
  }
}

// A region that selects a user-supplied table it does not refer to, or one whose table segment is damaged,
// fails with the decoding error; a damaged table that nothing uses is passed over.
TEST(JBIG2CodeTables, MissingOrDamagedTablesFailCleanly) {
  const TScene scene = DictionaryAndText(false);
  const std::string good = Join(scene.Globals) + Join(scene.Page);
  std::string missing = good;
  // The dictionary's referred-to segments: its first table (heights) dropped from the list of three.
  const std::string dictionaryHeader = JBIG2Segment(kDictionary, 0, {kHeight, kWidth, kBitmapSize}, "").substr(0, 9);
  const std::size_t at = missing.find(dictionaryHeader);
  ASSERT_NE(at, std::string::npos);
  missing.replace(at, 9, JBIG2Segment(kDictionary, 0, {kWidth, kBitmapSize}, "").substr(0, 8));
  EXPECT_THROW(test::DecodeJBIG2Page(missing), EJBIG2Error);

  TTestCodeTable damaged = kHeightTable;
  damaged.Low = 5;
  damaged.High = 5;
  std::string badTable = good;
  const std::string heightTable = Table(kHeight, kHeightTable);
  badTable.replace(badTable.find(heightTable), heightTable.size(), JBIG2Segment(kHeight, 53, {}, damaged.SegmentData()));
  EXPECT_THROW(test::DecodeJBIG2Page(badTable), EJBIG2Error);

  const std::string unused = JBIG2Segment(30, 53, {}, std::string("\xFF\xAC\x00\x00 junk", 9));
  EXPECT_EQ(test::DecodeJBIG2Page(unused + good), test::DecodeJBIG2Page(good));
}

}  // namespace
}  // namespace pvx
