/*
 * Stores registry values as entries of a per-program INI file. RegistryWriteString finds the
 * file's path, makes its folder, then sets the value in the section that SectionOf names and saves
 * the file. Each call opens the file afresh, so no state is kept between calls.
 */
#include "platform/os/registry.h"

#include <filesystem>
#include <system_error>

#include "platform/os/ini_file.h"
#include "platform/os/user_folders.h"

namespace pvx {

namespace {

// The section of a key: its root's name and its path, without the backslashes that may lead or end it.
std::string SectionOf(TRegistryRoot root, const std::string& keyPath) {
  std::string section = root == TRegistryRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
  const std::size_t first = keyPath.find_first_not_of('\\');
  // A path that is empty or all backslashes means the root itself.
  if (first == std::string::npos) return section;
  const std::size_t last = keyPath.find_last_not_of('\\');
  // Inner backslashes stay: "\SOFTWARE\Play\" under CurrentUser becomes
  // "HKEY_CURRENT_USER\SOFTWARE\Play".
  return section + "\\" + keyPath.substr(first, last - first + 1);
}

}  // namespace

std::string RegistryFileName(const std::string& program) {
  const std::string config = UserFolder(TUserFolder::AppData);
  // A slash in the program name would place the file in some other folder.
  if (config.empty() || program.empty() || program.find('/') != std::string::npos) return "";
  return config + (config.back() == '/' ? "" : "/") + program + "/registry.ini";
}

bool RegistryWriteString(const std::string& program, TRegistryRoot root, const std::string& keyPath,
                         const std::string& valueName, const std::string& value) {
  const std::string fileName = RegistryFileName(program);
  if (fileName.empty()) return false;
  std::error_code error;
  // A folder that already exists is no error here.
  std::filesystem::create_directories(std::filesystem::path(fileName).parent_path(), error);
  if (error) return false;
  TIniFile file(fileName);
  return file.WriteString(SectionOf(root, keyPath), valueName, value) && file.UpdateFile();
}

}  // namespace pvx
