/*
 * Finds the program's folder through /proc, and the user's folders from the environment, the
 * password database and user-dirs.dirs. UserFolder asks ConfigHome or UserDir, which both fall
 * back on HomeFolder; a folder that cannot be found is an empty string. Nothing is cached, so a
 * change shows on the next call.
 */
#include "platform/os/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace pvx {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  // Unset and empty variables look the same to the callers.
  return value ? value : "";
}

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  const passwd* entry = getpwuid(getuid());
  // The entry lives in storage that a later lookup may overwrite, so the path is copied out at
  // once.
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

// Stops at one character so that "/" survives; "/data//" becomes "/data".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// $XDG_CONFIG_HOME when it is an absolute path (relative values are to be ignored), else ~/.config.
std::string ConfigHome() {
  const std::string config = Environment("XDG_CONFIG_HOME");
  if (!config.empty() && config.front() == '/') return config;
  const std::string home = HomeFolder();
  return home.empty() ? "" : home + "/.config";
}

// The value of a user-dirs.dirs line: a double-quoted "$HOME/..." or absolute path. Empty for anything else.
std::string UserDirValue(std::string_view value, const std::string& home) {
  // A lone quote is both first and last character, hence the length test.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return "";
  value = value.substr(1, value.size() - 2);
  if (value.starts_with("$HOME")) {
    const std::string_view rest = value.substr(5);
    // Refuses longer names such as "$HOMEPAGE". With home "/data", "$HOME/Music" gives
    // "/data/Music" and "$HOME" alone gives "/data".
    if (!rest.empty() && rest.front() != '/') return "";
    return home + std::string(rest);
  }
  return value.starts_with('/') ? std::string(value) : "";
}

std::string UserDir(std::string_view key) {
  const std::string home = HomeFolder();
  if (home.empty()) return "";
  const std::string config = ConfigHome();
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(file, line)) {
    const std::string_view text(line);
    // The "=" must follow the key directly, so comments, indented lines and longer keys are passed
    // over.
    if (!text.starts_with(key) || text.size() <= key.size() || text[key.size()] != '=') continue;
    const std::string value = UserDirValue(text.substr(key.size() + 1), home);
    // An unusable value does not end the search; the first usable one wins.
    if (!value.empty()) return value;
  }
  // A file that cannot be opened also ends here, as its first getline fails.
  return home;
}

}  // namespace

std::string ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || executable.empty()) return "";
  std::string folder = executable.parent_path().string();
  // The parent of a program in the root is "/", which must not get a second slash.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string UserFolder(TUserFolder folder) {
  switch (folder) {
    case TUserFolder::AppData: return WithoutTrailingSlash(ConfigHome());
    case TUserFolder::Documents: return WithoutTrailingSlash(UserDir("XDG_DOCUMENTS_DIR"));
    case TUserFolder::Music: return WithoutTrailingSlash(UserDir("XDG_MUSIC_DIR"));
  }
  return "";
}

}  // namespace pvx
