#include "engine/fonts/tounicode_cmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/pdf_structure.h"
#include "platform/os/ansi_code_page.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

std::string CMapText(const std::string& codespace, const std::string& sections) {
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n1 begincodespacerange\n" + codespace +
         "\nendcodespacerange\n" + sections + "\nendcmap\nCMapName currentdict /CMap defineresource pop end end\n";
}

TPDFCMap Parse(const std::string& text, bool* oneByte = nullptr) {
  bool oneByteCodes = true;
  TPDFCMap ranges{{1, 2, {3}}};
  ParseToUnicode(text, oneByteCodes, ranges);
  if (oneByte) *oneByte = oneByteCodes;
  return ranges;
}

// The text of a code: the first entry that holds it.
std::u16string CodeText(const TPDFCMap& ranges, std::uint32_t code) {
  for (const TPDFCMapEntry& entry : ranges)
    if (entry.FirstCode <= code && code <= entry.LastCode) return CMapEntryText(entry, code);
  return {};
}

TEST(ParseToUnicode, SectionsAndDestinations) {
  struct TCase {
    const char* Name;
    std::string Text;
    TPDFCMap Ranges;
  };
  const std::string twoByte = "<0000> <FFFF>";
  const std::vector<TCase> cases = {
      {"a range with one destination",
       CMapText(twoByte, "1 beginbfrange\n<0020> <0022> <0041>\nendbfrange"),
       {{0x20, 0x22, {0x41}}}},
      {"a range with an array of destinations",
       CMapText(twoByte, "1 beginbfrange\n<0001> <0002> [<0041> <00420043>]\nendbfrange"),
       {{1, 1, {0x41}}, {2, 2, {0x42, 0x43}}}},
      {"an array destination of FFFF is skipped",
       CMapText(twoByte, "1 beginbfrange\n<0001> <0003> [<0041> <FFFF> <0043>]\nendbfrange"),
       {{1, 1, {0x41}}, {3, 3, {0x43}}}},
      {"digits beyond whole groups of four are ignored",
       CMapText(twoByte, "1 beginbfchar\n<0005> <004100>\nendbfchar"),
       {{5, 5, {0x41}}}},
      {"a ligature", CMapText("<00> <FF>", "1 beginbfchar\n<0C> <00660069>\nendbfchar"), {{0x0C, 0x0C, {0x66, 0x69}}}},
      {"char and range sections in turn",
       CMapText(twoByte,
                "2 beginbfchar\n<0001> <0061>\n<0002> <0062>\nendbfchar\n1 beginbfrange\n<0010> <0011> "
                "<0030>\nendbfrange\n1 beginbfchar\n<0003> <D835DC00>\nendbfchar"),
       {{1, 1, {0x61}}, {2, 2, {0x62}}, {0x10, 0x11, {0x30}}, {3, 3, {0xD835, 0xDC00}}}},
      {"a char section read up to endcmap", CMapText(twoByte, "1 beginbfchar\n<0007> <0047>\n"), {{7, 7, {0x47}}}},
      // Entries without a codespace range are read all the same, each code by its value, as other readers do.
      {"no codespace range", "1 beginbfchar\n<0007> <0047>\nendbfchar\nendcmap", {{7, 7, {0x47}}}},
      {"no codespace range, a range section", "1 beginbfrange\n<20> <22> <0041>\nendbfrange", {{0x20, 0x22, {0x41}}}},
      // Entries before the codespace range count too, in the order written, as other readers take them.
      {"entries before the codespace range",
       "begincmap 2 beginbfchar <41> <0058> <42> <0059> endbfchar 1 beginbfrange <61> <62> <0078> endbfrange\n"
       "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <43> <005A> endbfchar endcmap",
       {{0x41, 0x41, {0x58}}, {0x42, 0x42, {0x59}}, {0x61, 0x62, {0x78}}, {0x43, 0x43, {0x5A}}}},
      {"a range section without its end", CMapText(twoByte, "1 beginbfrange\n<0020> <0022> <0041>\n"), {}},
      {"a code that is not hexadecimal ends the section",
       CMapText(twoByte, "3 beginbfchar\n<0001> <0061>\n<00zz> <0062>\n<0003> <0063>\nendbfchar"),
       {{1, 1, {0x61}}}},
      {"codes beyond 16 bits are passed over",
       CMapText(twoByte, "2 beginbfchar\n<10000> <0061>\n<0003> <0063>\nendbfchar"),
       {{3, 3, {0x63}}}},
      {"a range whose destination is no number maps nothing",
       CMapText(twoByte, "2 beginbfrange\n<0020> <0030> <zz>\n<0040> <0040> <0050>\nendbfrange"),
       {{0x40, 0x40, {0x50}}}},
      // An array range claiming far more codes than the text holds stops where the text does.
      {"a vast array range",
       CMapText(twoByte, "1 beginbfrange\n<0000> <7FFFFFFF> [<0041> <0042>]\nendbfrange"),
       {{0, 0, {0x41}}, {1, 1, {0x42}}}},
      // An array shorter or longer than its range maps as far as both go; the next line is read as a line.
      {"an array shorter than its range",
       CMapText("<00> <FF>", "2 beginbfrange\n<41> <43> [<0058> <0059>]\n<44> <46> <0055>\nendbfrange"),
       {{0x41, 0x41, {0x58}}, {0x42, 0x42, {0x59}}, {0x44, 0x46, {0x55}}}},
      {"an array longer than its range",
       CMapText("<00> <FF>", "2 beginbfrange\n<41> <42> [<0058> <0059> <005A>]\n<44> <46> <0055>\nendbfrange"),
       {{0x41, 0x41, {0x58}}, {0x42, 0x42, {0x59}}, {0x44, 0x46, {0x55}}}},
      {"an empty array",
       CMapText("<00> <FF>", "2 beginbfrange\n<41> <42> []\n<44> <46> <0055>\nendbfrange"),
       {{0x44, 0x46, {0x55}}}},
      // Without its "]" an array is read for the codes of its range, as before.
      {"an array without its end",
       CMapText("<00> <FF>", "2 beginbfrange\n<41> <42> [<0058> <0059>\n<44> <46> [<0055> <0056> <0057>]\nendbfrange"),
       {{0x41, 0x41, {0x58}}, {0x42, 0x42, {0x59}}, {0x44, 0x44, {0x55}}, {0x45, 0x45, {0x56}}, {0x46, 0x46, {0x57}}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Parse(c.Text), c.Ranges);
  }
}

TEST(ParseToUnicode, CodespaceDecidesOneByteCodes) {
  bool oneByte = false;
  Parse(CMapText("<00> <FF>", ""), &oneByte);
  EXPECT_TRUE(oneByte);
  Parse(CMapText("<0000> <FFFF>", ""), &oneByte);
  EXPECT_FALSE(oneByte);
  Parse("begincodespacerange <00> <zz> endcodespacerange 1 beginbfchar <01> <0041> endbfchar", &oneByte);
  EXPECT_TRUE(oneByte);  // set from the first code even when the range then fails
  EXPECT_TRUE(Parse("endcodespacerange <00> <FF> begincodespacerange").empty());
}

TEST(ParseToUnicode, RangesGiveConsecutiveUnits) {
  const TPDFCMap ranges =
      Parse(CMapText("<00> <FF>", "2 beginbfrange\n<20> <7E> <0041>\n<80> <81> <0041FFFF>\nendbfrange"));
  EXPECT_EQ(CodeText(ranges, 0x22), u"C");
  // Only the last unit counts up (modulo 65536): the others are the leading part of one character, as the
  // high half of a surrogate pair is.
  EXPECT_EQ(CodeText(ranges, 0x81), std::u16string(u"A\0", 2));
  EXPECT_EQ(CodeText(ranges, 0x7F), u"");
}

TEST(ApplyToUnicode, LaysRangesOverTheTextsOfCodes) {
  const TPDFCMap ranges = {
      {0x41, 0x43, {0x61}}, {0x42, 0x42, {0x20AC}}, {0x44, 0x44, {0x0395, 0xD83D, 0xDE00}}, {0x100, 0x200, {0x31}}};
  TCodeWideStrings wide;
  TCodeStrings ansi;
  wide.fill(u"-");
  ansi.fill("-");
  const TCodeWideStrings wideResult = ApplyToUnicodeWide(ranges, wide);
  const TCodeStrings ansiResult = ApplyToUnicodeAnsi(ranges, ansi);
  EXPECT_EQ(wideResult[0x40], u"-");
  EXPECT_EQ(wideResult[0x41], u"a");
  EXPECT_EQ(wideResult[0x42], u"\u20AC");  // the later entry wins
  EXPECT_EQ(wideResult[0x43], u"c");
  EXPECT_EQ(wideResult[0x44], u"\u0395\U0001F600");
  EXPECT_EQ(wideResult[0xFF], u"-");
  EXPECT_EQ(ansiResult[0x41], "a");
  EXPECT_EQ(ansiResult[0x42], "\x80");  // the euro sign of Windows-1252
  EXPECT_EQ(ansiResult[0x44], "???");   // one character per unit, surrogates included
  EXPECT_EQ(ansiResult[0x45], "-");
}

// ---- CMaps of the shared files against pdftotext ----

std::string Qpdf(const std::string& file, const std::string& arguments) {
  return test::RunCommand("qpdf " + arguments + " " + test::ShellQuote(test::TestDataPath("pdf/" + file))).Output;
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string WithoutWhiteSpace(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

// The text a page shows through the ToUnicode CMaps of its fonts: every string of every Tj and TJ of the
// content, one-byte codes, in content order, without the spacing that positions make.
std::string PageText(const std::string& file, int contentObject, const std::map<std::string, int>& fonts) {
  std::map<std::string, TPDFCMap> maps;
  for (const auto& [name, object] : fonts) {
    const std::string font = Qpdf(file, "--show-object=" + std::to_string(object));
    std::smatch match;
    EXPECT_TRUE(std::regex_search(font, match, std::regex("/ToUnicode (\\d+) 0 R"))) << font;
    bool oneByte = false;
    ParseToUnicode(Qpdf(file, "--filtered-stream-data --show-object=" + match[1].str()), oneByte, maps[name]);
    EXPECT_TRUE(oneByte);
    EXPECT_FALSE(maps[name].empty());
  }
  const std::string content = Qpdf(file, "--filtered-stream-data --show-object=" + std::to_string(contentObject));
  TPDFStructure structure;
  std::u16string text;
  const TPDFCMap* current = nullptr;
  const auto show = [&](const TPDFObject* object) {
    if (const TPDFString* shown = pdf_cast<TPDFString>(object); shown && current)
      for (const char byte : shown->GetValue()) text += CodeText(*current, static_cast<std::uint8_t>(byte));
  };
  const std::regex token("/(F[0-9+]+) [\\d.]+ Tf|\\[|\\(");
  std::smatch match;
  for (std::size_t at = 0;
       std::regex_search(content.cbegin() + static_cast<std::ptrdiff_t>(at), content.cend(), match, token);) {
    at += static_cast<std::size_t>(match.position());
    if (match[1].matched) {
      current = &maps[match[1].str()];
      at += static_cast<std::size_t>(match.length());
      continue;
    }
    std::size_t consumed = 0;
    TPDFObject* object = structure.ParseObjectAt(std::string_view(content).substr(at), consumed);
    at += std::max<std::size_t>(consumed, 1);
    const std::string_view after = std::string_view(content).substr(at);
    const std::size_t op = after.find_first_not_of(" \r\n");
    if (op == std::string_view::npos || (after.substr(op, 2) != "TJ" && after.substr(op, 2) != "Tj")) continue;
    if (const TPDFArray* array = pdf_cast<TPDFArray>(object))
      for (std::int32_t i = 0; i < array->Count(); ++i) show(array->GetItem(i));
    else
      show(object);
  }
  return Utf8(text);
}

TEST(ParseToUnicode, SharedFilesDecodeAsPdftotextShows) {
  struct TCase {
    const char* File;
    int Page;
    int Content;
    std::map<std::string, int> Fonts;
  };
  const TCase cases[] = {
      {"rl-truetype.pdf", 1, 24, {{"F2+0", 15}}},
      {"tex-objstm.pdf", 1, 7, {{"F55", 9}, {"F82", 8}, {"F104", 10}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string expected =
        test::RunCommand("pdftotext -f " + std::to_string(c.Page) + " -l " + std::to_string(c.Page) + " " +
                         test::ShellQuote(test::TestDataPath(std::string("pdf/") + c.File)) + " -")
            .Output;
    const std::string decoded = PageText(c.File, c.Content, c.Fonts);
    ASSERT_FALSE(decoded.empty());
    // rl-truetype's page also has a Helvetica line, which has no CMap: the CMap text is the first line.
    const std::string wanted =
        WithoutWhiteSpace(c.Fonts.size() == 1 ? expected.substr(0, expected.find('\n')) : expected);
    EXPECT_EQ(WithoutWhiteSpace(decoded), wanted);
  }
}

}  // namespace
}  // namespace pvx
