// Reading the complemented configuration file into the settings record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "workbench/app/global_vars.h"
#include "platform/os/mem_ini_file.h"
#include "workbench/util/util_funcs.h"

namespace pvx {
namespace {

// The lines complemented one by one and joined with the line break, which stays plain.
std::string Complemented(const std::vector<std::string>& lines, const std::string& lineBreak = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += ComplementText(line) + lineBreak;
  return text;
}

std::optional<TMemIniFile> ReadText(const std::string& bytes) {
  // The folder is removed on return, after the result has been built, so each call reads a file of
  // its own.
  test::TTempDir folder;
  test::WriteFileBytes(folder.File("iecore.dll"), bytes);
  return ReadConfigFile(folder.File("iecore.dll"));
}

// The text values differ from one another, so a field filled from the wrong key shows up in the
// checks. The eight switches are all "True" and cannot reveal such a swap.
const std::vector<std::string> kAllOn = {
    "[SYSTEM]",          "APPName=Workbench", "PDFPreview=True", "PDFtoImage=True",       "PDFtoTXT=True",
    "PDFMerge=True",     "PDFSplit=True",     "ScantoPDF=True",  "OCR=True",              "Tools=True",
    "HelpLink=h",        "Company=Acme",      "Version=2.5",     "TourLink=t",            "Homepage=https://x",
    "Color=1",           "SupportEMail=s@x"};

TEST(ConfigFile, EveryKeyOfAComplementedFileIsRead) {
  for (const char* lineBreak : {"\r\n", "\n", "\r"}) {
    // PrintToString writes the line break as an escape, so a failure tells the three rounds apart.
    SCOPED_TRACE(testing::PrintToString(lineBreak));
    const std::optional<TMemIniFile> config = ReadText(Complemented(kAllOn, lineBreak));
    ASSERT_TRUE(config);
    // The name is looked up in the parsed file itself, because it is not among the fields checked
    // on the settings record below.
    EXPECT_EQ(config->ReadString(kConfigSection, "APPName", ""), "Workbench");
    const TGlobalVars vars = GlobalVarsFromConfig(*config);
    for (bool on : {vars.PDFPreview, vars.PDFtoImage, vars.PDFtoTXT, vars.PDFMerge, vars.PDFSplit, vars.ScantoPDF,
                    vars.OCR, vars.Tools})
      EXPECT_TRUE(on);
    EXPECT_EQ(vars.HelpLink, "h");
    EXPECT_EQ(vars.Company, "Acme");
    EXPECT_EQ(vars.Version, "2.5");
    EXPECT_EQ(vars.TourLink, "t");
    EXPECT_EQ(vars.Homepage, "https://x");
    EXPECT_EQ(vars.Color, 1);
    EXPECT_EQ(vars.SupportEMail, "s@x");
  }
}

TEST(ConfigFile, PlainTextIsNoConfiguration) {
  // Stored without the complement nothing parses: every key takes its default.
  std::string plain;
  for (const std::string& line : kAllOn) plain += line + "\r\n";
  const std::optional<TMemIniFile> config = ReadText(plain);
  // A readable file gives a configuration even when none of its lines make sense; the empty result
  // is kept for files that cannot be read.
  ASSERT_TRUE(config);
  EXPECT_EQ(config->ReadString(kConfigSection, "APPName", ""), "");
  const TGlobalVars vars = GlobalVarsFromConfig(*config);
  EXPECT_FALSE(vars.PDFPreview);
  EXPECT_FALSE(vars.Tools);
  EXPECT_EQ(vars.Company, "");
  EXPECT_EQ(vars.Color, 0);
}

TEST(ConfigFile, MissingFileIsReported) {
  test::TTempDir folder;
  EXPECT_FALSE(ReadConfigFile(folder.File("iecore.dll")));
  // The folder's own path exists but is no regular file, and it has to be reported just like the
  // missing one.
  EXPECT_FALSE(ReadConfigFile(folder.Path()));
}

struct SwitchCase {
  const char* value;
  bool on;
};

TEST(ConfigFile, OnlyTrueSwitchesATabOn) {
  // The match is exact: another case, a number, an empty value or one character too many, as in
  // "True;", all leave the tab off.
  const SwitchCase cases[] = {{"True", true},  {"true", false}, {"TRUE", false}, {"1", false},
                              {"Yes", false},  {"", false},     {"True;", false}, {"Truee", false}};
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.value);
    const std::optional<TMemIniFile> config = ReadText(Complemented({"[SYSTEM]", std::string("OCR=") + c.value}));
    ASSERT_TRUE(config);
    EXPECT_EQ(GlobalVarsFromConfig(*config).OCR, c.on);
  }
}

struct ColorCase {
  const char* line;  // nullptr: no Color key at all
  std::int32_t color;
  const char* scheme;
};

TEST(ConfigFile, ColorPicksTheScheme) {
  // 0 is Blue, 1 is Silver and every other number here, negative ones included, is Black. Text
  // that is not wholly a number counts as 0 and so gives Blue: "1x" is not read as 1, and
  // 99999999999 does not fit 32 bits. A leading plus sign is accepted.
  const ColorCase cases[] = {{nullptr, 0, "Blue"},     {"Color=0", 0, "Blue"},   {"Color=1", 1, "Silver"},
                             {"Color=2", 2, "Black"},  {"Color=-1", -1, "Black"}, {"Color=7", 7, "Black"},
                             {"Color=+1", 1, "Silver"}, {"Color=blue", 0, "Blue"}, {"Color=1x", 0, "Blue"},
                             {"Color=", 0, "Blue"},     {"Color=99999999999", 0, "Blue"}};
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "(absent)");
    // With a null line the file holds the section header alone, which tests the default for an
    // absent key.
    std::vector<std::string> lines = {"[SYSTEM]"};
    if (c.line) lines.push_back(c.line);
    const std::optional<TMemIniFile> config = ReadText(Complemented(lines));
    ASSERT_TRUE(config);
    const TGlobalVars vars = GlobalVarsFromConfig(*config);
    EXPECT_EQ(vars.Color, c.color);
    EXPECT_EQ(ColorSchemeName(vars.Color), c.scheme);
  }
}

TEST(MemIniFile, SectionsAndKeysIgnoreCaseAndTheFirstKeyWins) {
  TMemIniFile ini;
  // Each line sets a trap: a key before any section, blanks around key and value, a repeated key,
  // a line without an equals sign, a comment, and a section that comes back later under another
  // case.
  ini.SetStrings({"Version=outside", "[system]", "  version = 1.0  ", "VERSION=2.0", "no equals sign", "; Company=x",
                  "[Other]", "Company=elsewhere", "[SYSTEM]", "Homepage=a=b"});
  // "outside" belongs to no section and "2.0" comes second, so the trimmed "1.0" is the answer.
  EXPECT_EQ(ini.ReadString("SYSTEM", "Version", "-"), "1.0");
  // The commented line does not count and the other section's Company does not leak in, so the
  // default is returned.
  EXPECT_EQ(ini.ReadString("SYSTEM", "Company", "-"), "-");
  EXPECT_EQ(ini.ReadString("other", "company", "-"), "elsewhere");
  // The key is found in the second [SYSTEM] block, so blocks of one name act as one section. The
  // line is cut at its first equals sign, which leaves "a=b" as the value.
  EXPECT_EQ(ini.ReadString("System", "Homepage", "-"), "a=b");
  // Setting new lines replaces the old ones instead of adding to them.
  ini.SetStrings({});
  EXPECT_EQ(ini.ReadString("SYSTEM", "Version", "-"), "-");
}

}  // namespace
}  // namespace pvx
