/*
 * Compares the engine's glyph names, encoding vectors and font data with what Ghostscript and the
 * installed fonts provide, then pins single cases by hand. Ghostscript is consulted in two ways:
 * its glyph list file is parsed as text, and a small PostScript program prints its encoding
 * vectors. The remaining tests follow a name through the lookups: from code to name, through
 * Differences arrays, and on to Unicode or WinAnsi text. Many of them need Ghostscript's files or
 * certain fonts on the machine and fail without them.
 */
#include "engine/core/font_encodings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <utility>

#include "engine/core/pdf_structure.h"
#include "engine/core/standard_font_tables.h"
#include "engine/core/text_routines.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

// Takes the first subfolder that holds the list, since the folder's name depends on the
// installation. With no match the path is empty. If /usr/share/ghostscript itself is absent,
// directory_iterator throws.
std::string GsAglPath() {
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/ghostscript")) {
    const std::filesystem::path path = entry.path() / "Resource/Init/gs_agl.ps";
    if (std::filesystem::exists(path)) return path.string();
  }
  return {};
}

// Every name of Ghostscript's glyph list with its first value, the names of character sequences included
// (Ghostscript keeps them as comments).
std::map<std::string, std::uint16_t> ReadGsGlyphList() {
  std::map<std::string, std::uint16_t> names;
  std::istringstream lines(test::ReadFileBytes(GsAglPath()));
  // The optional "% " admits the commented entries. Only the first value is captured: "/x 16#0041
  // 16#0042" gives x and 0x0041, while the further values must merely be well formed.
  const std::regex entry(R"(^(?:% )?/(\S+) 16#([0-9A-F]+)(?: 16#[0-9A-F]+)*$)");
  std::string line;
  bool inList = false;
  while (std::getline(lines, line)) {
    // Entries count only between these two marks, so similar lines elsewhere in the file are not
    // taken in.
    if (line == "/AdobeGlyphList mark") inList = true;
    if (line.rfind(".dicttomark", 0) == 0) inList = false;
    std::smatch match;
    if (inList && std::regex_match(line, match, entry))
      names.emplace(match[1].str(), static_cast<std::uint16_t>(std::stoul(match[2].str(), nullptr, 16)));
  }
  return names;
}

TEST(GlyphList, EqualsGhostscriptsGlyphListEntryByEntry) {
  const std::map<std::string, std::uint16_t> expected = ReadGsGlyphList();
  // An exact count, asserted before the loop: if the list were not found or half read, the loop
  // would compare little or nothing and pass.
  ASSERT_EQ(expected.size(), 4281u);
  for (const auto& [name, unicode] : expected) EXPECT_EQ(GlyphNameToUnicode(name), unicode) << name;
  EXPECT_EQ(GlyphNameToUnicode("Delta"), 0x2206);            // the first of its two values
  EXPECT_EQ(GlyphNameToUnicode("dalethatafpatah"), 0x05D3);  // a character sequence: its first character
  EXPECT_EQ(GlyphNameToUnicode("Euro"), 0x20AC);
  // "uni0041" and "u0041" are unknown here because GlyphNameToUnicode only looks names up in the
  // list; the hexadecimal forms are read by GlyphNameToUnicodeText, tested below. 0 stands for
  // "not found".
  for (const char* unknown : {"", ".notdef", "a1", "uni0041", "u0041", "Deltax", "zzzzzz", "_", "~tilde", "\xC3\xA9"})
    EXPECT_EQ(GlyphNameToUnicode(unknown), 0) << unknown;
}

// The 256 glyph names of each encoding vector as Ghostscript defines it.
std::map<std::string, TCodeStrings> GhostscriptEncodings() {
  test::TTempDir folder;
  // The program prints one vector per line: =only writes a name without a line feed, a blank
  // follows, and the closing "() =" ends the line. The order of the show calls must match the list
  // of types in the reading loop below.
  test::WriteFileBytes(folder.File("encodings.ps"),
                       "/show { /e exch def 0 1 255 { e exch get =only ( ) print } for () = } def\n"
                       "StandardEncoding show /MacRomanEncoding findencoding show\n"
                       "/WinAnsiEncoding findencoding show /PDFDocEncoding findencoding show\n"
                       "/MacExpertEncoding findencoding show /SymbolEncoding findencoding show\n");
  const test::TCommandResult result =
      test::RunCommand("gs -q -dNODISPLAY -dNOSAFER -dBATCH " + test::ShellQuote(folder.File("encodings.ps")));
  std::map<std::string, TCodeStrings> encodings;
  // A failed run gives an empty map, which the caller's check for six encodings reports.
  if (result.Status != 0) return encodings;
  std::istringstream lines(result.Output);
  for (const char* type : {"Standard", "MacRoman", "WinAnsi", "PDFDoc", "MacExpert", "Symbol"}) {
    std::string line;
    std::getline(lines, line);
    std::istringstream words(line);
    TCodeStrings& names = encodings[type];
    // Reads exactly as many words as the array has slots. If a line ran short, the remaining slots
    // would stay empty and differ in the comparison.
    for (std::string& name : names) words >> name;
  }
  return encodings;
}

TEST(EncodingGlyphNames, EqualGhostscriptsEncodingVectors) {
  const std::map<std::string, TCodeStrings> expected = GhostscriptEncodings();
  ASSERT_EQ(expected.size(), 6u) << "Ghostscript did not print the encodings";
  const std::pair<std::int32_t, const char*> kTypes[] = {{kEncodingStandard, "Standard"},
                                                         {kEncodingMacRoman, "MacRoman"},
                                                         {kEncodingWinAnsi, "WinAnsi"},
                                                         {kEncodingPDFDoc, "PDFDoc"},
                                                         {kEncodingMacExpert, "MacExpert"}};
  for (const auto& [type, name] : kTypes) {
    TCodeStrings names;
    GetEncodingGlyphNames(type, names);
    for (std::size_t code = 0; code < 256; ++code)
      EXPECT_EQ(names[code], expected.at(name)[code]) << name << " " << code;
  }
  // Symbol leaves the codes without a glyph empty.
  TCodeStrings symbol;
  GetEncodingGlyphNames(kEncodingSymbol, symbol);
  for (std::size_t code = 0; code < 256; ++code) {
    // Ghostscript names the gaps .notdef where GetEncodingGlyphNames leaves them empty for Symbol,
    // so the two are matched up here; the five vectors above are compared as they are.
    const std::string& glyph = expected.at("Symbol")[code];
    EXPECT_EQ(symbol[code], glyph == ".notdef" ? "" : glyph) << code;
  }
}

TEST(EncodingGlyphNames, CodesWithoutAGlyph) {
  TCodeStrings names;
  GetEncodingGlyphNames(kEncodingWinAnsi, names);
  // WinAnsi gives the unused codes 127 and 129 a bullet, and repeats space at 160 and hyphen at
  // 173. The control code 31 stays .notdef.
  EXPECT_EQ(names[127], "bullet");
  EXPECT_EQ(names[129], "bullet");
  EXPECT_EQ(names[32], "space");
  EXPECT_EQ(names[160], "space");
  EXPECT_EQ(names[45], "hyphen");
  EXPECT_EQ(names[173], "hyphen");
  EXPECT_EQ(names[31], ".notdef");
  GetEncodingGlyphNames(kEncodingMacRoman, names);
  EXPECT_EQ(names[202], "space");
  GetEncodingGlyphNames(kEncodingMacExpert, names);
  EXPECT_EQ(names[190], "AEsmall");
  EXPECT_EQ(names[39], "Acutesmall");
  // The array still holds the MacExpert names, so this call has to overwrite all 256 slots and not
  // just leave them alone.
  GetEncodingGlyphNames(6, names);
  for (const std::string& name : names) EXPECT_EQ(name, ".notdef");
}

TEST(EncodingGlyphNames, SymbolUnicodeNames) {
  TCodeStrings names;
  GetSymbolUnicodeNames(kEncodingSymbol, names);
  EXPECT_EQ(names[68], "U+2206");  // Delta
  EXPECT_EQ(names[160], "U+20AC");
  EXPECT_EQ(names[65], "U+0391");
  EXPECT_EQ(names[0], "");
  // Plants a value that the next call must clear: an encoding other than Symbol gives an array of
  // empty names, not an untouched one.
  names[65] = "x";
  GetSymbolUnicodeNames(kEncodingWinAnsi, names);
  for (const std::string& name : names) EXPECT_EQ(name, "");
}

TEST(EncodingGlyphNames, ApplyDifferences) {
  TPDFStructure s;
  TCodeStrings names;
  GetEncodingGlyphNames(kEncodingWinAnsi, names);
  const TCodeStrings before = names;
  // Codes outside 0..255 change nothing, and later names count on from them.
  ApplyDifferences(names, pdf_cast<TPDFArray>(s.ParseObject("[ 300 /A /B -1 /C 255.6 /D ]")));
  EXPECT_EQ(names, before);
  // A name before any number goes to code 0. 254.4 rounds to 254, so p and q fill 254 and 255, and
  // r falls off the end.
  ApplyDifferences(names, pdf_cast<TPDFArray>(s.ParseObject("[ /first 65 /minus /x (text) /y 254.4 /p /q /r ]")));
  EXPECT_EQ(names[0], "first");
  EXPECT_EQ(names[65], "minus");
  EXPECT_EQ(names[66], "x");
  EXPECT_EQ(names[67], "y");  // a string is no name and does not move the code on
  EXPECT_EQ(names[254], "p");
  EXPECT_EQ(names[255], "q");
  ApplyDifferences(names, nullptr);
  EXPECT_EQ(names[255], "q");
}

// Names beyond the list, read as the Adobe Glyph List specification says: suffixes dropped, ligatures joined by
// underscores, uni and u forms of hexadecimal digits, surrogates refused. The specification asks for upper-case
// digits, but producers write lower case too, and pdftotext and mutool read both ("u0041a" is U+041A).
TEST(EncodingGlyphNames, NamesReadByTheGlyphListAlgorithm) {
  // Each part between underscores is read on its own, so "Euro_uni0041" gives two characters.
  // After "uni" the digits must come in groups of four: "uni0041004" has seven and gives nothing.
  // D835 DC4E would be a valid pair in UTF-16, yet surrogates are refused even in pairs. ".notdef"
  // is all suffix, which leaves no name to read.
  const std::pair<const char*, std::u16string> cases[] = {
      {"one.os", u"1"},           {"a.sc", u"a"},       {"f_f_i", u"ffi"},  {"T_h", u"Th"},
      {"uni00410042", u"AB"},     {"uni00E9.alt", u"\u00E9"}, {"u1D452", u"\U0001D452"}, {"u0041", u"A"},
      {"uniD835DC4E", u""},       {"uni0041004", u""},  {"uni0041zz", u""}, {"u0041a", u"\u041A"},
      {"ud835", u""},             {".notdef", u""},     {"g123", u""},      {"Euro_uni0041", u"\u20ACA"},
      {"uni00e9", u"\u00E9"},     {"u00e8", u"\u00E8"},  {"u1d452", u"\U0001D452"},
      {"uni00c0_uni00c1", u"\u00C0\u00C1"},
      {"uni00E90", u""},          {"u00110000", u""},   {"U00E9", u""},     {"uni00g9", u""},
  };
  for (const auto& [name, text] : cases) EXPECT_EQ(GlyphNameToUnicodeText(name), text) << name;
}

// The one character a name stands for, as the TrueType outliner looks it up in a font's Unicode map.
TEST(EncodingGlyphNames, NamesOfOneCharacter) {
  // 0 means that there is no single character: "uni00410042" and "f_f_i" do give text, but more
  // than one character of it. Values above FFFF come back whole and not as surrogates.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"A", 0x41},         {"eacute", 0xE9},   {"uni00e9", 0xE9},  {"uni00E9", 0xE9},    {"u00e9", 0xE9},
      {"u1d452", 0x1D452}, {"u10FFFF", 0x10FFFF}, {"uni00E9.alt", 0xE9}, {"uni00410042", 0}, {"f_f_i", 0},
      {"uniD835", 0},      {".notdef", 0},     {"g123", 0},        {"", 0},              {"U+0041", 0},
  };
  for (const auto& [name, character] : cases) EXPECT_EQ(GlyphNameToCharacter(name), character) << name;
}

TEST(EncodingGlyphNames, NamesToTexts) {
  TCodeStrings names;
  names.fill("");
  names[0] = "Euro";
  names[1] = "Lslash";  // a Latin glyph without a WinAnsi code
  names[2] = "CID:65";  // no glyph name: the number is the Unicode value
  names[3] = "CID:x";
  names[4] = "CID:99999999999";
  // Too large for 32 bits, so it must be turned down and not wrapped into some other character.
  names[5] = "CID:8364";
  names[6] = "afii10017";  // Cyrillic A, not in WinAnsi
  TCodeStrings ansi;
  GlyphNamesToAnsi(names, ansi);
  EXPECT_EQ(ansi[0], "\x80");
  // The result for a missing character is a string of one zero byte, not an empty one. The length
  // has to be given, since a literal "\0" would be read as empty.
  EXPECT_EQ(ansi[1], std::string(1, '\0'));
  EXPECT_EQ(ansi[2], "A");
  EXPECT_EQ(ansi[3], std::string(1, '\0'));
  EXPECT_EQ(ansi[4], std::string(1, '\0'));
  // 8364 is 0x20AC, the euro sign, so the number goes through the same mapping to WinAnsi code
  // 0x80 as the name "Euro" does.
  EXPECT_EQ(ansi[5], "\x80");
  EXPECT_EQ(ansi[6], std::string(1, '\0'));
  EXPECT_EQ(ansi[7], std::string(1, '\0'));

  TCodeWideStrings chars;
  GlyphNamesToUnicode(names, chars);
  EXPECT_EQ(chars[0], u"\u20AC");
  EXPECT_EQ(chars[1], u"\u0141");
  // Unlike GlyphNamesToAnsi, this function does not read "CID:65" as a number; it gives the zero
  // character.
  EXPECT_EQ(chars[2], std::u16string(1, u'\0'));
  EXPECT_EQ(chars[6], u"\u0410");
}

TEST(EncodingGlyphNames, UnicodeLookups) {
  EXPECT_EQ(UnicodeToWinAnsi(0x0141), 0);
  EXPECT_EQ(UnicodeToWinAnsi(0x20AC), 128);
  EXPECT_EQ(UnicodeToWinAnsi(0x002D), 45);  // hyphen, and the Latin "minus" that shares its value
  EXPECT_EQ(UnicodeToWinAnsi(0x00E9), 0xE9);
  EXPECT_EQ(UnicodeToWinAnsi(0x0391), 0);
  EXPECT_EQ(UnicodeToGlyphName(0x0041), "A");
  EXPECT_EQ(UnicodeToGlyphName(0x002D), "hyphen");
  EXPECT_EQ(UnicodeToGlyphName(0x2206), "Delta");  // only a Symbol glyph has it
  // The lookup does not mirror the encoding: WinAnsi has "space" at 160, but U+00A0 leads to no
  // name.
  EXPECT_EQ(UnicodeToGlyphName(0x00A0), "");
  // Indexes count from 1 in the order of kLatinGlyphs, which leaves 0 free for names that are not
  // in the table, such as the Greek "Alpha". The loop below holds every entry to its position plus
  // one.
  EXPECT_EQ(StandardGlyphIndex("A"), 1);
  EXPECT_EQ(StandardGlyphIndex("a"), 63);
  EXPECT_EQ(StandardGlyphIndex("zero"), 229);
  EXPECT_EQ(StandardGlyphIndex("Alpha"), 0);
  EXPECT_EQ(StandardGlyphIndex(""), 0);
  for (std::size_t i = 0; i < kLatinGlyphs.size(); ++i)
    EXPECT_EQ(StandardGlyphIndex(kLatinGlyphs[i].Name), static_cast<std::int32_t>(i + 1)) << kLatinGlyphs[i].Name;
}

TEST(EncodingGlyphNames, LatinAndSymbolUnicodeValuesComeFromTheGlyphList) {
  // "minus" is the one exception: the table gives it the hyphen's 0x2D, where the glyph list has
  // U+2212.
  for (const TLatinGlyph& glyph : kLatinGlyphs)
    EXPECT_EQ(glyph.Unicode, glyph.Name == "minus" ? 0x002D : GlyphNameToUnicode(glyph.Name)) << glyph.Name;
  for (const TSymbolGlyph& glyph : kSymbolGlyphs)
    EXPECT_EQ(glyph.Unicode, GlyphNameToUnicode(glyph.Name)) << glyph.Name;
}

TEST(DingbatsFont, IsTheUrwDingbatsFace) {
  const std::string data = GetDingbatsFontData();
  // Compared byte for byte with the installed file, so the test needs this font at this path.
  EXPECT_EQ(data, test::ReadFileBytes("/usr/share/fonts/opentype/urw-base35/D050000L.otf"));
  EXPECT_EQ(data.substr(0, 4), "OTTO");
}

TEST(InstalledFontNames, ListsTheInstalledFacesSortedOnce) {
  const TParvixStringList& names = InstalledFontNames(kDefaultCharset);
  // The same address twice shows that the list is kept and not built again for each call.
  EXPECT_EQ(&names, &InstalledFontNames(kDefaultCharset));
  EXPECT_TRUE(names.Sorted());
  for (const char* face : {"Nimbus Sans", "DejaVu Sans", "Liberation Sans", "D050000L"})
    EXPECT_GE(names.IndexOf(face), 0) << face;
  // Strictly less without regard to case proves both the order and that no name comes twice, not
  // even in another spelling of capitals.
  for (std::int32_t i = 1; i < names.Count(); ++i) EXPECT_LT(CompareIgnoreCase(names.Get(i - 1), names.Get(i)), 0);
  // The installed Latin faces cover no Japanese.
  const TParvixStringList& japanese = InstalledFontNames(kShiftJISCharset);
  EXPECT_LT(japanese.IndexOf("Nimbus Sans"), 0);
  // One list entry for each face enumerated, so no face is lost or merged when the names are put
  // into the list.
  EXPECT_EQ(japanese.Count(), static_cast<std::int32_t>(EnumerateFontFaces(kShiftJISCharset).size()));
}

}  // namespace
}  // namespace pvx
