/*
 * Checks where user folders, local times and scratch files come from, all of which depend on
 * environment variables. ScopedEnvironment changes those variables for one test and puts them back
 * when it ends, so that the tests do not affect one another. Time zone changes take effect in the
 * C library after tzset, which the tests call after each Set of TZ.
 */
#include "platform/os/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/os/local_time.h"
#include "platform/os/temp_file_stream.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

// Sets environment variables for the life of the object and puts the old values back.
class ScopedEnvironment {
public:
  // The old value is saved on each call, even for a name set before. A null value removes the
  // variable.
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    fSaved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnvironment() {
    // Going backwards matters when a name was set more than once: with TZ set to UTC0 and then
    // EST5, the last entry holds UTC0 and the first the original, which has to be restored last.
    for (auto it = fSaved.rbegin(); it != fSaved.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
    ::tzset();
  }

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;
};

TEST(UserFoldersTest, FoldersFollowTheXdgRules) {
  test::TTempDir home;
  std::filesystem::create_directory(home.File(".config"));
  // $HOME is expanded and the closing slash dropped for Music, while a relative path is ignored
  // and gives the home folder. The third name begins like the second, so matching by prefix would
  // answer /wrong.
  test::WriteFileBytes(home.File(".config/user-dirs.dirs"),
                       "XDG_MUSIC_DIR=\"$HOME/Tunes/\"\n"
                       "XDG_DOCUMENTS_DIR=\"relative/path\"\n"
                       "XDG_DOCUMENTS_DIR_EXTRA=\"/wrong\"\n");
  ScopedEnvironment environment;
  environment.Set("HOME", home.Path().c_str());
  environment.Set("XDG_CONFIG_HOME", "relative");  // not absolute: ignored
  EXPECT_EQ(UserFolder(TUserFolder::AppData), home.File(".config"));
  EXPECT_EQ(UserFolder(TUserFolder::Music), home.File("Tunes"));
  EXPECT_EQ(UserFolder(TUserFolder::Documents), home.Path());

  // An absolute path is taken, without its closing slash.
  environment.Set("XDG_CONFIG_HOME", "/etc/xdg-elsewhere/");
  EXPECT_EQ(UserFolder(TUserFolder::AppData), "/etc/xdg-elsewhere");
  // Without the file every user folder is the home folder.
  EXPECT_EQ(UserFolder(TUserFolder::Music), home.Path());
}

TEST(UserFoldersTest, ExecutableFolderEndsInASlash) {
  const std::string folder = ExecutableFolder();
  EXPECT_EQ(folder, std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/");
}

TEST(LocalTimeTest, DateTimeCountsDaysFrom1899InLocalTime) {
  ScopedEnvironment environment;
  struct Case {
    const char* zone;
    std::int64_t unixSeconds;
    double dateTime;
  };
  // Day 25569 is 1970-01-01 counted from 1899-12-30. A day and a half later is 25570.5, and EST5
  // lies five hours behind UTC. The last case is noon UTC in summer time, two hours ahead, hence
  // 14/24.
  const Case cases[] = {{"UTC0", 0, 25569.0},
                        {"UTC0", 86400 + 43200, 25570.5},
                        {"EST5", 0, 25569.0 - 5.0 / 24},
                        {"CET-1CEST,M3.5.0,M10.5.0/3", 1719835200, 45474.0 + 14.0 / 24}};  // 2024-07-01 12:00Z
  for (const Case& c : cases) {
    environment.Set("TZ", c.zone);
    ::tzset();
    // The tolerance is in days and comes to about a tenth of a millisecond.
    EXPECT_NEAR(LocalDateTimeOf(c.unixSeconds), c.dateTime, 1e-9) << c.zone;
  }
  environment.Set("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  ::tzset();
  const std::tm fields = LocalTimeOf(1719835200);
  EXPECT_EQ(fields.tm_hour, 14);
  EXPECT_EQ(fields.tm_mday, 1);
  // tm_mon counts from 0, so July is 6.
  EXPECT_EQ(fields.tm_mon, 6);
}

TEST(TempFileStreamTest, ScratchFileLeavesNoNameBehind) {
  test::TTempDir dir;
  // Declared after dir, so TMPDIR is put back before the folder is removed.
  ScopedEnvironment environment;
  environment.Set("TMPDIR", dir.Path().c_str());
  {
    TTempFileStream stream("ietemp");
    stream.WriteString("image data");
    // The folder is already empty while the stream is open and holds data, so nothing is left
    // behind even if the process dies.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    // Writing left the position at the end. The read asks for 100 bytes and gets the 10 that are
    // there.
    stream.SetPosition(0);
    EXPECT_EQ(stream.ReadString(100), "image data");
  }
  environment.Set("TMPDIR", dir.File("missing").c_str());
  EXPECT_THROW(TTempFileStream("ietemp"), std::system_error);
}

}  // namespace
}  // namespace pvx
