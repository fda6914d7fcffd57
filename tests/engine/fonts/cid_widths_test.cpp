#include "engine/fonts/cid_widths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/flate.h"
#include "engine/core/pdf_structure.h"

namespace pvx {
namespace {

using TWidthEntries = std::vector<std::pair<std::string, std::int32_t>>;

TWidthEntries Entries(const TParvixStringList& widths) {
  TWidthEntries entries;
  for (std::int32_t i = 0; i < widths.Count(); ++i) entries.emplace_back(widths.Get(i), CIDWidthAt(widths, i));
  return entries;
}

TEST(ParseCIDWidths, WidthArrays) {
  struct TCase {
    const char* W;
    TWidthEntries Expected;
  };
  const TCase cases[] = {
      {"[ 10 12 300 ]", {{"Default", 1000}, {"CID:10", 300}, {"CID:11", 300}, {"CID:12", 300}}},
      {"[ 5 [ 400 /x 500 ] ]", {{"Default", 1000}, {"CID:5", 400}, {"CID:7", 500}}},
      {"[ 1 [ 500 600 ] 20 20 250.5 ]", {{"Default", 1000}, {"CID:1", 500}, {"CID:2", 600}, {"CID:20", 250}}},
      {"[ 10 /x ]", {{"Default", 1000}}},
      {"[ 3 2 100 4 [ 7 ] ]", {{"Default", 1000}, {"CID:4", 7}}},  // a backwards range lists nothing
      {"[ 10 12 ]", {{"Default", 1000}}},                          // a range without its width
      {"[ /x 1 [ 5 ] ]", {{"Default", 1000}}},
      {"[ 1 [ 5 ] 2 ]", {{"Default", 1000}, {"CID:1", 5}}},
      {"[ 1 2 0 R ]", {{"Default", 1000}, {"CID:1", 700}, {"CID:2", 800}}},  // a reference to an array
      // CIDs outside 0..65535 are not walked, however far a range claims to reach.
      {"[ -2 1 9 65534 99999999999 8 ]",
       {{"Default", 1000}, {"CID:0", 9}, {"CID:1", 9}, {"CID:65534", 8}, {"CID:65535", 8}}},
      {"[ -1 [ 1 2 ] 99999999999 [ 3 ] ]", {{"Default", 1000}, {"CID:0", 2}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.W);
    TPDFStructure structure;
    TPDFArray* referenced = pdf_cast<TPDFArray>(structure.ParseObject("[ 700 800 ]"));
    const TPDFObjectLookupEvent lookup = [&](TPDFIndRef*) -> TPDFObject* { return referenced; };
    const TPDFArray* array = pdf_cast<TPDFArray>(structure.ParseObject(c.W));
    ASSERT_TRUE(array);
    EXPECT_EQ(Entries(*ParseCIDWidths(*array, 1000, lookup)), c.Expected);
  }
}

TEST(ParseCIDWidths, FirstEntryOfACIDIsTheOneFound) {
  TPDFStructure structure;
  const auto widths = ParseCIDWidths(*pdf_cast<TPDFArray>(structure.ParseObject("[ 1 [ 100 ] 1 1 200 ]")), 0, {});
  EXPECT_EQ(CIDWidthAt(*widths, widths->IndexOf("cid:1")), 100);
  EXPECT_EQ(CIDWidthAt(*widths, widths->IndexOf("CID:9")), 0);
}

// The table answers every CID as a look-up in the list does: the first entry of the CID, else the first
// "Default", as in the list the loader makes, where the real default stands in front of a packed table's.
TEST(CIDWidthTable, AnswersAsTheListsLookUp) {
  TPDFStructure structure;
  auto widths = std::make_unique<TParvixStringList>();
  AddCIDWidth(*widths, kDefaultWidthEntry, 500);
  widths->AddStrings(*ParseCIDWidths(*pdf_cast<TPDFArray>(structure.ParseObject("[ 1 [ 100 ] 1 2 200 65535 [ 7 ] ]")),
                                     0, {}));
  const std::vector<std::int32_t> table = CIDWidthTable(*widths);
  ASSERT_EQ(table.size(), 65536u);
  for (const std::int32_t cid : {0, 1, 2, 3, 65535})
    EXPECT_EQ(table[static_cast<std::size_t>(cid)], CIDWidthAt(*widths, std::max(widths->IndexOf("CID:" + std::to_string(cid)),
                                                                                 widths->IndexOf("Default"))))
        << cid;
  EXPECT_EQ(table[1], 100);
  EXPECT_EQ(table[2], 200);
  EXPECT_EQ(table[3], 500);
  EXPECT_EQ(table[65535], 7);
  // Without a default entry, 0.
  EXPECT_EQ(CIDWidthTable(TParvixStringList())[5], 0);
}

TEST(UnpackCIDWidths, BlocksOfAPackedTable) {
  std::string table(2 * 513 + 100, '\0');  // two whole blocks and a partial one, which is ignored
  table[0] = 0x01;
  table[1 + 2 * 3] = 0x01;  // CID 0x103: 0x01F4
  table[2 + 2 * 3] = static_cast<char>(0xF4);
  table[513] = 0x00;
  table[513 + 2 + 2 * 255] = 0x0A;  // CID 0xFF: 10
  table[2 * 513] = 0x02;
  table[2 * 513 + 2] = 0x01;
  EXPECT_EQ(Entries(*UnpackCIDWidths(FlateCompressText(table))),
            (TWidthEntries{{"Default", 0}, {"CID:259", 500}, {"CID:255", 10}}));
  EXPECT_EQ(Entries(*UnpackCIDWidths("not deflated")), (TWidthEntries{{"Default", 0}}));
}

}  // namespace
}  // namespace pvx
