/*
 * Checks the registry functions, which keep each program's values in an INI file of its own under
 * the configuration folder. Root and key path together form the section name, and the value name
 * is the key in it. The tests write through RegistryWriteString and compare the file's bytes, so
 * the layout on disk is pinned as well.
 */
#include "platform/os/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/os/ini_file.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

// The registry file goes under a fresh $XDG_CONFIG_HOME for each test.
class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    // When the variable was not set, fSaved stays empty, and TearDown then unsets it instead of
    // leaving an empty value behind.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) fSaved = old;
    ::setenv("XDG_CONFIG_HOME", fConfig.Path().c_str(), 1);
  }
  void TearDown() override {
    if (fSaved)
      ::setenv("XDG_CONFIG_HOME", fSaved->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  // googletest builds a new fixture for each test, so each starts with an empty folder, removed
  // after TearDown has put the variable back.
  test::TTempDir fConfig;
  std::optional<std::string> fSaved;
};

TEST_F(RegistryTest, ValuesLandInOneSectionPerRootAndKey) {
  const std::string fileName = RegistryFileName("Corvanta");
  EXPECT_EQ(fileName, fConfig.File("Corvanta/registry.ini"));
  // The folder for the program does not exist yet; the write makes it.
  ASSERT_TRUE(RegistryWriteString("Corvanta", TRegistryRoot::CurrentUser, "SOFTWARE\\Conduit\\AppPaths\\Play.exe",
                                  "Path", "/home/u/Music/"));
  // Backslashes at either end of the key path are dropped, so this form names the same key as one
  // without them.
  ASSERT_TRUE(RegistryWriteString("Corvanta", TRegistryRoot::LocalMachine, "\\SOFTWARE\\Conduit\\AppPaths\\Play.exe\\",
                                  "AppPath", "/opt/x/Play.exe"));
  // Key paths and value names are case-insensitive, as in the registry.
  ASSERT_TRUE(RegistryWriteString("Corvanta", TRegistryRoot::CurrentUser, "software\\conduit\\apppaths\\play.exe",
                                  "PATH", "/elsewhere/"));
  // The third write replaced the first one's line instead of adding a section: the header keeps
  // its first spelling, and the value name takes the latest.
  EXPECT_EQ(test::ReadFileBytes(fileName),
            "[HKEY_CURRENT_USER\\SOFTWARE\\Conduit\\AppPaths\\Play.exe]\n"
            "PATH=/elsewhere/\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Conduit\\AppPaths\\Play.exe]\n"
            "AppPath=/opt/x/Play.exe\n");
}

TEST_F(RegistryTest, WritesThatCannotBeKeptFail) {
  // The program's name becomes a folder name, so it can be neither empty nor hold a slash.
  EXPECT_FALSE(RegistryWriteString("", TRegistryRoot::CurrentUser, "K", "V", "x"));
  EXPECT_FALSE(RegistryWriteString("a/b", TRegistryRoot::CurrentUser, "K", "V", "x"));
  EXPECT_FALSE(RegistryWriteString("P", TRegistryRoot::CurrentUser, "K", "", "x"));
  // An INI value has to fit on one line.
  EXPECT_FALSE(RegistryWriteString("P", TRegistryRoot::CurrentUser, "K", "V", "two\nlines"));
  // The program's folder is taken by a file.
  test::WriteFileBytes(fConfig.File("Taken"), "");
  EXPECT_FALSE(RegistryWriteString("Taken", TRegistryRoot::CurrentUser, "K", "V", "x"));
}

}  // namespace
}  // namespace pvx
