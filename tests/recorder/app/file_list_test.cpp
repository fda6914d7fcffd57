#include "recorder/app/file_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace pvx::recorder {
namespace {

using Names = std::vector<std::string>;

TEST(FileList, ReadsOnePathALine) {
  const struct {
    std::string bytes;
    Names names;
  } cases[] = {
      {"/a/one.wav\r\n/b/two.mp3\r\n", {"/a/one.wav", "/b/two.mp3"}},
      {"/a/one.wav\n/b/two.mp3", {"/a/one.wav", "/b/two.mp3"}},  // hand-edited: line feeds, no last break
      {"", {}},
      {"\r\n\r\n", {"", ""}},
      {"/a/x\r\r\n", {"/a/x\r"}},  // only the carriage return before the line feed ends the line
      {std::string("/a/\0x.ogg\r\n\xff\xfe", 13), {std::string("/a/\0x.ogg", 9), "\xff\xfe"}},
  };
  const test::TTempDir dir;
  for (const auto& c : cases) {
    test::WriteFileBytes(dir.File("list.dat"), c.bytes);
    EXPECT_EQ(ReadFileList(dir.File("list.dat")), c.names) << c.bytes;
  }
  EXPECT_EQ(ReadFileList(dir.File("missing.dat")), Names{});
}

TEST(FileList, WritesTheWholeListOrKeepsThePreviousOne) {
  const test::TTempDir dir;
  const std::string list = dir.File("list.dat");
  ASSERT_TRUE(WriteFileList(list, {"/a/one.wav", "/b/two.mp3"}));
  EXPECT_EQ(test::ReadFileBytes(list), "/a/one.wav\r\n/b/two.mp3\r\n");
  EXPECT_EQ(ReadFileList(list), (Names{"/a/one.wav", "/b/two.mp3"}));
  ASSERT_TRUE(WriteFileList(list, {}));
  EXPECT_EQ(test::ReadFileBytes(list), "");
  EXPECT_FALSE(std::filesystem::exists(list + ".new"));

  // The new list cannot be written next to the old one: the old one stays as it was.
  ASSERT_TRUE(WriteFileList(list, {"/a/kept.wav"}));
  std::filesystem::create_directory(list + ".new");
  test::WriteFileBytes(list + ".new/blocker", "x");
  EXPECT_FALSE(WriteFileList(list, {"/a/lost.wav"}));
  EXPECT_EQ(test::ReadFileBytes(list), "/a/kept.wav\r\n");
  EXPECT_FALSE(WriteFileList(dir.File("no-folder/list.dat"), {"/a/one.wav"}));
}

}  // namespace
}  // namespace pvx::recorder
