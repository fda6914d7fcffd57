#include "recorder/app/file_item.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/audio/audio_information_server.h"
#include "tests/support/test_support.h"

namespace pvx::recorder {
namespace {

TEST(FileItem, SizeTextInMebibytes) {
  const struct {
    std::int64_t size;
    const char* text;
  } cases[] = {{3690000, "3.52 MB"}, {1048576, "1 MB"}, {0, "0 MB"}, {5242880 + 524288, "5.5 MB"}};
  for (const auto& c : cases) EXPECT_EQ(FileSizeText(c.size), c.text) << c.size;
}

TEST(FileItem, DateTextAsDayMonthYearAndTime) {
  // 2026-12-10 16:05:48 as days since 1899-12-30.
  const TDateTime moment = 46366 + (16 * 3600 + 5 * 60 + 48) / 86400.0;
  EXPECT_EQ(FileDateText(moment), "10-12-2026,16:05:48");
  EXPECT_EQ(FileDateText(2), "01-01-1900,00:00:00");
}

// A row is made only for a file that is there; its columns come from the file itself.
TEST(FileItem, MadeForFilesThatExist) {
  const test::TTempDir dir;
  const std::string tone = dir.File("tone.wav");
  const auto made = test::RunCommand("sox -n -r 8000 -c 1 -b 16 " + test::ShellQuote(tone) + " synth 2.5 sine 440 2>&1");
  ASSERT_EQ(made.Status, 0) << made.Output;
  test::WriteFileBytes(dir.File("notes.wav"), "not a sound");
  TAudioInformation2 information;

  const auto item = MakeFileItem(tone, information);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->FileName, tone);
  EXPECT_EQ(item->Duration, "0:00:02");
  EXPECT_EQ(item->Size, 44 + 8000 * 2 * 5 / 2);
  EXPECT_GT(item->FileDate, 46000);

  const auto undecodable = MakeFileItem(dir.File("notes.wav"), information);
  ASSERT_NE(undecodable, nullptr) << "a file that is not sound is still listed";
  EXPECT_EQ(undecodable->Duration, "0:00:00");
  EXPECT_EQ(undecodable->Size, 11);

  for (const std::string& name : {dir.File("gone.wav"), dir.Path(), std::string(), std::string("\xff\xfe/x.mp3")})
    EXPECT_EQ(MakeFileItem(name, information), nullptr) << name;
}

// One file is one row however it is named; rows are told apart by what each file was when its row was
// made, so that comparing two rows does not go back to the disk for both.
TEST(FileItem, SameFileByTheIdentityTakenWhenMade) {
  const test::TTempDir dir;
  for (const char* name : {"take.wav", "other.wav", "gone.wav"}) test::WriteFileBytes(dir.File(name), name);
  std::filesystem::create_directory(dir.File("sub"));
  std::filesystem::create_hard_link(dir.File("take.wav"), dir.File("linked.wav"));
  std::filesystem::create_symlink(dir.File("take.wav"), dir.File("pointer.wav"));
  TAudioInformation2 information;
  const auto make = [&](const std::string& name) {
    auto item = MakeFileItem(name, information);
    EXPECT_NE(item, nullptr) << name;
    return item ? *item : TFileItem{};
  };
  const TFileItem take = make(dir.File("take.wav"));
  const struct {
    std::string Name;
    bool Same;
  } cases[] = {{dir.File("take.wav"), true},        {dir.Path() + "/./sub/../take.wav", true},
               {dir.File("linked.wav"), true},      {dir.File("pointer.wav"), true},
               {dir.File("other.wav"), false}};
  for (const auto& c : cases) {
    const TFileItem item = make(c.Name);
    EXPECT_EQ(SameFile(take, item), c.Same) << c.Name;
    EXPECT_EQ(SameFile(item, take), c.Same) << c.Name;
  }

  // The other file's name now leads to the take, but its row was made for the file it was then.
  const TFileItem other = make(dir.File("other.wav"));
  std::filesystem::remove(dir.File("other.wav"));
  std::filesystem::create_symlink(dir.File("take.wav"), dir.File("other.wav"));
  EXPECT_FALSE(SameFile(take, other));

  // A take written anew under its name is a new inode at the same path: still the one row.
  test::WriteFileBytes(dir.File("new take.wav"), "again");
  std::filesystem::rename(dir.File("new take.wav"), dir.File("take.wav"));
  EXPECT_TRUE(SameFile(take, make(dir.Path() + "//take.wav")));

  // A row whose file was deleted is not taken for a file that got its inode since.
  TFileItem gone = make(dir.File("gone.wav"));
  std::filesystem::remove(dir.File("gone.wav"));
  const TFileItem linked = make(dir.File("linked.wav"));
  gone.Identity.Device = linked.Identity.Device;
  gone.Identity.Inode = linked.Identity.Inode;
  EXPECT_FALSE(SameFile(gone, linked));
}

}  // namespace
}  // namespace pvx::recorder
