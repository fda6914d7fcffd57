#include "engine/core/cmap_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace pvx {
namespace {

// Points the CMap search path at a folder of the test's own for the life of the guard. The maps loaded stay in
// the process-wide cache, so every test file here has a name of its own.
class TCMapFolder {
public:
  TCMapFolder() {
    if (const char* saved = std::getenv("PVX_CMAP_PATH")) fSaved = saved;
    fHadValue = std::getenv("PVX_CMAP_PATH") != nullptr;
    ::setenv("PVX_CMAP_PATH", ("/nonexistent:" + fFolder.Path()).c_str(), 1);
  }
  ~TCMapFolder() {
    if (fHadValue)
      ::setenv("PVX_CMAP_PATH", fSaved.c_str(), 1);
    else
      ::unsetenv("PVX_CMAP_PATH");
  }
  TCMapFolder(const TCMapFolder&) = delete;
  TCMapFolder& operator=(const TCMapFolder&) = delete;

  // A CMap file in a collection folder below the search folder, or in the search folder itself.
  void Add(const std::string& name, const std::string& body, const std::string& collection = "Test-Collection") {
    const std::filesystem::path folder = collection.empty() ? std::filesystem::path(fFolder.Path())
                                                            : std::filesystem::path(fFolder.Path()) / collection;
    std::filesystem::create_directories(folder);
    test::WriteFileBytes((folder / name).string(), "%!PS-Adobe-3.0 Resource-CMap\n/CIDInit /ProcSet findresource "
                                                   "begin 12 dict begin begincmap\n" +
                                                       body + "\nendcmap\nend end\n");
  }

private:
  test::TTempDir fFolder;
  std::string fSaved;
  bool fHadValue = false;
};

TEST(CMapFiles, UseCMapAcrossFilesOnTheSearchPath) {
  TCMapFolder folder;
  folder.Add("PvxTest-H", "2 begincodespacerange <00> <80> <8140> <FEFE> endcodespacerange\n"
                          "1 begincidrange <20> <7e> 1 endcidrange\n1 begincidrange <8140> <8142> 633 endcidrange");
  folder.Add("PvxTest-V", "/PvxTest-H usecmap /WMode 1 def\n1 begincidchar <8141> 7887 endcidchar", "");
  const auto vertical = LoadCMapFile("PvxTest-V");
  ASSERT_NE(vertical, nullptr);
  EXPECT_EQ(vertical->WMode(), 1);
  EXPECT_EQ(vertical->LookupCID(2, 0x8141), 7887);  // its own entry
  EXPECT_EQ(vertical->LookupCID(2, 0x8142), 635);   // from the file it uses
  EXPECT_EQ(vertical->LookupCID(1, 0x41), 34);
  // The codespace comes from the base file too.
  TParvixCodeList codes;
  vertical->SplitCodes("A\x81\x41", codes);
  EXPECT_EQ(codes, (TParvixCodeList{0x41, 0x8141}));
  // Read once, then kept.
  EXPECT_EQ(LoadCMapFile("PvxTest-V"), vertical);
  EXPECT_EQ(LoadCMapFile("PvxTest-H")->WMode(), 0);
}

TEST(CMapFiles, MissingFilesAndCircles) {
  TCMapFolder folder;
  folder.Add("PvxTest-Self", "/PvxTest-Self usecmap 1 begincidchar <01> 5 endcidchar");
  folder.Add("PvxTest-A", "/PvxTest-B usecmap 1 begincidchar <01> 6 endcidchar");
  folder.Add("PvxTest-B", "/PvxTest-A usecmap 1 begincidchar <02> 7 endcidchar");
  EXPECT_EQ(LoadCMapFile("PvxTest-Missing"), nullptr);
  EXPECT_EQ(FindCMapFile("PvxTest-Missing"), "");
  // A name not found is not remembered: the file is found once it is there.
  EXPECT_EQ(LoadCMapFile("PvxTest-Later"), nullptr);
  folder.Add("PvxTest-Later", "1 begincidchar <01> 9 endcidchar");
  const auto later = LoadCMapFile("PvxTest-Later");
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->LookupCID(1, 1), 9);
  for (const char* unsafe : {"", ".", "..", "../PvxTest-A", "Test-Collection/PvxTest-A"})
    EXPECT_EQ(FindCMapFile(unsafe), "") << unsafe;
  // A file naming itself, or two naming each other, load with what they hold themselves.
  const auto self = LoadCMapFile("PvxTest-Self");
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->LookupCID(1, 1), 5);
  const auto a = LoadCMapFile("PvxTest-A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->LookupCID(1, 1), 6);
  EXPECT_EQ(a->LookupCID(1, 2), 7);
}

bool HavePopplerData() { return std::filesystem::exists("/usr/share/poppler/cMap/Adobe-Japan1/90ms-RKSJ-V"); }

// Codes and CIDs read by hand from the files of poppler-data.
TEST(CMapFiles, PredefinedCMapsOfPopplerData) {
  if (!HavePopplerData() || std::getenv("PVX_CMAP_PATH")) GTEST_SKIP() << "poppler-data is not the search path";
  struct TCase {
    const char* Name;
    std::string Shown;
    TParvixCodeList Codes;
    std::vector<int> CIDs;
    int WMode;
  };
  const TCase cases[] = {
      {"UniJIS-UTF16-H", std::string("\x30\x42\x00\x41", 4), {0x3042, 0x41}, {843, 34}, 0},
      // Codes of three and four bytes: UTF-8, a surrogate pair of UTF-16, UTF-32.
      {"UniJIS-UTF8-H", "\xE3\x81\x82" "A\xE6\x97\xA5", {0xE38182, 0x41, 0xE697A5}, {843, 34, 3284}, 0},
      {"UniJIS-UTF16-H", "\xD8\x40\xDC\x0B", {0xD840DC0B}, {13839}, 0},
      {"UniJIS-UTF32-H", std::string("\x00\x00\x30\x42\x00\x02\x00\x0B", 8), {0x3042, 0x2000B}, {843, 13839}, 0},
      {"GBK-EUC-H", "A\xB0\xA1\x81\x40", {0x41, 0xB0A1, 0x8140}, {846, 940, 10072}, 0},
      {"KSCms-UHC-H", "A\xB0\xA1\x81\x41", {0x41, 0xB0A1, 0x8141}, {34, 1086, 9333}, 0},
      {"UniGB-UCS2-H", "\x4E\x2D\x65\x87", {0x4E2D, 0x6587}, {4559, 3795}, 0},
      // The vertical forms of its own, the rest from 90ms-RKSJ-H in another file.
      {"90ms-RKSJ-V", "\x81\x41\x82\xA0" "A", {0x8141, 0x82A0, 0x41}, {7887, 843, 264}, 1},
  };
  for (const TCase& c : cases) {
    const auto map = LoadCMapFile(c.Name);
    ASSERT_NE(map, nullptr) << c.Name;
    TParvixCodeList codes;
    map->SplitCodes(c.Shown, codes);
    EXPECT_EQ(codes, c.Codes) << c.Name;
    for (std::size_t i = 0; i < c.Codes.size() && i < c.CIDs.size(); ++i)
      EXPECT_EQ(map->LookupCID(0, c.Codes[i]), c.CIDs[i]) << c.Name << " " << c.Codes[i];
    EXPECT_EQ(map->WMode(), c.WMode) << c.Name;
  }
}

TEST(CMapFiles, CollectionCIDToUnicode) {
  if (!HavePopplerData() || std::getenv("PVX_CMAP_PATH")) GTEST_SKIP() << "poppler-data is not the search path";
  EXPECT_EQ(CollectionCIDToUnicode("Adobe-Japan1-6", 843), u"\u3042");  // the built-in table
  EXPECT_EQ(CollectionCIDToUnicode("Adobe-GB1-5", 4559), u"\u4E2D");
  EXPECT_EQ(CollectionCIDToUnicode("Adobe-GB1-0", 940), u"\u554A");
  EXPECT_EQ(CollectionCIDToUnicode("Adobe-Korea1-2", 1086), u"\uAC00");
  EXPECT_EQ(CollectionCIDToUnicode("Adobe-Identity-0", 5), u"");
  EXPECT_EQ(CollectionCIDToUnicode("Nothing", 5), u"");
}

}  // namespace
}  // namespace pvx
