// Every test process works in a folder of its own, made fresh when it starts and removed when it ends, so that
// tests run side by side (ctest -j) never see one another's files: the temporary folder (TMPDIR, which
// std::filesystem and Qt's QDir::tempPath() follow) and the home and settings folders point into it. Programs the
// tests start inherit the same folders.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

class TPrivateTempFolder {
public:
  TPrivateTempFolder() : fOwner(getpid()) {
    const std::string home = EnvOr("HOME", "/tmp");
    std::string pattern = EnvOr("TMPDIR", "/tmp") + "/pvx-tests-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("cannot make the test process's own temporary folder");
      std::abort();
    }
    fRoot = pattern;
    // Caches only speed things up and are safe to share; keeping the user's avoids rebuilding them per process.
    setenv("XDG_CACHE_HOME", EnvOr("XDG_CACHE_HOME", home + "/.cache").c_str(), 1);
    for (const char* sub : {"/tmp", "/home/.config", "/home/.local/share"})
      std::filesystem::create_directories(fRoot + sub);
    // Like the system's: programs running as other users (the print server's backends) reach what tests
    // make in it.
    namespace fs = std::filesystem;
    fs::permissions(fRoot, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(fRoot + "/tmp", fs::perms::all | fs::perms::sticky_bit);
    setenv("TMPDIR", (fRoot + "/tmp").c_str(), 1);
    setenv("HOME", (fRoot + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (fRoot + "/home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (fRoot + "/home/.local/share").c_str(), 1);
  }

  ~TPrivateTempFolder() {
    // A forked child that exits normally runs this too; only the process that made the folder removes it.
    if (getpid() != fOwner) return;
    std::error_code ignored;
    std::filesystem::remove_all(fRoot, ignored);
  }

  TPrivateTempFolder(const TPrivateTempFolder&) = delete;
  TPrivateTempFolder& operator=(const TPrivateTempFolder&) = delete;

private:
  pid_t fOwner;
  std::string fRoot;
};

// Made before any other static object of the program, so that none of them sees the shared folders.
__attribute__((init_priority(101))) TPrivateTempFolder gPrivateTempFolder;

}  // namespace
