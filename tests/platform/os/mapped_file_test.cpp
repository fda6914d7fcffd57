/*
 * Checks which paths TMappedFile::Open accepts and how long the mapped bytes stay valid. Open
 * answers with a null pointer for a missing file or a folder, and Bytes must keep showing the file
 * that was opened, whatever later happens to its name.
 */
#include "platform/os/mapped_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/test_support.h"

namespace pvx {
namespace {

TEST(MappedFileTest, MapsRegularFilesOnly) {
  const test::TTempDir temp;
  test::WriteFileBytes(temp.File("empty"), "");
  const struct {
    const char* Name;
    std::string Path;
    bool Opens;
  } cases[] = {
      {"missing file", temp.File("missing"), false},
      {"folder", temp.Path(), false},
      {"empty file", temp.File("empty"), true},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.Name);
    const std::unique_ptr<TMappedFile> file = TMappedFile::Open(item.Path);
    // An empty file opens, though mmap itself refuses a length of zero, so a caller can tell it
    // from a failure by the pointer.
    ASSERT_EQ(file != nullptr, item.Opens);
    if (file) {
      EXPECT_TRUE(file->Bytes().empty());
    }
  }
}

TEST(MappedFileTest, BytesSurviveDroppedPagesAndTheFileBeingReplaced) {
  const test::TTempDir temp;
  std::string bytes;
  // With pages of 4096 bytes this fills 73 pages and part of another. The pattern repeats every 23
  // bytes, which does not divide the page size, so a misplaced page would show.
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>('a' + i % 23);
  const std::string path = temp.File("data");
  test::WriteFileBytes(path, bytes);
  const std::unique_ptr<TMappedFile> file = TMappedFile::Open(path);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->Bytes(), bytes);
  file->DropResidentPages();
  EXPECT_EQ(file->Bytes(), bytes);
  // A file written anew under the same name (as a save does) is another file: the mapping keeps the old one.
  test::WriteFileBytes(temp.File("next"), "other");
  ASSERT_EQ(std::rename(temp.File("next").c_str(), path.c_str()), 0);
  file->DropResidentPages();
  EXPECT_EQ(file->Bytes(), bytes);
}

}  // namespace
}  // namespace pvx
