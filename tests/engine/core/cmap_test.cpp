#include "engine/core/cmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/cmap_parser.h"

namespace pvx {
namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> bytes) { return bytes; }

std::unique_ptr<TParvixCMap> ParseCMap(const std::string& program) {
  TPVXBuffer buffer;
  buffer.SetString(program);
  return TParvixCMapParser().Parse(buffer);
}

// A CMap program with one block.
std::string Program(const std::string& block) {
  return "/CIDInit /ProcSet findresource begin\nbegincmap\n" + block + "\nendcmap\n";
}

TEST(TParvixCMap, SectionsAndLookups) {
  TParvixCMap map;
  EXPECT_TRUE(map.AddMapping(2, 0x0030, Bytes({0x00, 0x41})));
  EXPECT_TRUE(map.AddMapping(2, 0x0010, Bytes({0x00, 0x42})));
  EXPECT_TRUE(map.AddMapping(2, 0x0030, Bytes({0x00, 0x43})));  // an equal key comes after the first
  EXPECT_TRUE(map.AddMapping(1, 0x30, Bytes({0x07})));
  EXPECT_TRUE(map.AddMapping(2, 0x0040, Bytes({0x00, 0x66, 0x00, 0x69, 0x01})));  // "fi" and an odd byte
  EXPECT_TRUE(map.AddMapping(4, 0x12345678, Bytes({0x01, 0x02, 0x03})));
  EXPECT_FALSE(map.AddMapping(0, 1, Bytes({1})));
  EXPECT_FALSE(map.AddMapping(5, 1, Bytes({1})));
  EXPECT_FALSE(map.AddMapping(2, 1, {}));
  EXPECT_FALSE(map.AddMapping(2, 1, std::vector<std::uint8_t>(kMaxCMapValueSize + 1, 1)));
  ASSERT_EQ(map.SectionCount(), 4);
  EXPECT_EQ(map.EntryCount(), 6);
  const TParvixCMapSection& first = map.Section(0);
  EXPECT_EQ(first.KeyWidth(), 2);
  EXPECT_EQ(first.ValueSize(), 2);
  ASSERT_EQ(first.Count(), 3);
  EXPECT_EQ(first.Key(0), 0x10u);
  EXPECT_EQ(first.Key(1), 0x30u);
  EXPECT_EQ(first.Value(1)[1], 0x41);
  EXPECT_EQ(first.Value(2)[1], 0x43);

  EXPECT_EQ(map.LookupText(2, 0x30), u"A");
  EXPECT_EQ(map.LookupText(2, 0x10), u"B");
  EXPECT_EQ(map.LookupText(1, 0x30), u"\u0007");
  EXPECT_EQ(map.LookupText(2, 0x40), u"fi\u0100");
  EXPECT_EQ(map.LookupText(3, 0x30), u"");
  EXPECT_EQ(map.LookupText(2, 0x31), u"");
  EXPECT_EQ(map.LookupCID(2, 0x30), 0x41);
  EXPECT_EQ(map.LookupCID(1, 0x30), 7);
  EXPECT_EQ(map.LookupCID(0, 0x30), 0x41);  // any width: the first section holding it
  EXPECT_EQ(map.LookupCID(2, 0x40), 0);     // a value of another size
  EXPECT_EQ(map.LookupCID(4, 0x12345678), 0);
  EXPECT_TRUE(map.HasCode(4, 0x12345678));
  EXPECT_FALSE(map.HasCode(0, 0x30));
  EXPECT_FALSE(map.HasCode(1, 0x10));

  map.AddCodeSpaceRange(0, 0xFF, 1);
  map.Clear();
  EXPECT_EQ(map.SectionCount(), 0);
  EXPECT_TRUE(map.CodeSpaceRanges().empty());
  EXPECT_EQ(map.LookupText(2, 0x30), u"");
}

TEST(TParvixCMap, KeepsAtMostTheEntryLimit) {
  TParvixCMap map;
  const std::uint8_t value[1] = {1};
  std::int64_t added = 0;
  while (map.AddMapping(2, static_cast<std::uint32_t>(added % 0x10000), value)) ++added;
  EXPECT_EQ(added, kMaxCMapEntries);
  EXPECT_EQ(map.LookupCID(2, 0xFFFF), 1);
}

std::string Le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

TEST(TParvixCMap, LoadFromStream) {
  // Two sections: 1-byte keys 0x20, 0x21 -> 2-byte values; 4-byte keys (deltas of 4 bytes) with 1-byte values.
  std::string data = Le32(2) + Le32(1) + Le32(2) + Le32(2) + "\x20\x01" + std::string("\x00\x05\x00\x06", 4) + Le32(3) +
                     Le32(1) + Le32(2) + Le32(0x10000) + Le32(2) + "\x09\x0A";
  TParvixCMap map;
  map.AddMapping(2, 1, Bytes({1}));
  TByteViewStream stream(data);
  map.LoadFromStream(stream);
  ASSERT_EQ(map.SectionCount(), 2);
  EXPECT_EQ(map.LookupCID(1, 0x20), 5);
  EXPECT_EQ(map.LookupCID(1, 0x21), 6);
  EXPECT_EQ(map.LookupCID(3, 0x10002), 10);
  EXPECT_FALSE(map.HasCode(2, 1));  // the old content is gone

  // Out-of-bounds or cut-short sections end the reading; what came before stays.
  const std::string cases[] = {
      Le32(2) + Le32(1) + Le32(1) + Le32(1) + "\x20\x07" + Le32(5) + Le32(1) + Le32(1),   // key width 5
      Le32(2) + Le32(1) + Le32(1) + Le32(1) + "\x20\x07" + Le32(1) + Le32(65) + Le32(1),  // value size 65
      Le32(2) + Le32(1) + Le32(1) + Le32(1) + "\x20\x07" + Le32(1) + Le32(1) + Le32(65536),
      Le32(2) + Le32(1) + Le32(1) + Le32(1) + "\x20\x07" + Le32(1) + Le32(1) + Le32(1000) + "\x01\x02",
      Le32(0xFFFFFFFF) + Le32(1) + Le32(1) + Le32(1) + "\x20\x07",
  };
  for (const std::string& bytes : cases) {
    TByteViewStream cut(bytes);
    map.LoadFromStream(cut);
    EXPECT_EQ(map.SectionCount(), 1);
    EXPECT_EQ(map.LookupCID(1, 0x20), 7);
  }
  TByteViewStream empty("");
  map.LoadFromStream(empty);
  EXPECT_EQ(map.SectionCount(), 0);
}

TEST(TParvixCMapParser, ReadsTheBlocks) {
  const auto map =
      ParseCMap(Program("2 begincodespacerange\n<00> <7F>\n<8140> <FCFC>\nendcodespacerange\n"
                        "3 beginbfchar\n<01> <0041>\n<02><00660069>\n<8140> <D835DC00>\nendbfchar\n"
                        "1 beginbfrange\n<0041> <0043> <0061>\nendbfrange\n"
                        "2 begincidchar\n<03> 500\n<8141> 70000\nendcidchar\n"
                        "1 begincidrange\n<8150> <8152> 633\nendcidrange\n"));
  ASSERT_EQ(map->CodeSpaceRanges().size(), 2u);
  EXPECT_EQ(map->CodeSpaceRanges()[1].Low, 0x8140u);
  EXPECT_EQ(map->CodeSpaceRanges()[1].High, 0xFCFCu);
  EXPECT_EQ(map->CodeSpaceRanges()[1].Bytes, 2);
  EXPECT_EQ(map->CodeSpaceRanges()[0].Bytes, 1);
  EXPECT_EQ(map->LookupText(1, 0x01), u"A");
  EXPECT_EQ(map->LookupText(1, 0x02), u"fi");  // hexadecimal strings need no white space between them
  EXPECT_EQ(map->LookupText(2, 0x8140), u"\xD835\xDC00");
  EXPECT_EQ(map->LookupText(2, 0x41), u"a");
  EXPECT_EQ(map->LookupText(2, 0x42), u"b");
  EXPECT_EQ(map->LookupText(2, 0x43), u"c");
  EXPECT_EQ(map->LookupCID(1, 0x03), 500);
  EXPECT_EQ(map->LookupCID(2, 0x8141), 0);  // beyond 16 bits: kept as four bytes, no CID
  EXPECT_TRUE(map->HasCode(2, 0x8141));
  EXPECT_EQ(map->LookupCID(2, 0x8150), 633);
  EXPECT_EQ(map->LookupCID(2, 0x8152), 635);
}

TEST(TParvixCMapParser, CountsUpDestinationsAsIntegers) {
  // A destination counts on across its last byte instead of sticking at 0xFF.
  auto map = ParseCMap(Program("1 begincidrange\n<00FE> <0101> 255\nendcidrange\n"));
  EXPECT_EQ(map->LookupCID(2, 0xFE), 255);
  EXPECT_EQ(map->LookupCID(2, 0xFF), 256);
  EXPECT_EQ(map->LookupCID(2, 0x100), 257);
  EXPECT_EQ(map->LookupCID(2, 0x101), 258);
  map = ParseCMap(Program("1 beginbfrange\n<10> <12> <00FF>\nendbfrange\n"));
  EXPECT_EQ(map->LookupText(1, 0x10), u"\u00FF");
  EXPECT_EQ(map->LookupText(1, 0x11), u"\u0100");
  EXPECT_EQ(map->LookupText(1, 0x12), u"\u0101");
  // A range stops where its destination would overflow.
  map = ParseCMap(Program("1 beginbfrange\n<10> <12> <FFFF>\nendbfrange\n"));
  EXPECT_EQ(map->LookupText(1, 0x10), u"\uFFFF");
  EXPECT_FALSE(map->HasCode(1, 0x11));
  // The first unit of a two-unit text stays; the last counts up.
  map = ParseCMap(Program("1 beginbfrange\n<20> <21> <00660069>\nendbfrange\n"));
  EXPECT_EQ(map->LookupText(1, 0x21), u"fj");
}

TEST(TParvixCMapParser, ArrayDestinationsKeepTheCodeWidth) {
  const auto map =
      ParseCMap(Program("3 beginbfrange\n<20> <22> [<0041> <0042> <0043>]\n<0100> <0101> [<0061> <0062> <0063>]\n"
                        "<30> <30> <0031>\nendbfrange\n"));
  EXPECT_EQ(map->LookupText(1, 0x20), u"A");
  EXPECT_EQ(map->LookupText(1, 0x21), u"B");
  EXPECT_EQ(map->LookupText(1, 0x22), u"C");
  EXPECT_FALSE(map->HasCode(2, 0x20));
  EXPECT_EQ(map->LookupText(2, 0x100), u"a");
  EXPECT_EQ(map->LookupText(2, 0x101), u"b");
  EXPECT_FALSE(map->HasCode(2, 0x102));       // an item beyond the range is skipped
  EXPECT_EQ(map->LookupText(1, 0x30), u"1");  // the block goes on after the array
}

TEST(TParvixCMapParser, EntryCountsAndStates) {
  struct TCase {
    const char* Program;
    std::vector<std::uint32_t> Present;
    std::vector<std::uint32_t> Absent;
  };
  const TCase cases[] = {
      // The count limits the entries read.
      {"begincmap 2 beginbfchar <01> <0041> <02> <0042> <03> <0043> endbfchar endcmap", {1, 2}, {3}},
      // No count before the keyword: none.
      {"begincmap beginbfchar <01> <0041> endbfchar endcmap", {}, {1}},
      {"begincmap -3 beginbfchar <01> <0041> endbfchar endcmap", {}, {1}},
      // Blocks count only after begincmap.
      {"1 beginbfchar <01> <0041> endbfchar begincmap endcmap", {}, {1}},
      // The end keyword closes the block even when entries are missing; the next block opens.
      {"begincmap 5 beginbfchar <01> <0041> endbfchar 1 beginbfchar <02> <0042> endbfchar", {1, 2}, {}},
      // Nothing after endcmap counts.
      {"begincmap 1 beginbfchar <01> <0041> endbfchar endcmap 1 beginbfchar <02> <0042> endbfchar", {1}, {2}},
      // A cidrange with an array destination ends its block's entries.
      {"begincmap 2 begincidrange <01> <02> [1 2] <03> <03> 5 endcidrange 1 begincidchar <04> 9 endcidchar",
       {4},
       {1, 2, 3}},
      // Comments, dictionaries and names between entries.
      {"%!PS\nbegincmap /CIDSystemInfo << /Registry (Adobe) >> def % note\n1 beginbfchar <01> <0041> endbfchar",
       {1},
       {}},
      // Comments inside a block or between a count and its keyword are no tokens.
      {"begincmap 2 % two\n beginbfchar <01> % one\n <0041> <02> <0042> endbfchar", {1, 2}, {}},
      // Entries whose texts do not parse are skipped, and count.
      {"begincmap 4 beginbfchar <0G> <0041> <01> /A <0102> <0041> <02> <0042> endbfchar", {2}, {1}},
      // Unequal code widths in a range.
      {"begincmap 2 beginbfrange <01> <0002> <0041> <03> <04> <0041> endbfrange", {3, 4}, {1, 2}},
  };
  for (const TCase& c : cases) {
    const auto map = ParseCMap(c.Program);
    for (std::uint32_t code : c.Present) EXPECT_TRUE(map->HasCode(1, code)) << c.Program << " " << code;
    for (std::uint32_t code : c.Absent) EXPECT_FALSE(map->HasCode(1, code)) << c.Program << " " << code;
  }
}

TEST(TParvixCMapParser, UsesAPredefinedCMap) {
  const auto map = ParseCMap(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /90ms-RKSJ-H usecmap\n"
      "1 begincidchar <41> 7 endcidchar endcmap");
  EXPECT_EQ(map->LookupCID(1, 0x41), 7);      // its own entry overrides the base
  EXPECT_EQ(map->LookupCID(1, 0x42), 265);    // from 90ms-RKSJ-H
  EXPECT_EQ(map->LookupCID(2, 0x8140), 633);  // from 90ms-RKSJ-H
  EXPECT_FALSE(ParseCMap("begincmap /Unknown-H usecmap endcmap")->HasCode(1, 0x42));
}

TEST(TParvixCMapParser, HostilePrograms) {
  struct TCase {
    const char* Name;
    std::string Program;
    std::int64_t MaxEntries;
  };
  std::string manyRanges = "begincmap 100000 begincidrange\n";
  for (int i = 0; i < 20000; ++i) manyRanges += "<00000000> <FFFFFFFF> 0\n";
  std::string descending = "begincmap 100000 beginbfchar\n";
  for (int code = 0xFFFF; code >= 0; --code) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "<%04X> <%04X>\n", code, code);
    descending += entry;
  }
  const TCase cases[] = {
      {"a range past 0xFFFF in width", Program("1 beginbfrange <FFFF> <10000> <0041> endbfrange"), 0},
      {"a million-code range", Program("1 begincidrange <00000000> <000F423F> 0 endcidrange"), 1000000},
      {"a million-code range that overflows its destination",
       Program("1 beginbfrange <000000> <0F423F> <0000> endbfrange"), 65536},
      {"an inverted range", Program("1 beginbfrange <0050> <0040> <0041> endbfrange"), 0},
      {"ranges over every four-byte code, the first filling the map", manyRanges, kMaxCMapEntries},
      {"entries in descending order", descending, 65536},
      {"a count beyond 64 bits", Program("99999999999999999999999 beginbfchar <01> <0041> endbfchar"), 0},
      {"an array without end", Program("1 beginbfrange <00> <FF> [ <0041> <0042>"), 2},
      {"an array over every code", Program("1 beginbfrange <00000000> <FFFFFFFF> [ <41> <42> ] endbfrange"), 2},
      {"a code of five bytes", Program("1 beginbfchar <0102030405> <0041> endbfchar"), 0},
      {"a destination longer than a value", Program("1 beginbfchar <01> <" + std::string(130, '4') + "> endbfchar"), 0},
      {"a destination beyond 32 bits", Program("1 begincidchar <01> 4294967296 endcidchar"), 0},
      {"a negative destination", Program("1 begincidchar <01> -1 endcidchar"), 0},
      {"a cut hexadecimal string", "begincmap 1 beginbfchar <01> <00", 0},
      {"a cut dictionary", "begincmap << /A 1 1 beginbfchar <01> <0041>", 0},
      {"a comment to the end", "begincmap 1 beginbfchar <01> <0041> % no line end", 1},
      {"a last token without end", "begincmap 1 begincidchar <01> 5", 0},
      {"only white space", std::string("\0 \t\r\n\f", 6), 0},
      {"nothing", "", 0},
      {"bytes of every value", std::string("begincmap 1 beginbfchar <01> <\xFF\x00\x80> ", 35), 1},
      {"nested brackets", Program("1 beginbfrange <01> <03> [[<41>] ] ] <42> endbfrange"), 3},
  };
  for (const TCase& c : cases) {
    const auto map = ParseCMap(c.Program);
    EXPECT_LE(map->EntryCount(), c.MaxEntries) << c.Name;
    EXPECT_LE(map->EntryCount(), kMaxCMapEntries) << c.Name;
  }
}

TEST(TParvixCMapParser, ReadsFromTheBufferPosition) {
  TPVXBuffer buffer;
  buffer.SetString("1 beginbfchar <01> <0041> endbfchar begincmap 1 beginbfchar <02> <0042> endbfchar");
  buffer.SetPosition(36);
  TParvixCMapParser parser;
  auto map = parser.Parse(buffer);
  EXPECT_TRUE(map->HasCode(1, 2));
  EXPECT_FALSE(map->HasCode(1, 1));
  // The same parser reads again from a clean state.
  buffer.SetPosition(0);
  map = parser.Parse(buffer);
  EXPECT_FALSE(map->HasCode(1, 1));
  EXPECT_TRUE(map->HasCode(1, 2));
}

TEST(TParvixCMap, SplitCodesByTheCodespace) {
  struct TCase {
    const char* Codespace;
    std::string Shown;
    TParvixCodeList Codes;
    // The byte count of each code.
    std::vector<std::int32_t> Widths;
  };
  const TCase cases[] = {
      // Shift-JIS-like: one byte up to 0x80, two bytes from 0x8140.
      {"2 begincodespacerange <00> <80> <8140> <FEFE> endcodespacerange", "A\x81\x40" "B\xFE\xFE",
       {0x41, 0x8140, 0x42, 0xFEFE}, {1, 2, 1, 2}},
      // A two-byte range holds a code byte for byte: 0x8130 lies numerically inside but its second byte not.
      {"1 begincodespacerange <8140> <FEFE> endcodespacerange", "\x81\x30\x81\x40", {0x8130, 0x8140}, {2, 2}},
      // A byte no range holds gives a code of the shortest width and the string goes on.
      {"2 begincodespacerange <00> <7F> <8140> <FEFE> endcodespacerange", "\xFF" "A\x81", {0xFF, 0x41, 0x81},
       {1, 1, 1}},
      // A last byte short of a code of the range still gives a code.
      {"1 begincodespacerange <0000> <FFFF> endcodespacerange", std::string("\x30\x42\x00", 3), {0x3042, 0x00},
       {2, 1}},
      // One byte 20 and two bytes 00 20 are codes of one value and two widths.
      {"2 begincodespacerange <20> <20> <0000> <19FF> endcodespacerange", std::string("\x20\x00\x20", 3),
       {0x20, 0x20}, {1, 2}},
      // Without codespace ranges: pairs, an odd last byte dropped.
      {"", "\x01\x02\x03", {0x0102}, {2}},
  };
  for (const TCase& c : cases) {
    const auto map = ParseCMap(Program(c.Codespace));
    TParvixCodeList codes = {7};
    map->SplitCodes(c.Shown, codes);
    EXPECT_EQ(codes, c.Codes) << c.Codespace;
    std::vector<std::int32_t> widths = {7};
    map->SplitCodes(c.Shown, codes, &widths);
    EXPECT_EQ(codes, c.Codes) << c.Codespace;
    EXPECT_EQ(widths, c.Widths) << c.Codespace;
  }
}

TEST(TParvixCMapParser, WritingMode) {
  EXPECT_EQ(ParseCMap(Program("/WMode 1 def"))->WMode(), 1);
  EXPECT_EQ(ParseCMap(Program("/WMode 0 def"))->WMode(), 0);
  EXPECT_EQ(ParseCMap(Program("/WMode /x def"))->WMode(), 0);
  EXPECT_EQ(ParseCMap(Program(""))->WMode(), 0);
}

}  // namespace
}  // namespace pvx
