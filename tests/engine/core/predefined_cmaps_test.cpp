// The predefined CMaps against the poppler-data files they are made from.
#include "engine/core/predefined_cmaps.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "engine/core/program_resources.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

struct TCodeKey {
  std::int32_t Width;
  std::uint32_t Code;
  auto operator<=>(const TCodeKey&) const = default;
};

// Every code of a poppler-data CMap file with its CID, from its cidrange and cidchar lines.
std::map<TCodeKey, std::uint16_t> ReadPopplerCMap(const std::string& name) {
  std::map<TCodeKey, std::uint16_t> codes;
  std::istringstream lines(test::ReadFileBytes("/usr/share/poppler/cMap/Adobe-Japan1/" + name));
  const std::regex range(R"(^<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>\s+(\d+)\s*$)");
  const std::regex single(R"(^<([0-9a-fA-F]+)>\s+(\d+)\s*$)");
  std::string line;
  std::string block;
  while (std::getline(lines, line)) {
    if (line.find("begincidrange") != std::string::npos || line.find("begincidchar") != std::string::npos) {
      block = line;
      continue;
    }
    if (line.rfind("end", 0) == 0) block.clear();
    if (block.empty()) continue;  // codespace and notdef ranges give no CIDs
    std::smatch match;
    if (std::regex_match(line, match, range)) {
      const std::uint32_t low = std::stoul(match[1].str(), nullptr, 16);
      const std::uint32_t high = std::stoul(match[2].str(), nullptr, 16);
      for (std::uint32_t code = low; code <= high; ++code)
        codes[{static_cast<std::int32_t>(match[1].length() / 2), code}] =
            static_cast<std::uint16_t>(std::stoul(match[3].str()) + code - low);
    } else if (std::regex_match(line, match, single)) {
      codes[{static_cast<std::int32_t>(match[1].length() / 2),
             static_cast<std::uint32_t>(std::stoul(match[1].str(), nullptr, 16))}] =
          static_cast<std::uint16_t>(std::stoul(match[2].str()));
    } else {
      ADD_FAILURE() << name << ": unread line " << line;
    }
  }
  return codes;
}

TEST(PredefinedCMaps, CodeToCIDEqualsPopplerData) {
  const std::pair<std::int32_t, const char*> kMaps[] = {{kResource90mspRKSJH, "90msp-RKSJ-H"},
                                                        {kResource90msRKSJH, "90ms-RKSJ-H"}};
  for (const auto& [resource, name] : kMaps) {
    const std::map<TCodeKey, std::uint16_t> expected = ReadPopplerCMap(name);
    const TParvixCMap& map = PredefinedCMap(resource);
    std::int64_t count = 0;
    for (std::int32_t i = 0; i < map.SectionCount(); ++i) count += map.Section(i).Count();
    EXPECT_EQ(count, static_cast<std::int64_t>(expected.size())) << name;
    EXPECT_GT(expected.size(), 7000u);
    for (const auto& [key, cid] : expected) {
      EXPECT_EQ(map.LookupCID(key.Width, key.Code), cid) << name << " " << std::hex << key.Code;
      EXPECT_EQ(map.LookupCID(0, key.Code), cid) << name << " " << std::hex << key.Code;
    }
    EXPECT_EQ(&map, &PredefinedCMap(resource));
    EXPECT_EQ(PredefinedCMapResource(name), resource);
  }
  EXPECT_EQ(PredefinedCMapResource("Identity-H"), 0);
}

TEST(PredefinedCMaps, CIDToUnicodeEqualsPopplerData) {
  std::istringstream lines(test::ReadFileBytes("/usr/share/poppler/cidToUnicode/Adobe-Japan1"));
  const TParvixCMap& map = PredefinedCMap(kResourceJapan1ToUnicode);
  std::string line;
  std::uint32_t cid = 0;
  for (; std::getline(lines, line); ++cid) {
    const std::uint32_t unicode = std::stoul(line, nullptr, 16);
    std::u16string expected;
    if (cid == 0) {
      expected = u"\uFFFD";  // the missing glyph
    } else if (unicode > 0xFFFF) {
      expected = {static_cast<char16_t>(0xD800 + ((unicode - 0x10000) >> 10)),
                  static_cast<char16_t>(0xDC00 + ((unicode - 0x10000) & 0x3FF))};
    } else if (unicode != 0) {
      expected = std::u16string(1, static_cast<char16_t>(unicode));
    }
    EXPECT_EQ(map.LookupText(2, cid), expected) << cid;
  }
  EXPECT_GT(cid, 23000u);
  EXPECT_EQ(map.LookupText(2, cid), u"");
}

TEST(PredefinedCMaps, CodeToUnicode) {
  struct TCase {
    const char* CMap;
    const char* Ordering;
    std::uint32_t Code;
    std::u16string Text;
  };
  const TCase cases[] = {
      {"Identity-H", "Adobe-Japan1-6", 1, u"\u00A0"},  // poppler-data maps CID 1 to the no-break space
      {"Identity-V", "Adobe-Japan1-6", 34, u"A"},
      {"UniJIS-UCS2-H", "Adobe-Japan1-", 0, u"\uFFFD"},
      {"Identity-H", "Adobe-Identity-0", 0x4E00, u"\u4E00"},
      {"Identity-H", "Adobe-GB1-5", 34, u""},
      {"Identity-H", "Adobe-Japan1", 34, u""},  // the ordering must go on after its name
      {"90ms-RKSJ-H", "Adobe-Japan1-2", 0x41, u"A"},
      {"90ms-RKSJ-H", "Adobe-Japan1-2", 0x82A0, u"\u3042"},
      {"90msp-RKSJ-H", "Adobe-Japan1-2", 0x8140, u"\u2003"},
      {"90ms-RKSJ-H", "Adobe-Identity-0", 0x41, u"A"},
      {"90ms-RKSJ-H", "Adobe-Japan1-2", 0x01, u"\uFFFD"},  // no CID: CID 0
      {"UniGB-UCS2-H", "Adobe-Japan1-2", 0x41, u""},
      {"", "Adobe-Identity-0", 0x41, u""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(PredefinedCodeToUnicode(c.CMap, c.Ordering, c.Code), c.Text)
        << c.CMap << " " << c.Ordering << " " << c.Code;
}

TEST(PredefinedCMaps, SplitCodes) {
  struct TCase {
    const char* CMap;
    std::string Data;
    TParvixCodeList Codes;
  };
  const TCase cases[] = {
      {"90ms-RKSJ-H", "\x41\x82\xA0", {0x41, 0x82A0}},
      {"90msp-RKSJ-H", "\x82\xA0\xB1\x41", {0x82A0, 0xB1, 0x41}},
      {"90ms-RKSJ-H", "", {}},
      // Two bytes that form no code are dropped; one-byte codes after them are still read.
      {"90ms-RKSJ-H", "\x85\x40\x41\x42", {0x41, 0x42}},
      {"90ms-RKSJ-H", "\x01\x41\x42", {0x42}},
      {"90ms-RKSJ-H", "\x41\x82", {0x41}},  // a lead byte at the end
      {"Identity-H", std::string("\x4E\x00\x00\x41\x07", 5), {0x4E00, 0x0041}},
      {"Identity-V", "\x07", {}},
      {"UniJIS-UCS2-H", "\x30\x42", {0x3042}},
  };
  for (const TCase& c : cases) {
    TParvixCodeList codes = {0xDEAD};
    EXPECT_TRUE(PredefinedSplitCodes(c.CMap, c.Data, codes)) << c.CMap;
    EXPECT_EQ(codes, c.Codes) << c.CMap << " " << c.Data;
  }
  TParvixCodeList kept = {7};
  EXPECT_FALSE(PredefinedSplitCodes("UniGB-UCS2-H", "\x41\x42", kept));
  EXPECT_EQ(kept, TParvixCodeList{7});
}

TEST(PredefinedCMaps, UnknownResourcesGiveEmptyMaps) {
  EXPECT_TRUE(ProgramResource(1).empty());
  EXPECT_EQ(LoadPredefinedCMap(1)->SectionCount(), 0);
  EXPECT_EQ(LoadPredefinedCMap(kResourceGlyphList)->LookupCID(0, 0x41), 0);  // not in the CMap layout
}

}  // namespace
}  // namespace pvx
