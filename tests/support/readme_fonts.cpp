#include "tests/support/readme_fonts.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "tests/support/test_support.h"

namespace pvx::test {

namespace {

// The font packages scripts/setup.sh installs, and fontconfig's own rules.
constexpr const char* kFontPackages =
    "fontconfig-config fonts-urw-base35 fonts-dejavu-core fonts-liberation2 fonts-ipafont-gothic";
constexpr std::string_view kRulesFolder = "/etc/fonts/conf.d/";

bool IsFontFile(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  return extension == ".ttf" || extension == ".otf" || extension == ".t1" || extension == ".ttc" ||
         extension == ".pfb";
}

// XML text: the few characters a path may hold that XML gives a meaning.
std::string XmlText(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '&') escaped += "&amp;";
    else if (c == '<') escaped += "&lt;";
    else if (c == '>') escaped += "&gt;";
    else escaped += c;
  }
  return escaped;
}

}  // namespace

bool UseReadmeFontsOnly() {
  // Lives as long as the process: fontconfig reads the folder whenever it looks for fonts.
  static const TTempDir folder;
  static const bool done = [] {
    // The packages' files, linked into one folder: the folders they install into may hold fonts of other
    // packages too (fonts-dejavu-extra beside fonts-dejavu-core).
    const std::string fonts = folder.File("fonts");
    std::error_code error;
    std::filesystem::create_directory(fonts, error);
    if (error) return false;
    std::istringstream files(RunCommand(std::string("dpkg-query -L ") + kFontPackages + " 2>/dev/null").Output);
    int linked = 0;
    // The rules of these packages (which faces stand for Helvetica or Times, which for Japanese), but not
    // those that read the user's own fonts.
    std::set<std::string> rules;
    for (std::string line; std::getline(files, line);) {
      const std::filesystem::path path(line);
      if (line.starts_with(kRulesFolder) && path.extension() == ".conf" && !line.ends_with("-user.conf") &&
          !line.ends_with("-local.conf")) {
        rules.insert(line);
        continue;
      }
      if (!IsFontFile(path) || !std::filesystem::is_regular_file(path, error)) continue;
      std::filesystem::create_symlink(path, std::filesystem::path(fonts) / path.filename(), error);
      if (!error) ++linked;
    }
    if (linked == 0) return false;
    // Only those rules of /etc/fonts: other packages add folders and preferences there.
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                       "  <dir>" + XmlText(fonts) + "</dir>\n"
                       "  <cachedir>" + XmlText(folder.File("cache")) + "</cachedir>\n";
    for (const std::string& rule : rules) text += "  <include ignore_missing=\"yes\">" + XmlText(rule) + "</include>\n";
    const std::string config = folder.File("fonts.conf");
    WriteFileBytes(config, text + "</fontconfig>\n");
    return setenv("FONTCONFIG_FILE", config.c_str(), 1) == 0;
  }();
  return done;
}

}  // namespace pvx::test
