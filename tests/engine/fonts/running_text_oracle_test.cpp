// Small pages, each setting text one way that producers do, whose running text (mode 0) must give the words
// pdftotext -raw gives for the same file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/fonts/content_text_extractor.h"
#include "tests/engine/fonts/page_text_test_support.h"
#include "tests/support/pdf_builder.h"

namespace pvx {
namespace {

// A ToUnicode CMap stream over two-byte codes (or those of the codespace given) with the given sections.
std::string ToUnicodeStream(const std::string& sections, const std::string& codespace = "<0000> <FFFF>") {
  return test::StreamBody("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                              "1 begincodespacerange " + codespace + " endcodespacerange\n" +
                                  sections + "\nendcmap end end");
}

// A Type 0 font (object 4) under Identity-H with a ToUnicode map (object 5) and a CIDFontType2 descendant
// (object 6) whose dictionary ends with the given entries.
std::vector<std::string> CompositeFont(const std::string& toUnicodeSections, const std::string& descendantEntries) {
  return {"<< /Type /Font /Subtype /Type0 /BaseFont /Comp /Encoding /Identity-H /ToUnicode 5 0 R "
          "/DescendantFonts [ 6 0 R ] >>",
          ToUnicodeStream(toUnicodeSections),
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Comp /CIDSystemInfo << /Registry (Adobe) /Ordering "
          "(Identity) /Supplement 0 >> " + descendantEntries + " >>"};
}

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
// Helvetica whose codes 1 to 10 are the letters of "Direct font", which only its encoding tells.
const std::string kCodedHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences "
                                    "[ 1 /D /i /r /e /c /t /space /f /o /n ] >> >>";
const std::string kDirectFont = "<0102030405060708090A06>";

// The advance of a letter of the words below in Helvetica at 12 points.
double HelveticaAdvance(char letter) {
  switch (letter) {
    case 'N': return 722 * 0.012;
    case 'm': return 833 * 0.012;
    case 'r': return 333 * 0.012;
    case 'i':
    case 'l':
      return 222 * 0.012;
    case 't': return 278 * 0.012;
    case 's': return 500 * 0.012;
    default: return 556 * 0.012;
  }
}
constexpr double kHelveticaBlank = 278 * 0.012;

// Each letter of the words shown by itself, in what show writes for the letter at its x, at its advance; words
// a blank apart.
std::string EachLetter(const std::vector<std::string>& words, const std::function<std::string(double, char)>& show) {
  std::string content;
  double x = 20;
  for (const std::string& word : words) {
    for (const char letter : word) {
      content += show(x, letter);
      x += HelveticaAdvance(letter);
    }
    x += kHelveticaBlank;
  }
  return content;
}

// Each letter in a text object of its own, placed by a Td from the origin of a new text matrix.
std::string LetterByLetter(const std::vector<std::string>& words) {
  return EachLetter(words, [](double x, char letter) {
    return "BT /F1 12 Tf 1 0 0 1 0 0 Tm " + std::to_string(x) + " 100 Td (" + letter + ") Tj ET\n";
  });
}

// Each word shown in a user space of its own, moved there by cm, the text always at the origin of its text
// matrix; lines 20 points apart.
std::string WordsPlacedByCm(const std::vector<std::vector<std::string>>& lines) {
  std::string content;
  double y = 150;
  for (const std::vector<std::string>& line : lines) {
    double x = 20;
    for (const std::string& word : line) {
      content += "q 1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " cm BT /F1 12 Tf (" + word +
                 ") Tj ET Q\n";
      for (const char letter : word) x += HelveticaAdvance(letter);
      x += kHelveticaBlank;
    }
    y -= 20;
  }
  return content;
}

// Each letter drawn at one unit in a user space scaled by 12 to its place.
std::string LettersScaledByCm(const std::vector<std::string>& words) {
  return EachLetter(words, [](double x, char letter) {
    return "q 12 0 0 12 " + std::to_string(x) + " 100 cm BT /F1 1 Tf (" + letter + ") Tj ET Q\n";
  });
}

// A Type 3 font of FontMatrix 0.012, whose glyphs are 50 units wide (the grave accent 44), with each letter
// shown by itself at its advance.
std::vector<std::string> Type3Font() {
  return {"<< /Type /Font /Subtype /Type3 /FontBBox [ 0 0 100 100 ] /FontMatrix [ 0.012 0 0 0.012 0 0 ] "
          "/CharProcs << /a 5 0 R /grave 5 0 R /b 5 0 R >> /Encoding << /Type /Encoding /Differences [ 96 /grave /a "
          "/b ] >> /FirstChar 96 /LastChar 98 /Widths [ 44 50 50 ] >>",
          test::StreamBody("", "50 0 0 0 40 60 d1 0 0 40 60 re f")};
}

std::string Type3Letters() {
  std::string content;
  double x = 20;
  for (const char letter : std::string("ab`ab")) {
    content += "BT /T3 10 Tf " + std::to_string(x) + " 100 Td (" + letter + ") Tj ET\n";
    x += (letter == '`' ? 44 : 50) * 0.012 * 10;
  }
  return content;
}

struct TOracleCase {
  const char* Label;
  std::string Resources;
  std::string Content;
  std::vector<std::string> Objects;  // numbered from 4
};

const TOracleCase kCases[] = {
    {"a composite font's blank as wide as its CID's W entry, kerned by less than its font's MissingWidth",
     "<< /Font << /C1 4 0 R >> >>", "BT /C1 12 Tf 10 100 Td [ <0010001100120013> -226 <00140015001600170018> ] TJ ET",
     [] {
       std::vector<std::string> objects = CompositeFont(
           "2 beginbfrange <0010> <0013> <0050> <0014> <0018> <0041> endbfrange\n"
           "1 beginbfchar <0003> <0020> endbfchar",
           "/FontDescriptor 7 0 R /DW 600 /W [ 3 [ 250 ] ]");
       // Embedded, so that no installed face lends the font its widths.
       objects.push_back("<< /Type /FontDescriptor /FontName /Comp /Flags 4 /FontBBox [ 0 0 1000 1000 ] /ItalicAngle 0 "
                         "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /MissingWidth 500 /FontFile2 8 0 R >>");
       objects.push_back(test::StreamBody("", test::ReadFileBytes(kDejaVuSans)));
       return objects;
     }()},
    {"letters each in a text object of their own, placed from the origin of a new text matrix",
     "<< /Font << /F1 4 0 R >> >>", LetterByLetter({"Name", "Lorem"}), {kHelvetica}},
    {"words each in a user space of their own, placed by cm, on two lines", "<< /Font << /F1 4 0 R >> >>",
     WordsPlacedByCm({{"Lorem", "ipsum"}, {"dolor", "sit"}}), {kHelvetica}},
    {"letters each in a user space of their own, scaled and placed by cm", "<< /Font << /F1 4 0 R >> >>",
     LettersScaledByCm({"Lorem", "ipsum"}), {kHelvetica}},
    // Kerned within words by up to 0.01 em, parted by 0.158 em, in a font whose blank is half an em wide.
    {"words parted by array gaps narrower than half the font's blank", "<< /Font << /F1 4 0 R >> >>",
     "BT /F1 18 Tf 10 100 Td [(T)-10.3(w)9.6(o)-157.7(y)19.5(ears)-157.7(after)-157.7(a)-157.7(hip)] TJ ET",
     {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 32 /Widths [ 500 ] >>"}},
    {"Type 3 widths through the FontMatrix", "<< /Font << /T3 4 0 R >> >>", Type3Letters(), Type3Font()},
    {"a ToUnicode range to surrogate pairs, and an exact code after a malformed range", "<< /Font << /C1 4 0 R >> >>",
     "BT /C1 12 Tf 10 100 Td <000100020003> Tj 0 -20 Td <0010> Tj ET",
     CompositeFont("2 beginbfrange <0001> <0003> <D835DC4E> <0010> <0010> <00> endbfrange\n"
                   "1 beginbfchar <0010> <0058> endbfchar",
                   "/DW 600")},
    {"glyph names with suffixes, ligatures, uni and u forms", "<< /Font << /F1 4 0 R >> >>",
     "BT /F1 12 Tf 10 100 Td (ABCDE) Tj ( FG) Tj ET",
     {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [ 65 /one.os /a.sc /f_f_i "
      "/uni00410042 /u1D452 /uni00E9.alt /T_h ] >> >>"}},
    {"uni and u forms in lower-case hexadecimal, as producers write them too", "<< /Font << /F1 4 0 R >> >>",
     "BT /F1 12 Tf 10 100 Td (AB C DE) Tj ET",
     {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [ 65 /uni00e9 /u00e8 /u0041a "
      "/uni00c0_uni00c1 /u1d452.sc ] >> >>"}},
    {"a font written in the page's Font dictionary", "<< /Font << /F1 " + kCodedHelvetica + " >> >>",
     "BT /F1 12 Tf 10 100 Td " + kDirectFont + " Tj ET", {}},
    {"a font resource whose name holds #20", "<< /Font << /Lorem#20ipsum 4 0 R >> >>",
     "BT /Lorem#20ipsum 12 Tf 10 100 Td " + kDirectFont + " Tj ET", {kCodedHelvetica}},
    // The dingbats of ZapfDingbats read as the characters their glyphs show (a check mark, a cross, a disc, a
    // star), through the font's own encoding, its a-names in /Differences too; a named base encoding gives
    // the codes its letters, and the a-names of another font name nothing.
    {"ZapfDingbats through its own encoding", "<< /Font << /Z 4 0 R >> >>",
     "BT /Z 12 Tf 10 100 Td <3435206C48> Tj ET", {"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"}},
    {"ZapfDingbats with a-names in /Differences", "<< /Font << /Z 4 0 R >> >>",
     "BT /Z 12 Tf 10 100 Td <3435206C48> Tj ET",
     {"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /Encoding << /Differences [ 52 /a71 /a20 ] >> >>"}},
    {"ZapfDingbats over WinAnsiEncoding with an a-name", "<< /Font << /Z 4 0 R >> >>",
     "BT /Z 12 Tf 10 100 Td <3435206C48> Tj ET",
     {"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /Encoding << /BaseEncoding /WinAnsiEncoding "
      "/Differences [ 53 /a71 ] >> >>"}},
    {"Dingbats, which the standard aliases draw as ZapfDingbats", "<< /Font << /Z 4 0 R >> >>",
     "BT /Z 12 Tf 10 100 Td <3435206C48> Tj ET", {"<< /Type /Font /Subtype /Type1 /BaseFont /Dingbats >>"}},
    {"a-names in a font that is not ZapfDingbats", "<< /Font << /F1 4 0 R >> >>",
     "BT /F1 12 Tf 10 100 Td <3435206C48> Tj ET",
     {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [ 52 /a20 /a71 ] >> >>"}},
    // An array of destinations shorter than its range maps as far as it goes, and the range after it holds.
    {"a ToUnicode range whose array is shorter than the range", "<< /Font << /F1 4 0 R >> >>",
     "BT /F1 12 Tf 10 100 Td (ABC CBA) Tj 0 -20 Td (DEF FED) Tj ET",
     {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 5 0 R >>",
      ToUnicodeStream("2 beginbfrange <41> <43> [<0058> <0059>] <44> <46> <0055> endbfrange", "<00> <FF>")}},
};

std::u16string RunningText(const std::string& path) {
  TPDFDocument document;
  EXPECT_EQ(document.LoadFromString(test::ReadFileBytes(path), u""), TPDFDocument::kLoaded);
  TPDFDictionary& page = *document.PageTree().GetPage(1);
  TPDFFontCollection collection;
  collection.BuildOutliners = true;
  TPDFExtractor extractor(*test::PageResources(page), collection);
  std::u16string text;
  extractor.ExtractText(test::PageContent(page), 0, text);
  return text;
}

TEST(RunningTextOracle, GivesTheWordsOfPdftotextRaw) {
  for (const TOracleCase& c : kCases) {
    const test::TTempDir folder;
    const std::string path = folder.File("page.pdf");
    test::WriteFileBytes(path, test::OnePagePdf(c.Resources, c.Content, c.Objects));
    const std::u16string theirs = test::PdftotextPages(path, "", "-raw").at(0);
    const std::u16string ours = RunningText(path);
    EXPECT_FALSE(test::Words(theirs).empty()) << c.Label;
    EXPECT_EQ(test::WordF1(theirs, ours), 1.0)
        << c.Label << "\n  ours:   " << WideToUTF8(test::NormalizedSpace(ours))
        << "\n  theirs: " << WideToUTF8(test::NormalizedSpace(theirs));
  }
}

}  // namespace
}  // namespace pvx
