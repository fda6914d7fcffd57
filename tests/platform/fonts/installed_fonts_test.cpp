#include "platform/fonts/installed_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "tests/support/test_support.h"

namespace pvx {
namespace {

std::uint32_t BigEndian(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i)
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

void PutBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

// The bytes of a table of a single font file, found through its table directory.
std::string TableOf(const std::string& font, std::uint32_t tag, std::size_t directory = 0) {
  const std::uint32_t count = BigEndian(font, directory + 4, 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t record = directory + 12 + 16 * i;
    if (BigEndian(font, record, 4) == tag)
      return font.substr(BigEndian(font, record + 8, 4), BigEndian(font, record + 12, 4));
  }
  return {};
}

// A font whose family names say "PvxTst" where they said "DejaVu", so that fontconfig can tell it apart.
std::string RenamedDejaVu(const std::string& file) {
  std::string font = test::ReadFileBytes(file);
  const std::uint32_t count = BigEndian(font, 4, 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * i;
    if (BigEndian(font, record, 4) != FontTableTag("name")) continue;
    const std::size_t start = BigEndian(font, record + 8, 4);
    const std::size_t end = start + BigEndian(font, record + 12, 4);
    for (const auto& [from, to] : {std::pair<std::string, std::string>("DejaVu", "PvxTst"),
                                   std::pair<std::string, std::string>(std::string("D\0e\0j\0a\0V\0u", 11),
                                                                       std::string("P\0v\0x\0T\0s\0t", 11))})
      for (std::size_t at = font.find(from, start); at != std::string::npos && at < end; at = font.find(from, at + 1))
        font.replace(at, to.size(), to);
  }
  return font;
}

// A collection of two fonts: each font's table directory is moved behind the collection header, and its table
// offsets, which count from the start of the file, move with it.
std::string Collection(const std::string& first, const std::string& second, std::uint32_t& secondOffset) {
  std::string file = "ttcf" + std::string("\0\1\0\0\0\0\0\2", 8) + std::string(8, '\0');
  std::uint32_t offsets[2];
  const std::string* fonts[2] = {&first, &second};
  for (int f = 0; f < 2; ++f) {
    file.resize((file.size() + 3) / 4 * 4, '\0');
    offsets[f] = static_cast<std::uint32_t>(file.size());
    std::string font = *fonts[f];
    for (std::uint32_t i = 0; i < BigEndian(font, 4, 2); ++i)
      PutBigEndian32(font, 12 + 16 * i + 8, BigEndian(font, 12 + 16 * i + 8, 4) + offsets[f]);
    file += font;
  }
  PutBigEndian32(file, 12, offsets[0]);
  PutBigEndian32(file, 16, offsets[1]);
  secondOffset = offsets[1];
  return file;
}

// Installs, for this test program only, a font collection of the family "PvxTst Sans" (regular and bold)
// beside the system's fonts.
class TFontsEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    Folder = std::make_unique<test::TTempDir>();
    Regular = RenamedDejaVu("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    Bold = RenamedDejaVu("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    File = Collection(Regular, Bold, BoldOffset);
    std::filesystem::create_directories(Folder->File("fonts"));
    test::WriteFileBytes(Folder->File("fonts/pvxtst.ttc"), File);
    test::WriteFileBytes(
        Folder->File("fonts.conf"),
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        "<fontconfig>\n<cachedir>" +
            Folder->File("cache") + "</cachedir>\n<dir>" + Folder->File("fonts") +
            "</dir>\n<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n</fontconfig>\n");
    setenv("FONTCONFIG_FILE", Folder->File("fonts.conf").c_str(), 1);
  }
  void TearDown() override { Folder.reset(); }

  std::unique_ptr<test::TTempDir> Folder;
  std::string Regular, Bold, File;
  std::uint32_t BoldOffset = 0;
};

TFontsEnvironment* const kEnvironment =
    static_cast<TFontsEnvironment*>(::testing::AddGlobalTestEnvironment(new TFontsEnvironment));

// The first family of each font fc-list prints for a pattern.
std::set<std::string> FcListFamilies(const std::string& pattern) {
  std::set<std::string> families;
  std::istringstream lines(test::RunCommand("fc-list " + test::ShellQuote(pattern) + " family").Output);
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty()) families.insert(line.substr(0, line.find(',')));
  return families;
}

TEST(EnumerateFontFaces, ListsEachFamilyOnce) {
  const std::vector<std::string> faces = EnumerateFontFaces(kDefaultCharset);
  const std::set<std::string> unique(faces.begin(), faces.end());
  EXPECT_EQ(unique.size(), faces.size());
  EXPECT_EQ(unique, FcListFamilies(":"));
  for (const char* face : {"Nimbus Sans", "DejaVu Sans", "Liberation Sans", "PvxTst Sans"})
    EXPECT_TRUE(unique.count(face)) << face;

  const std::vector<std::string> japanese = EnumerateFontFaces(kShiftJISCharset);
  EXPECT_EQ(std::set<std::string>(japanese.begin(), japanese.end()), FcListFamilies(":lang=ja"));
  EXPECT_TRUE(EnumerateFontFaces(0).empty());
  EXPECT_TRUE(EnumerateFontFaces(129).empty());
}

TEST(TInstalledFontFace, ReadsTheFontFileAndItsTables) {
  const TInstalledFontFace face("Liberation Sans", false, false);
  EXPECT_EQ(face.FaceName(), "Liberation Sans");
  const std::string path = test::RunCommand("fc-match -f '%{file}' 'Liberation Sans:style=Regular'").Output;
  const std::string file = test::ReadFileBytes(path);
  EXPECT_EQ(face.FontDataSize(kFontFileTable), static_cast<std::int64_t>(file.size()));
  EXPECT_EQ(face.GetFontData(kFontFileTable), file);
  EXPECT_EQ(face.FontDataSize(kFontCollectionTable), kFontDataError);
  EXPECT_EQ(face.GetFontData(kFontCollectionTable), std::nullopt);
  const std::optional<std::string> head = face.GetFontData(FontTableTag("head"));
  ASSERT_TRUE(head);
  EXPECT_EQ(*head, TableOf(file, FontTableTag("head")));
  EXPECT_EQ(BigEndian(*head, 12, 4), 0x5F0F3CF5u);  // the magic number
  EXPECT_EQ(face.FontDataSize(FontTableTag("cmap")),
            static_cast<std::int64_t>(TableOf(file, FontTableTag("cmap")).size()));
  EXPECT_EQ(face.FontDataSize(FontTableTag("ZZZZ")), kFontDataError);
  EXPECT_EQ(face.GetFontData(FontTableTag("ZZZZ")), std::nullopt);
}

TEST(TInstalledFontFace, ChoosesTheStyle) {
  for (int style = 0; style < 4; ++style) {
    const bool bold = style & 1, italic = style & 2;
    const TInstalledFontFace face("Liberation Serif", bold, italic);
    EXPECT_EQ(face.FaceName(), "Liberation Serif");
    const std::optional<std::string> head = face.GetFontData(FontTableTag("head"));
    ASSERT_TRUE(head);
    EXPECT_EQ(BigEndian(*head, 44, 2) & 3u, static_cast<std::uint32_t>(style)) << style;  // macStyle
  }
}

TEST(TInstalledFontFace, StandsInForFacesThatAreNotInstalled) {
  using namespace std::string_view_literals;
  struct TCase {
    const char* Requested;
    const char* Chosen;      // empty: any face
    std::string_view Start;  // of the font data
  };
  const TCase cases[] = {
      {"Arial", "Liberation Sans", "\0\1\0\0"sv},
      {"Times New Roman", "Liberation Serif", "\0\1\0\0"sv},
      {"Helvetica", "Nimbus Sans", "OTTO"sv},  // the OpenType face, not the Type 1 one of the same family
      {"Pvx No Such Face", "", ""sv},
      {"", "", ""sv},
  };
  for (const TCase& c : cases) {
    const TInstalledFontFace face(c.Requested, false, false);
    if (*c.Chosen) {
      EXPECT_EQ(face.FaceName(), c.Chosen) << c.Requested;
    }
    EXPECT_FALSE(face.FaceName().empty()) << c.Requested;
    const std::optional<std::string> data = face.GetFontData(kFontFileTable);
    ASSERT_TRUE(data) << c.Requested;
    EXPECT_EQ(std::string_view(*data).substr(0, c.Start.size()), c.Start) << c.Requested;
  }
}

TEST(TInstalledFontFace, ReadsAFaceOfACollection) {
  const TFontsEnvironment& installed = *kEnvironment;
  for (const bool bold : {false, true}) {
    const TInstalledFontFace face("PvxTst Sans", bold, false);
    EXPECT_EQ(face.FaceName(), "PvxTst Sans");
    // The collection is the whole file; the face's own file runs from its table directory to the end.
    EXPECT_EQ(face.FontDataSize(kFontCollectionTable), static_cast<std::int64_t>(installed.File.size()));
    EXPECT_EQ(face.GetFontData(kFontCollectionTable), installed.File);
    const std::size_t offset = bold ? installed.BoldOffset : BigEndian(installed.File, 12, 4);
    EXPECT_EQ(face.GetFontData(kFontFileTable), installed.File.substr(offset)) << bold;
    const std::string& single = bold ? installed.Bold : installed.Regular;
    EXPECT_EQ(face.GetFontData(FontTableTag("head")), TableOf(single, FontTableTag("head"))) << bold;
    EXPECT_EQ(face.GetFontData(FontTableTag("name")), TableOf(single, FontTableTag("name"))) << bold;
  }
}

}  // namespace
}  // namespace pvx
