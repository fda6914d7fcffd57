/*
 * Turns the configuration file's bytes into the settings record in two steps. ReadConfigFile
 * splits and decodes the bytes into a parsed TMemIniFile, and GlobalVarsFromConfig copies its
 * values into a fresh record. Texts stay in the file's ANSI bytes until ConfigText widens them for
 * display.
 */
#include "workbench/app/global_vars.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/os/ansi_code_page.h"
#include "workbench/util/util_funcs.h"

namespace pvx {

TGlobalVars GlobalVars;

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // CR LF counts as one break: in "a\r\nb" the break is at 1 and the next line starts at 3. Two
    // LFs in a row yield an empty line between them.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

}  // namespace

std::optional<TMemIniFile> ReadConfigFile(const std::string& path) {
  // With an error code, a path that cannot be examined gives false instead of an exception.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  // Splitting comes before complementing, because the line breaks stand in the file as plain CR
  // and LF.
  std::vector<std::string> lines = SplitLines(text);
  for (std::string& line : lines) line = ComplementText(line);
  TMemIniFile config;
  config.SetStrings(lines);
  return config;
}

TGlobalVars GlobalVarsFromConfig(const TMemIniFile& config) {
  // Pairs a member pointer with its key, so another text setting needs only one more row.
  struct TTextKey {
    std::string TGlobalVars::*Field;
    const char* Key;
  };
  static constexpr TTextKey kTexts[] = {
      {&TGlobalVars::HelpLink, "HelpLink"}, {&TGlobalVars::Company, "Company"},
      {&TGlobalVars::Version, "Version"},   {&TGlobalVars::TourLink, "TourLink"},
      {&TGlobalVars::Homepage, "Homepage"}, {&TGlobalVars::SupportEMail, "SupportEMail"}};
  TGlobalVars vars;
  for (const TConfigSwitch& item : kTabSwitches)
    vars.*item.Field = IsTrueText(config.ReadString(kConfigSection, item.Key, ""));
  for (const TTextKey& item : kTexts) vars.*item.Field = config.ReadString(kConfigSection, item.Key, "");
  // A value that is no integer counts as the default scheme rather than leaving start-up half done.
  vars.Color = config.ReadInteger(kConfigSection, "Color", 0);
  return vars;
}

QString ConfigText(const std::string& ansi) { return QString::fromStdU16String(AnsiToWide(ansi)); }

std::string ColorSchemeName(std::int32_t color) {
  switch (color) {
    case 0: return "Blue";
    case 1: return "Silver";
    default: return "Black";
  }
}

}  // namespace pvx
