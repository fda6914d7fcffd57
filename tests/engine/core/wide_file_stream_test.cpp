#include "engine/core/wide_file_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/os/file_names.h"

namespace pvx {
namespace {

// Each test works in a fresh folder of its own, removed afterwards.
class WideFiles : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = TempFolder() + "pvx-wide-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fFolder = pattern + "/";
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(fFolder, ignored);
  }
  std::string Path(const std::string& name) const { return fFolder + name; }
  std::u16string Wide(const std::string& name) const { return PathToWide(Path(name)); }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string fFolder;
};

TEST_F(WideFiles, CreatedStreamWritesReadsSeeksAndResizes) {
  {
    TParvixWideFileStream stream(Wide("new.bin"), kFileCreate);
    stream.WriteString("hello world");
    EXPECT_EQ(stream.Position(), 11);
    EXPECT_EQ(stream.Size(), 11);
    EXPECT_EQ(stream.Seek(-5, TSeekOrigin::End), 6);
    EXPECT_EQ(stream.ReadString(100), "world");
    EXPECT_EQ(stream.Seek(2, TSeekOrigin::Beginning), 2);
    EXPECT_EQ(stream.Seek(1, TSeekOrigin::Current), 3);
    EXPECT_EQ(stream.ReadString(2), "lo");
    EXPECT_EQ(stream.Seek(-1, TSeekOrigin::Beginning), -1);
    // Offsets past 4 GiB are plain 64-bit positions (the file stays sparse).
    EXPECT_EQ(stream.Seek(5'000'000'000LL, TSeekOrigin::Beginning), 5'000'000'000LL);
    stream.SetSize(20);
    EXPECT_EQ(stream.Position(), 20);
    EXPECT_EQ(stream.Size(), 20);
    stream.SetSize(5);
    EXPECT_EQ(stream.Position(), 5);
    EXPECT_THROW(stream.SetSize(-1), std::system_error);
  }
  EXPECT_EQ(ReadFile("new.bin"), "hello");
}

TEST_F(WideFiles, CreateModeReplacesAnExistingFile) {
  WriteFile("old.bin", "old contents");
  { TParvixWideFileStream stream(Wide("old.bin"), kFileCreate); }
  EXPECT_EQ(ReadFile("old.bin"), "");
}

TEST_F(WideFiles, OpenModesGiveTheirAccess) {
  const struct {
    std::uint32_t mode;
    bool canRead, canWrite;
  } cases[] = {{0x00, true, false}, {0x01, false, true}, {0x02, true, true}, {0x10, true, false},
               {0x20, true, false}, {0x40, true, false}, {0x42, true, true},  {0x4D, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    WriteFile("data.bin", "abc");
    auto stream = OpenWideFileStream(Wide("data.bin"), c.mode);
    char byte = 0;
    EXPECT_EQ(stream->Read(&byte, 1), c.canRead ? 1 : 0);
    stream->SetPosition(0);
    EXPECT_EQ(stream->Write("X", 1), c.canWrite ? 1 : 0);
    stream.reset();
    EXPECT_EQ(ReadFile("data.bin"), c.canWrite ? "Xbc" : "abc");
  }
}

TEST_F(WideFiles, FilesThatCannotBeOpenedRaiseTheCreationError) {
  WriteFile("data.bin", "abc");
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  const std::u16string loneSurrogate = Wide("bad") + u'\xD800' + u".bin";
  const std::u16string withNul = Wide("data.bin") + u'\0' + u"x";
  const struct {
    std::u16string name;
    std::uint32_t mode;
  } cases[] = {
      {Wide("data.bin"), 3},         {Wide("data.bin"), 0x13},     {Wide("data.bin"), 0x50},
      {Wide("data.bin"), 0xFFFE},    {Wide("data.bin"), 0x10000},  {Wide("missing.bin"), 0},
      {Wide("missing.bin"), 2},      {Wide("no/such/file.bin"), kFileCreate},
      {Wide("folder"), 0},           {Wide("folder"), kFileCreate}, {Wide("pipe"), 0},
      {loneSurrogate, kFileCreate},  {withNul, 0},                 {u"", kFileCreate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::string(c.name.begin(), c.name.end()));
    try {
      TParvixWideFileStream stream(c.name, c.mode);
      ADD_FAILURE() << "opened";
    } catch (const EFCreateError& error) {
      EXPECT_STREQ(error.what(), "Error");
    }
  }
  EXPECT_FALSE(WideFileExists(Wide("missing.bin")));
  EXPECT_EQ(ReadFile("data.bin"), "abc");
}

TEST_F(WideFiles, RightsGivenWithTheModeChangeNothing) {
  // Whatever the rights, the created file gets the same permissions as one made by the plain constructor.
  { TParvixWideFileStream plain(Wide("plain.bin"), kFileCreate); }
  struct stat plainInfo {};
  ASSERT_EQ(stat(Path("plain.bin").c_str(), &plainInfo), 0);
  for (const std::uint32_t rights : {0u, 0x0400u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(rights);
    {
      auto created = TParvixWideFileStream::CreateWithRights(Wide("made.bin"), kFileCreate, rights);
      created->WriteString("abc");
    }
    struct stat info {};
    ASSERT_EQ(stat(Path("made.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode, plainInfo.st_mode);
    auto opened = TParvixWideFileStream::CreateWithRights(Wide("made.bin"), 2, rights);
    EXPECT_EQ(opened->ReadString(10), "abc");
    opened->SetPosition(0);
    EXPECT_EQ(opened->Write("X", 1), 1);
    opened.reset();
    EXPECT_EQ(ReadFile("made.bin"), "Xbc");
    for (const std::uint32_t badMode : {3u, 0x50u}) {
      EXPECT_THROW(TParvixWideFileStream::CreateWithRights(Wide("made.bin"), badMode, rights), EFCreateError);
    }
    EXPECT_THROW(TParvixWideFileStream::CreateWithRights(Wide("missing.bin"), 0, rights), EFCreateError);
    EXPECT_TRUE(WideDeleteFile(Wide("made.bin")));
  }
}

TEST_F(WideFiles, NamesBecomeUTF8Paths) {
  const std::u16string name = Wide("") + u"gr\u00fc\u00dfe \U0001F600 back\\slash.pdf";
  { OpenWideFileStream(name, kFileCreate)->WriteString("x"); }
  EXPECT_EQ(ReadFile("gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x98\x80 back\\slash.pdf"), "x");
  EXPECT_TRUE(WideFileExists(name));
}

TEST_F(WideFiles, ExistenceAndDeletion) {
  WriteFile("file.txt", "x");
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
  const struct {
    std::u16string name;
    bool isFile, isFolder;
  } cases[] = {
      {Wide("file.txt"), true, false},  {Wide("folder"), false, true},     {Wide("folder/"), false, true},
      {Wide("missing"), false, false},  {Wide("file.txt/"), false, false}, {u"", false, false},
      {Wide("file.txt") + u'\xDC00', false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    EXPECT_EQ(WideFileExists(c.name), c.isFile);
    EXPECT_EQ(WideDirectoryExists(c.name), c.isFolder);
  }
  EXPECT_FALSE(WideDeleteFile(Wide("folder")));
  EXPECT_FALSE(WideDeleteFile(Wide("missing")));
  EXPECT_TRUE(WideDeleteFile(Wide("file.txt")));
  EXPECT_FALSE(WideFileExists(Wide("file.txt")));
}

TEST(WideFileNames, SplitAtTheLastSlash) {
  const struct {
    const char16_t* name;
    const char16_t* fileName;
    const char16_t* path;
    const char16_t* ext;
  } cases[] = {
      {u"/home/user/doc.pdf", u"doc.pdf", u"/home/user/", u".pdf"},
      {u"a.b.pdf", u"a.b.pdf", u"", u".pdf"},
      {u"/dir.x/file", u"file", u"/dir.x/", u""},
      {u"/dir/", u"", u"/dir/", u""},
      {u"C:\\dir.x\\file", u"C:\\dir.x\\file", u"", u".x\\file"},
      {u"/tmp/.hidden", u".hidden", u"/tmp/", u".hidden"},
      {u"name.", u"name.", u"", u"."},
      {u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    const std::u16string name = c.name;
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    EXPECT_EQ(WideExtractFileName(name), c.fileName);
    EXPECT_EQ(WideExtractFilePath(name), c.path);
    EXPECT_EQ(WideExtractFileExt(name), c.ext);
  }
}

TEST(StreamInsertBytes, InsertsAndKeepsThePositionOnItsData) {
  const struct {
    std::int64_t offset, position, expectedPosition;
    const char* expected;
  } cases[] = {
      {1, 0, 0, "aXYbc"}, {1, 1, 3, "aXYbc"}, {1, 3, 5, "aXYbc"},
      {0, 2, 4, "XYabc"}, {3, 1, 1, "abcXY"}, {3, 3, 5, "abcXY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.position));
    TMemoryStream stream("abc");
    stream.SetPosition(c.position);
    EXPECT_TRUE(StreamInsertBytes(stream, "XY", c.offset));
    EXPECT_EQ(stream.Data(), c.expected);
    EXPECT_EQ(stream.Position(), c.expectedPosition);
  }
}

TEST(StreamInsertBytes, RefusesOffsetsOutsideTheStreamAndIgnoresNoBytes) {
  for (std::int64_t offset : {-1LL, 4LL, 1LL << 40}) {
    TMemoryStream stream("abc");
    stream.SetPosition(2);
    EXPECT_FALSE(StreamInsertBytes(stream, "XY", offset)) << offset;
    EXPECT_EQ(stream.Data(), "abc");
    EXPECT_EQ(stream.Position(), 2);
  }
  TMemoryStream stream("abc");
  EXPECT_TRUE(StreamInsertBytes(stream, "", 7));
  EXPECT_EQ(stream.Data(), "abc");
}

std::string Pattern(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(seed)) % 251);
  return bytes;
}

TEST_F(WideFiles, InsertingMovesTailsLongerThanOnePiece) {
  const struct {
    std::size_t size, insertSize;
    std::int64_t offset;
  } cases[] = {{200000, 3, 10}, {200000, 100000, 5}, {65536, 65536, 0}, {131073, 1, 1}, {70000, 10, 70000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.insertSize) + " " + std::to_string(c.offset));
    const std::string original = Pattern(c.size, 1);
    const std::string bytes = Pattern(c.insertSize, 7);
    std::string expected = original;
    expected.insert(static_cast<std::size_t>(c.offset), bytes);

    TMemoryStream memory(original);
    EXPECT_TRUE(StreamInsertBytes(memory, bytes, c.offset));
    EXPECT_TRUE(memory.Data() == expected);

    WriteFile("insert.bin", original);
    {
      auto file = OpenWideFileStream(Wide("insert.bin"), 2);
      EXPECT_TRUE(StreamInsertBytes(*file, bytes, c.offset));
    }
    EXPECT_TRUE(ReadFile("insert.bin") == expected);
  }
}

}  // namespace
}  // namespace pvx
