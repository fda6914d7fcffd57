// Test processes run side by side must not see one another's files: each has folders of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace pvx::test {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

TEST(PrivateTempFolder, EachProcessHasItsOwnFoldersRemovedAtItsEnd) {
  // Run again below as a child, the test only says which temporary folder it was given.
  if (!Env("PVX_SAY_TEMP_FOLDER").empty()) {
    std::printf("temp folder: %s\n", Env("TMPDIR").c_str());
    return;
  }
  const std::filesystem::path mine = Env("TMPDIR");
  const std::filesystem::path root = mine.parent_path();
  EXPECT_EQ(mine.filename(), "tmp");
  EXPECT_EQ(root.filename().string().rfind("pvx-tests-", 0), 0u) << root;
  EXPECT_EQ(std::filesystem::temp_directory_path(), mine);
  EXPECT_EQ(Env("HOME"), (root / "home").string());
  EXPECT_EQ(Env("XDG_CONFIG_HOME"), (root / "home/.config").string());
  EXPECT_TRUE(std::filesystem::is_directory(Env("XDG_CONFIG_HOME")));
  // Programs running as other users (a print server's backends) reach it, as they reach the system's.
  const auto others = std::filesystem::perms::others_all;
  EXPECT_EQ(std::filesystem::status(mine).permissions() & others, others);

  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const TCommandResult child = RunCommand("PVX_SAY_TEMP_FOLDER=1 " + ShellQuote(self) +
                                          " --gtest_filter=PrivateTempFolder.EachProcessHasItsOwnFoldersRemovedAtItsEnd");
  ASSERT_EQ(child.Status, 0) << child.Output;
  const std::string marker = "temp folder: ";
  const size_t at = child.Output.find(marker);
  ASSERT_NE(at, std::string::npos) << child.Output;
  const std::string theirs = child.Output.substr(at + marker.size(), child.Output.find('\n', at) - at - marker.size());
  EXPECT_NE(theirs, mine.string());
  EXPECT_EQ(theirs.rfind((mine / "pvx-tests-").string(), 0), 0u) << theirs;
  EXPECT_FALSE(std::filesystem::exists(theirs)) << "the child's folder outlived it";
}

}  // namespace
}  // namespace pvx::test
