// The encoding CMaps of Type 0 fonts as the loader reads them: predefined names read from their files,
// embedded streams based on other CMaps, vertical writing, and a CMap that cannot be found.
#include "engine/fonts/encoding_cmaps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/fonts/font_collection.h"
#include "tests/engine/fonts/font_objects_test_support.h"

namespace pvx {
namespace {

bool HavePopplerData() {
  return std::filesystem::exists("/usr/share/poppler/cMap/Adobe-Japan1/90ms-RKSJ-V") && !std::getenv("PVX_CMAP_PATH");
}

// Object 1 the Type 0 font with the encoding given, 2 its CID font of that ordering; loaded and current.
TPDFFontCollectionData& LoadType0(TPDFFontCollection& collection, test::TFontObjects& objects,
                                  const std::string& encoding, const std::string& ordering = "Identity") {
  objects.Add(1, "<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding " + encoding +
                     " /DescendantFonts [2 0 R] >>");
  objects.Add(2, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Test /CIDSystemInfo << /Registry (Adobe) "
                 "/Ordering (" + ordering + ") /Supplement 2 >> /W [ 843 [ 600 ] ] >>");
  collection.SelectFont(objects.Ref(1));
  return *collection.Current;
}

TEST(EncodingCMaps, NamedCMaps) {
  if (!HavePopplerData()) GTEST_SKIP() << "poppler-data is not the search path";
  struct TCase {
    const char* Name;
    bool Vertical;
    bool HasMap;
  };
  const TCase cases[] = {{"Identity-H", false, false}, {"Identity-V", true, false},  {"UniJIS-UTF16-V", true, true},
                         {"90ms-RKSJ-V", true, true},  {"GBK-EUC-H", false, true}, {"90msp-RKSJ-H", false, true}};
  for (const TCase& c : cases) {
    const TEncodingCMap cmap = NamedEncodingCMap(c.Name);
    EXPECT_EQ(cmap.Vertical, c.Vertical) << c.Name;
    EXPECT_EQ(cmap.Map != nullptr, c.HasMap) << c.Name;
    EXPECT_EQ(cmap.Error, "") << c.Name;
  }
  const TEncodingCMap missing = NamedEncodingCMap("No-Such-CMap-H");
  EXPECT_EQ(missing.Map, nullptr);
  EXPECT_NE(missing.Error.find("No-Such-CMap-H"), std::string::npos) << missing.Error;
}

TEST(EncodingCMaps, PredefinedCMapOfAFontWithoutToUnicode) {
  if (!HavePopplerData()) GTEST_SKIP() << "poppler-data is not the search path";
  test::TFontObjects objects;
  TPDFFontCollection collection;
  TPDFFontCollectionData& font = LoadType0(collection, objects, "/UniGB-UCS2-H", "GB1");
  EXPECT_FALSE(font.Vertical);
  EXPECT_EQ(font.LoadError, "");
  TParvixCodeList codes;
  collection.SplitCodes("\x4E\x2D\x65\x87", codes);
  EXPECT_EQ(codes, (TParvixCodeList{0x4E2D, 0x6587}));
  EXPECT_EQ(collection.CodeToCID(0x4E2D), 4559);
  // The text goes through the CID and the Adobe-GB1 Unicode map.
  EXPECT_EQ(collection.CodeToUnicode(0x4E2D), u"\u4E2D");
  EXPECT_EQ(collection.CodeToUnicode(0x6587), u"\u6587");
}

TEST(EncodingCMaps, MissingCMapIsAFontError) {
  test::TFontObjects objects;
  TPDFFontCollection collection;
  TPDFFontCollectionData& font = LoadType0(collection, objects, "/No-Such-CMap-H");
  EXPECT_NE(font.LoadError.find("No-Such-CMap-H"), std::string::npos) << font.LoadError;
  ASSERT_EQ(collection.LoadErrors.size(), 1u);
  EXPECT_EQ(collection.LoadErrors[0].rfind("font Test: CMap No-Such-CMap-H not found", 0), 0u) << collection.LoadErrors[0];
  // The font shows nothing.
  TParvixCodeList codes = {1};
  collection.SplitCodes("\x00\x01", codes);
  EXPECT_TRUE(codes.empty());
}

TEST(EncodingCMaps, EmbeddedStreams) {
  test::TFontObjects objects;
  // A base stream of two-byte codes and a stream using it that maps one code anew and writes vertically.
  objects.AddStream(3, "<< /Type /CMap >>",
                    "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                    "1 begincidrange <0100> <0103> 10 endcidrange endcmap");
  objects.AddStream(4, "<< /Type /CMap /UseCMap 3 0 R /WMode 1 >>",
                    "begincmap 1 begincidchar <0101> 843 endcidchar endcmap");
  TPDFFontCollection collection;
  TPDFFontCollectionData& font = LoadType0(collection, objects, "4 0 R");
  EXPECT_TRUE(font.Vertical);
  ASSERT_NE(font.EncodingCMap, nullptr);
  TParvixCodeList codes;
  collection.SplitCodes(std::string("\x01\x00\x01\x01\x01\x03", 6), codes);
  EXPECT_EQ(codes, (TParvixCodeList{0x100, 0x101, 0x103}));
  EXPECT_EQ(collection.CodeToCID(0x100), 10);
  EXPECT_EQ(collection.CodeToCID(0x101), 843);
  EXPECT_EQ(collection.CodeToCID(0x103), 13);

  // A base that cannot be found: the stream's own entries still count; with none, the font shows nothing.
  test::TFontObjects missingBase;
  missingBase.AddStream(3, "<< /UseCMap /No-Such-CMap-H >>",
                        "begincmap 1 begincodespacerange <00> <FF> endcodespacerange 1 begincidchar <41> 7 "
                        "endcidchar endcmap");
  missingBase.AddStream(4, "<< /UseCMap /No-Such-CMap-H >>", "begincmap endcmap");
  TPDFFontCollection ownEntries;
  EXPECT_EQ(LoadType0(ownEntries, missingBase, "3 0 R").LoadError, "");
  EXPECT_EQ(ownEntries.CodeToCID(0x41), 7);
  TPDFFontCollection noEntries;
  EXPECT_NE(LoadType0(noEntries, missingBase, "4 0 R").LoadError, "");

  // A stream without begincmap gives no map: codes stay their CIDs.
  test::TFontObjects bare;
  bare.AddStream(3, "<< >>", "1 begincodespacerange <00> <FF> endcodespacerange");
  TPDFFontCollection bareCollection;
  TPDFFontCollectionData& bareFont = LoadType0(bareCollection, bare, "3 0 R");
  EXPECT_EQ(bareFont.EncodingCMap, nullptr);
  EXPECT_FALSE(bareFont.Vertical);
  EXPECT_EQ(bareCollection.CodeToCID(0x41), 0x41);
}

}  // namespace
}  // namespace pvx
