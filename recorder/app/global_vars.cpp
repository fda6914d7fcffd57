/*
 * Holds the one settings record and builds its defaults, which touch the disk: DefaultSettings
 * looks up the user's folders and DefaultOutputFolder may create one, so a call can leave a new
 * directory behind.
 */
#include "recorder/app/global_vars.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "workbench/util/util_funcs.h"

namespace pvx::recorder {

TGlobalVars GlobalVars;

std::string ShortDateText(const std::tm& moment) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", moment.tm_year + 1900, moment.tm_mon + 1, moment.tm_mday);
  return text;
}

std::string LongTimeText(const std::tm& moment) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", moment.tm_hour, moment.tm_min, moment.tm_sec);
  return text;
}

// The result of create_directories is not consulted: the second is_directory decides, and the
// error_code overloads report failure without throwing.
std::string DefaultOutputFolder() {
  const std::string documents = GetShellFolder("Personal");
  const std::string folder = AddTrailingBackslash(AddTrailingBackslash(documents) + kApplicationTitle);
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return folder;
  std::filesystem::create_directories(folder, error);
  return std::filesystem::is_directory(folder, error) ? folder : documents;
}

TGlobalVars DefaultSettings(const std::tm& now) {
  TGlobalVars vars;
  vars.LastOpenDir = GetShellFolder("My Music");
  vars.OP_OutputFolder = DefaultOutputFolder();
  vars.OP_SchDateOnce = ShortDateText(now);
  vars.OP_SchTimeStartAt = LongTimeText(now);
  // Start and stop begin as the same moment.
  vars.OP_SchTimeStopAt = vars.OP_SchTimeStartAt;
  return vars;
}

}  // namespace pvx::recorder
