// Page-text extraction of direct-access documents: the modes, the options, encrypted files, and the words of
// real files compared with what pdftotext finds.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string_view>

#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_info.h"
#include "engine/core/direct_access_reader.h"
#include "engine/core/text_strings.h"
#include "engine/fonts/content_text_extractor.h"
#include "engine/fonts/font_collection.h"
#include "engine/render/page_text.h"
#include "engine/render/renderer.h"
#include "tests/engine/fonts/page_text_test_support.h"
#include "tests/engine/fonts/type1_cff_test_support.h"
#include "tests/engine/images/outside_tools.h"
#include "tests/engine/render/annotation_fixtures.h"
#include "tests/engine/render/shapes_fonts.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

struct TOpenedFile {
  explicit TOpenedFile(std::string bytes, const std::u16string& password = u"")
      : stream(std::move(bytes)), reader(stream), info(reader, password), document(reader) {
    document.SetInformation(&info);
    // As the document's own collection is set up.
    fonts.BuildOutliners = true;
    fonts.OnLookup = [this](TPDFIndRef* reference) { return document.LookupObject(reference); };
  }

  std::u16string Text(std::int32_t page, std::int32_t mode, const TPDFTextOptions& options = {}) {
    std::u16string text = u"before";
    ExtractPageText(document, fonts, document.GetPageRef(page), mode, options, text);
    return text;
  }

  TMemoryStream stream;
  TSmartPDFReader reader;
  TSmartPDFInfo info;
  TSmartPDFDocument document;
  TPDFFontCollection fonts;
};

// Two words in two colours on one line, and a second line further down.
std::string TwoWordsPdf(const std::string& resources = "<< /Font << /F1 5 0 R >> >>") {
  return test::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources " + resources + " /Contents 4 0 R >>",
       test::StreamBody("", "BT /F1 12 Tf 1 0 0 rg 20 150 Td (Hello) Tj 0 0 1 rg ( World) Tj "
                            "0 g 0 -60 Td (Second line) Tj ET"),
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

std::vector<std::u16string> Lines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  std::u16string line;
  for (const char16_t c : text) {
    if (c == u'\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != u'\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST(PageText, ModesOfTheFunnel) {
  TOpenedFile file(TwoWordsPdf());
  // Mode 3: one block per colour run, each a line of keys, corners and the quoted text.
  const std::vector<std::u16string> blocks = Lines(file.Text(1, 3));
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_NE(blocks[0].find(u"\"Hello\""), std::u16string::npos);
  EXPECT_NE(blocks[1].find(u"World\""), std::u16string::npos);
  // Mode 4 splits at blanks; mode 5 writes an advances line after every block line.
  EXPECT_EQ(Lines(file.Text(1, 4)).size(), 4u);
  EXPECT_EQ(Lines(file.Text(1, 5)).size(), 6u);
  // Modes 7 and 8 ignore the colours: both words share a line.
  bool together = false;
  for (const std::u16string& line : Lines(file.Text(1, 7)))
    together = together || line.find(u"Hello World") != std::u16string::npos;
  EXPECT_TRUE(together) << WideToUTF8(file.Text(1, 7));
  EXPECT_NE(file.Text(1, 8).find(u"Second line"), std::u16string::npos);
}

TEST(PageText, ModesOfTheExtractorAndOutOfRange) {
  TOpenedFile file(TwoWordsPdf());
  EXPECT_NE(file.Text(1, 0).find(u"Hello"), std::u16string::npos);
  EXPECT_EQ(file.Text(1, 1), file.Text(1, 2));
  EXPECT_NE(file.Text(1, 2).find(u"World"), std::u16string::npos);
  EXPECT_EQ(file.Text(1, 9), u"");
  EXPECT_EQ(file.Text(1, -1), u"");
}

TEST(PageText, PagesWithoutContentOrResources) {
  // A page without resources simply has none: every mode reads it, and its text has no font to show it.
  TOpenedFile noResources(TwoWordsPdf("7"));
  EXPECT_NO_THROW(noResources.Text(1, 0));
  EXPECT_EQ(noResources.Text(1, 3), u"");
  TOpenedFile empty(test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] >>"}));
  EXPECT_EQ(empty.Text(1, 3), u"");
  EXPECT_EQ(empty.Text(1, 0), u"");
}

TEST(PageText, OptionsReachTheFunnel) {
  TOpenedFile file(TwoWordsPdf());
  TPDFTextOptions options;
  options.SkipColorKey = true;
  // Without the colour key the two words join into one block.
  EXPECT_EQ(Lines(file.Text(1, 3, options)).size(), 2u);
}

// A page whose fonts reach everything through references: accented WinAnsi letters, an encoding object whose
// Differences name the fi ligature and the minus, and an embedded Type 1 program whose own encoding puts the
// period at the code of the colon.
std::string FontMappingPdf() {
  test::TType1Program program;
  program.ClearText = test::Type1ClearText(
      "256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 58 /period put\nreadonly def");
  program.Private = test::Type1Private({}, {{".notdef", test::T1({0, 0}) + test::Op(13) + test::Op(14)},
                                            {"period", test::T1({0, 250}) + test::Op(13) + test::Op(14)}});
  const std::string content =
      "BT /F1 12 Tf 20 150 Td (Gr\\366\\337e, na\\357ve caf\\351) Tj 0 -20 Td /F2 12 Tf (\\014eld \\0155) Tj "
      "0 -20 Td /F3 12 Tf (:::) Tj ET";
  return test::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font 5 0 R >> /Contents 4 0 R >>",
       test::StreamBody("", content), "<< /F1 6 0 R /F2 7 0 R /F3 9 0 R >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding 8 0 R >>",
       "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [12 /fi /minus] >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Dots /FirstChar 58 /LastChar 58 /Widths [250] "
       "/FontDescriptor 10 0 R >>",
       "<< /Type /FontDescriptor /FontName /ABCDEF+Dots /Flags 4 /FontFile 11 0 R >>",
       test::StreamBody("/Length1 " + std::to_string(program.ClearText.size()) + " /Length2 " +
                            std::to_string(program.Encrypted().size()) + " /Length3 " +
                            std::to_string(program.Trailer.size()),
                        program.Bytes())});
}

TEST(PageText, RunningTextGivesWhatTheFontsSay) {
  TOpenedFile file(FontMappingPdf());
  const std::u16string expected = u"Gr\u00F6\u00DFe, na\u00EFve caf\u00E9 \r\n\uFB01eld \u22125 \r\n...";
  EXPECT_EQ(file.Text(1, 0), u"\r\n\r\n" + expected);
  // The renderer's text reads the codes through the same fonts.
  EXPECT_EQ(test::NormalizedSpace(file.Text(1, 8)), test::NormalizedSpace(expected));
}

// Letters of a Type 3 font whose glyph space has unitsPerEm units, shown a string at a time by every show
// operator: the text position moved unitsPerEm times too far after each string, so that the letters of one
// text object fell apart into far columns.
std::string Type3LettersPdf(int unitsPerEm) {
  const std::string w = std::to_string(unitsPerEm);
  const std::string scale = unitsPerEm == 1000 ? "0.001" : "0.01";
  const std::string glyph = test::StreamBody("", w + " 0 0 0 " + w + " " + w + " d1 0 0 " + w + " " + w + " re f");
  return test::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F 5 0 R >> >> /Contents 4 0 R >>",
       test::StreamBody("", "BT /F 20 Tf 20 150 Td (A) Tj (B) Tj ( ) Tj (AB) Tj 0 -30 Td (B) Tj [(A) -1000 (B)] TJ "
                            "(A) Tj 0 -30 Td (A) Tj 20 TL (B) ' (A) Tj 0 0 (B) \" (A) Tj ET"),
       "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 " + w + " " + w + "] /FontMatrix [" + scale + " 0 0 " + scale +
           " 0 0] /CharProcs << /A 6 0 R /B 6 0 R /space 7 0 R >> /Encoding << /Type /Encoding /Differences [32 "
           "/space 65 /A /B] >> /FirstChar 32 /LastChar 66 /Widths [" + std::to_string(unitsPerEm / 2) + " " +
           [&w] {
             std::string widths;
             for (int code = 33; code <= 66; ++code) widths += w + " ";
             return widths;
           }() + "] >>",
       glyph, test::StreamBody("", std::to_string(unitsPerEm / 2) + " 0 d0")});
}

TEST(PageText, Type3StringsShownOneAfterAnother) {
  // The words and lines pdftotext -raw finds.
  const std::u16string expected = u"AB AB BA BA A BA BA";
  for (const int unitsPerEm : {1000, 100}) {
    SCOPED_TRACE(unitsPerEm);
    TOpenedFile file(Type3LettersPdf(unitsPerEm));
    const std::vector<std::u16string> lines = Lines(file.Text(1, 0));
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"", u"", u"AB AB ", u"BA BA ", u"A", u"BA", u"BA"}));
    for (const std::int32_t mode : {7, 8}) EXPECT_EQ(test::NormalizedSpace(file.Text(1, mode)), expected) << mode;
  }
}

// Codes below 32 of a non-symbolic TrueType font without an encoding, which the program's own character map
// gives glyphs, read as the names the program gives those glyphs (they came out as U+0001 to U+0004), as mutool
// reads them.
TEST(PageText, CodesBelow32ThroughTheProgramsMap) {
  const std::string post = test::PostTable2({0, 258, 259, 260, 261}, {"A", "B", "C", "D"});
  const std::vector<test::TCmapSubtable> maps[] = {{{3, 1, test::CmapFormat4({{1, 4, 0, {}}})}},
                                                    {{1, 0, test::CmapFormat0({0, 1, 2, 3, 4})}}};
  for (const std::vector<test::TCmapSubtable>& map : maps) {
    const std::string program = test::TestFont(test::ShapeGlyphs(), map, post).Build();
    TOpenedFile file(test::BuildPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F 5 0 R >> >> "
         "/Contents 4 0 R >>",
         test::StreamBody("", "BT /F 20 Tf 20 150 Td <01020304> Tj ET"),
         "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Shapes /FirstChar 1 /LastChar 4 /Widths [800 800 800 "
         "800] /FontDescriptor 6 0 R >>",
         "<< /Type /FontDescriptor /FontName /ABCDEF+Shapes /Flags 32 /FontBBox [0 0 800 800] /ItalicAngle 0 "
         "/Ascent 800 /Descent 0 /CapHeight 800 /StemV 80 /FontFile2 7 0 R >>",
         test::StreamBody("/Length1 " + std::to_string(program.size()), program)}));
    for (const std::int32_t mode : {0, 8}) EXPECT_EQ(test::NormalizedSpace(file.Text(1, mode)), u"ABCD") << mode;
  }
}

// A page whose annotations draw text: a form field's value in an appearance with its own font, a note whose
// appearance is picked by its state, one that reads the page's font, and annotations the screen does not show
// (Hidden, NoView) whose text must stay out, as their appearances are not drawn. Their text follows the
// page's, in list order, in both engines; a page without content still gives the text of its annotations.
std::string AnnotatedPdf(const std::string& pageContent) {
  const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  const auto appearance = [](const std::string& resources, const std::string& word) {
    return test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 100 20]" + resources,
                            "0.9 g 0 0 100 20 re f BT /H 10 Tf 0 g 2 5 Td (" + word + ") Tj ET");
  };
  const std::string ownFont = " /Resources << /Font << /H 5 0 R >> >>";
  return test::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /H 5 0 R >> >> /Contents 4 0 R "
       "/Annots [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R] >>",
       test::StreamBody("", pageContent), helvetica,
       "<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /Rect [20 200 220 240] /V (Field) /AP << /N 11 0 R >> >>",
       "<< /Type /Annot /Subtype /Widget /F 2 /Rect [20 160 220 180] /AP << /N 12 0 R >> >>",
       "<< /Type /Annot /Subtype /FreeText /Rect [20 120 220 140] /AS /On /AP << /N << /Off 12 0 R /On 13 0 R >> >> >>",
       "<< /Type /Annot /Subtype /FreeText /F 32 /Rect [20 80 220 100] /AP << /N 12 0 R >> >>",
       "<< /Type /Annot /Subtype /FreeText /Rect [20 40 220 60] /AP << /N 14 0 R >> >>",
       appearance(ownFont, "Field"), appearance(ownFont, "Hidden"), appearance(ownFont, "Note"),
       appearance("", "Plain")});
}

TEST(PageText, TextOfTheAnnotationsTheScreenShows) {
  TOpenedFile page(AnnotatedPdf("BT /H 12 Tf 20 270 Td (Body) Tj ET"));
  TOpenedFile bare(AnnotatedPdf(""));
  for (const std::int32_t mode : {0, 7, 8}) {
    EXPECT_EQ(test::NormalizedSpace(page.Text(1, mode)), u"Body Field Note Plain") << mode;
    EXPECT_EQ(test::NormalizedSpace(bare.Text(1, mode)), u"Field Note Plain") << mode;
  }
  // Each appearance's text stands on a line of its own.
  EXPECT_EQ(Lines(page.Text(1, 0)).back(), u"Plain");
}

// The shared files whose form fields and free-text notes hold their text in appearance streams only.
TEST(PageText, AnnotationTextOfRealFilesAgainstPdftotext) {
  if (!test::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  for (const char* name : {"annotation-tx2.pdf", "freetexts.pdf", "issue16473.pdf", "bug1844576.pdf"}) {
    const std::string path = test::TestDataPath(std::string("pdfjs/") + name);
    TOpenedFile file(test::ReadFileBytes(path));
    const std::u16string expected = test::PdftotextPages(path, "", "-raw").at(0);
    ASSERT_FALSE(test::Words(expected).empty()) << name;
    for (const std::int32_t mode : {0, 8}) {
      const std::u16string text = file.Text(1, mode);
      EXPECT_GE(test::WordF1(expected, text), 0.9)
          << name << " mode " << mode << "\n  ours:   " << WideToUTF8(test::NormalizedSpace(text))
          << "\n  theirs: " << WideToUTF8(test::NormalizedSpace(expected));
    }
  }
}

// The pages of turned appearances, annotations hidden by optional content or written in place in /Annots, and
// Type 3 fonts that turn or slant their glyphs, read as pdftotext -raw reads them: in running text, and the
// annotations in both engines (the raised pair of the Type 3 page stands on a line of its own in the funnel).
TEST(PageText, AnnotationFixturesReadAsPdftotextReadsThem) {
  const bool oracle = test::HaveTool("pdftotext");
  for (const test::TAnnotationFixture& fixture : test::AnnotationFixtures()) {
    SCOPED_TRACE(fixture.Name);
    TOpenedFile file(fixture.Pdf);
    EXPECT_EQ(test::NormalizedSpace(file.Text(1, 0)), fixture.Words);
    if (std::string_view(fixture.Name) != "TurnedType3") {
      EXPECT_EQ(test::NormalizedSpace(file.Text(1, 8)), fixture.Words);
    }
    if (!oracle) continue;
    test::TTempDir folder;
    const std::string path = folder.File("page.pdf");
    test::WriteFileBytes(path, fixture.Pdf);
    EXPECT_EQ(test::NormalizedSpace(test::PdftotextPages(path, "", "-raw").at(0)), fixture.Words);
  }
}

// Type 3 text read along the line, as it is drawn: a FontMatrix that turns the glyphs does not turn the line,
// one that slants them does not move raised glyphs sideways. Each run's four corners and text, as mode 3
// gives them after the size.
TEST(PageText, Type3LinesRunAlongTheTextWhateverTheFontMatrixTurns) {
  TOpenedFile file(test::TurnedType3Fixture().Pdf);
  std::vector<std::u16string> runs;
  for (const std::u16string& line : Lines(file.Text(1, 3))) {
    std::size_t at = 0;
    for (int comma = 0; comma < 3 && at != std::u16string::npos; ++comma) at = line.find(u',', at + 1);
    if (at != std::u16string::npos) runs.push_back(line.substr(at + 1));
  }
  EXPECT_EQ(runs, (std::vector<std::u16string>{u"10,150,72.352,150,72.352,150,10,150,\"ABABAB\"",
                                               u"10,60,34,60,34,60,10,60,\"AB\"", u"34,68,58,68,58,68,34,68,\"AB\"",
                                               u"58,60,82,60,82,60,58,60,\"AB\""}));
}

// Codes below 32 (form feed, carriage return, line feed and tab among them) of TrueType fonts whose only map is a
// symbol map, flagged symbolic or not, and of fonts with an /Encoding that names no glyph for them: each reads
// as the name the program gives the glyph it draws, or as nothing where there is no such name (pdftotext gives
// nothing, mutool the names); never as the control characters they came out as.
TEST(PageText, CodesBelow32NeverGiveControlCharacters) {
  const std::string named = test::PostTable2({0, 258, 259, 260, 261}, {"A", "B", "C", "D"});
  const std::string unnamed = test::PostTableVersion(0x00030000);
  const test::TCmapSubtable symbolHigh{3, 0, test::CmapFormat4({{0xF001, 0xF004, 0x1000, {}}})};
  const test::TCmapSubtable symbolLow{3, 0, test::CmapFormat4({{1, 4, 0, {}}})};
  const test::TCmapSubtable unicode{3, 1, test::CmapFormat4({{1, 4, 0, {}}})};
  const struct {
    const char* Name;
    std::string Program;  // empty: Helvetica without a program
    std::string Encoding;
    int Flags;
    std::u16string Expected;
  } cases[] = {
      {"symbol map at U+F000, symbolic", test::TestFont(test::ShapeGlyphs(), {symbolHigh}, named).Build(), "", 4,
       u"ABCD X"},
      {"symbol map at U+F000, not symbolic", test::TestFont(test::ShapeGlyphs(), {symbolHigh}, named).Build(), "", 32,
       u"ABCD X"},
      {"symbol map at the codes", test::TestFont(test::ShapeGlyphs(), {symbolLow}, named).Build(), "", 4, u"ABCD X"},
      {"symbol map, glyphs without names", test::TestFont(test::ShapeGlyphs(), {symbolHigh}, unnamed).Build(), "", 4,
       u"X"},
      {"symbol map and WinAnsiEncoding", test::TestFont(test::ShapeGlyphs(), {symbolHigh}, named).Build(),
       "/Encoding /WinAnsiEncoding", 32, u"ABCD X"},
      {"Unicode map and WinAnsiEncoding", test::TestFont(test::ShapeGlyphs(), {unicode}, named).Build(),
       "/Encoding /WinAnsiEncoding", 32, u"ABCD X"},
      {"Helvetica and WinAnsiEncoding", "", "/Encoding /WinAnsiEncoding", 32, u"X"},
      {"Helvetica without an encoding", "", "", 32, u"X"},
  };
  std::string widths;
  for (int code = 0; code < 256; ++code) widths += "800 ";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string font =
        c.Program.empty()
            ? "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica " + c.Encoding + " >>"
            : "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Shapes /FirstChar 0 /LastChar 255 /Widths [" +
                  widths + "] " + c.Encoding + " /FontDescriptor 5 0 R >>";
    TOpenedFile file(test::OnePagePdf(
        "<< /Font << /F 4 0 R >> >>", "BT /F 20 Tf 20 150 Td <01020304> Tj ( X) Tj <0C0D0A09> Tj ET",
        {font,
         "<< /Type /FontDescriptor /FontName /ABCDEF+Shapes /Flags " + std::to_string(c.Flags) +
             " /FontBBox [0 0 800 800] /ItalicAngle 0 /Ascent 800 /Descent 0 /CapHeight 800 /StemV 80 /FontFile2 6 0 R >>",
         test::StreamBody("/Length1 " + std::to_string(c.Program.size()), c.Program)}));
    for (const std::int32_t mode : {0, 7, 8}) {
      const std::u16string text = file.Text(1, mode);
      EXPECT_EQ(test::NormalizedSpace(text), c.Expected) << mode;
      // Line breaks are the funnel's and the extractor's own, as carriage return and line feed.
      EXPECT_EQ(std::count_if(text.begin(), text.end(), [](char16_t unit) { return unit < u' ' && unit != u'\r' && unit != u'\n'; }),
                0)
          << mode;
    }
  }
}

// A ToUnicode map that maps two codes before its codespace range and one after it: all three count, in both
// engines (the first two read as their glyph names, "ABZ ZBA"), as pdftotext and mutool read them.
TEST(PageText, ToUnicodeEntriesBeforeTheCodespaceRange) {
  TOpenedFile file(test::OnePagePdf(
      "<< /Font << /F1 4 0 R >> >>", "BT /F1 20 Tf 20 150 Td (ABC CBA) Tj ET",
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 5 0 R >>",
       test::StreamBody("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                            "2 beginbfchar\n<41> <0058>\n<42> <0059>\nendbfchar\n"
                            "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                            "1 beginbfchar\n<43> <005A>\nendbfchar\n"
                            "endcmap CMapName currentdict /CMap defineresource pop end end")}));
  for (const std::int32_t mode : {0, 8}) EXPECT_EQ(test::NormalizedSpace(file.Text(1, mode)), u"XYZ ZYX") << mode;
}

// The number of times word is found in text, in whatever form the mode writes it.
std::size_t Occurrences(const std::u16string& text, std::u16string_view word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::u16string::npos; at = text.find(word, at + word.size())) ++count;
  return count;
}

// A form XObject of the page file: shows its word, then the other forms named in shows.
std::string FormBody(const std::string& xobjects, const std::string& word, const std::string& shows) {
  return test::StreamBody("/Type /XObject /Subtype /Form /BBox [ 0 0 200 200 ] /Resources << /Font << /F1 4 0 R >> "
                          "/XObject << " + xobjects + " >> >>",
                          "BT /F1 12 Tf 10 10 Td (" + word + ") Tj ET " + shows);
}

// Every lookup of the direct-access document parses a form afresh, so forms that show one another are known
// by their object numbers: each is read once on its way down, in both engines and every mode.
TEST(PageText, FormsThatShowThemselvesAreReadOncePerChain) {
  const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  // Form 5 shows itself four times.
  TOpenedFile itself(test::OnePagePdf("<< /Font << /F1 4 0 R >> /XObject << /X 5 0 R >> >>", "/X Do",
                                      {helvetica, FormBody("/X 5 0 R", "Loop", "/X Do /X Do /X Do /X Do")}));
  // Form 5 shows form 6 four times, which shows form 5 four times; the page shows form 5 twice.
  TOpenedFile pair(test::OnePagePdf("<< /Font << /F1 4 0 R >> /XObject << /A 5 0 R >> >>", "/A Do /A Do",
                                    {helvetica, FormBody("/B 6 0 R", "Outer", "/B Do /B Do /B Do /B Do"),
                                     FormBody("/A 5 0 R", "Inner", "/A Do /A Do /A Do /A Do")}));
  for (std::int32_t mode = 0; mode <= 8; ++mode) {
    EXPECT_EQ(Occurrences(itself.Text(1, mode), u"Loop"), 1u) << "mode " << mode;
    const std::u16string text = pair.Text(1, mode);
    EXPECT_EQ(Occurrences(text, u"Outer"), 2u) << "mode " << mode;
    EXPECT_EQ(Occurrences(text, u"Inner"), 8u) << "mode " << mode;
  }
}

// A form tree that is wide rather than circular (each level shows the next ten times, six levels: 111111
// forms) is read as far as the page's budget goes, and no further.
TEST(PageText, FormTreesStopAtThePagesBudget) {
  std::vector<std::string> bodies = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  constexpr int kLevels = 6;
  for (int level = 0; level < kLevels; ++level) {
    const std::string next = "/L" + std::to_string(level + 1);
    std::string shows;
    for (int i = 0; level + 1 < kLevels && i < 10; ++i) shows += next + " Do ";
    bodies.push_back(FormBody(level + 1 < kLevels ? next + " " + std::to_string(level + 6) + " 0 R" : "",
                              "W" + std::to_string(level), shows));
  }
  TOpenedFile file(test::OnePagePdf("<< /Font << /F1 4 0 R >> /XObject << /L0 5 0 R >> >>", "/L0 Do", bodies));
  const auto forms = [](const std::u16string& text) {
    std::size_t count = 0;
    for (int level = 0; level < kLevels; ++level) count += Occurrences(text, u"W" + UTF8ToWide(std::to_string(level)));
    return count;
  };
  EXPECT_EQ(forms(file.Text(1, 0)), static_cast<std::size_t>(kMaxFormsPerPage));
  // The renderer's budget counts every nested run, the form's own included.
  EXPECT_EQ(forms(file.Text(1, 8)), static_cast<std::size_t>(kMaxNestedRuns));
  // The walk goes depth first: the bottom level is reached before the budget ends.
  EXPECT_GT(Occurrences(file.Text(1, 3), u"W5"), 0u);
}

// The appearances of a page's annotations are not charged to its budget of forms, which guards against forms
// that show one another: the page lists each one it shows, so all are read, however many share one
// appearance, as the renderer draws them all (a page of 20,000 notes gave 10,000 words). The list is an object
// of its own, read once for the walk.
TEST(PageText, EveryAnnotationOfAPageIsReadPastTheFormsBudget) {
  constexpr int kAnnotations = 2 * kMaxFormsPerPage;
  constexpr int kColumns = 100;
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(30 * kColumns + 30) + " " +
          std::to_string(12 * (kAnnotations / kColumns) + 40) + "] /Annots 4 0 R >>",
      "", test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 28 10] /Resources << /Font << /H 6 0 R >> >>",
                           "BT /H 8 Tf 1 2 Td (note) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  for (int i = 0; i < kAnnotations; ++i) {
    const int x = 10 + i % kColumns * 30, y = 10 + i / kColumns * 12;
    bodies[3] += std::to_string(7 + i) + " 0 R ";
    bodies.push_back("<< /Type /Annot /Subtype /FreeText /Rect [" + std::to_string(x) + " " + std::to_string(y) + " " +
                     std::to_string(x + 28) + " " + std::to_string(y + 10) + "] /AP << /N 5 0 R >> >>");
  }
  bodies[3] = "[ " + bodies[3] + "]";
  TOpenedFile file(test::BuildPdf(bodies));
  for (const std::int32_t mode : {0, 2, 8})
    EXPECT_EQ(Occurrences(file.Text(1, mode), u"note"), static_cast<std::size_t>(kAnnotations)) << "mode " << mode;
}

// Running text against pdftotext -raw, page by page, on the files whose fonts reach their encodings,
// ToUnicode maps (encrypted too) and programs only through references: by words in order, at least 85% per
// page (groff's letter-spaced strings through Ghostscript come apart in places) and 98% over all pages.
TEST(PageText, RunningTextOfRealFilesAgainstPdftotext) {
  if (!test::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  const struct {
    const char* File;
    const char* Password;
    const char* PlainFile;
  } cases[] = {{"tex-manual.pdf", "", ""},
               {"tex-objstm.pdf", "", ""},
               {"gs-manpage.pdf", "", ""},
               {"rl-truetype.pdf", "", ""},
               {"enc-rc4-128.pdf", "user1", "rl-truetype.pdf"}};
  double sum = 0;
  int pages = 0;
  for (const auto& c : cases) {
    const std::string path = test::TestDataPath(std::string("pdf/") + c.File);
    const std::string plain = *c.PlainFile ? test::TestDataPath(std::string("pdf/") + c.PlainFile) : path;
    TOpenedFile file(test::ReadFileBytes(path), UTF8ToWide(c.Password));
    const std::vector<std::u16string> expected = test::PdftotextPages(plain, "", "-raw");
    ASSERT_GE(expected.size(), static_cast<std::size_t>(file.document.PageCount())) << c.File;
    for (std::int32_t page = 1; page <= file.document.PageCount(); ++page) {
      const double agreement = test::WordAgreement(expected[static_cast<std::size_t>(page - 1)], file.Text(page, 0));
      EXPECT_GE(agreement, 0.85) << c.File << " page " << page;
      sum += agreement;
      ++pages;
    }
  }
  ASSERT_GT(pages, 0);
  EXPECT_GE(sum / pages, 0.98);
}

// The words of a text, lower-case, split at anything that is not a letter.
std::set<std::string> Words(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  for (const char c : text + " ") {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      if (word.size() > 2) words.insert(word);
      word.clear();
    }
  }
  return words;
}

// Japanese running text with Latin words between, from cairo, from pLaTeX and upLaTeX through dvipdfmx and
// from LuaLaTeX (tests/engine/fonts/japanese, made by its script): the words, and with them the blanks that
// part them, agree with pdftotext -raw's, which needs the advance of every CID of the composite fonts.
TEST(PageText, JapaneseRunningTextAgainstPdftotext) {
  if (!test::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  for (const char* name : {"cairo.pdf", "platex.pdf", "uplatex.pdf", "lualatex.pdf"}) {
    const std::string path = std::string("tests/engine/fonts/japanese/") + name;
    TOpenedFile file(test::ReadFileBytes(path));
    const std::vector<std::u16string> pages = test::PdftotextPages(path, "", "-raw");
    ASSERT_FALSE(pages.empty()) << name;
    const std::u16string ours = file.Text(1, 0);
    EXPECT_GT(test::Words(ours).size(), 20u) << name;
    const double f1 = test::WordF1(pages[0], ours);
    std::printf("%s: word F1 %.3f\n", name, f1);
    EXPECT_GE(f1, 0.97) << name << "\nours:\n"
                        << WideToUTF8(test::NormalizedSpace(ours)) << "\ntheirs:\n"
                        << WideToUTF8(test::NormalizedSpace(pages[0]));
  }
}

TEST(PageText, RealFilesGiveTheWordsPdftotextFinds) {
  if (!test::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  const struct {
    const char* File;
    std::int32_t Page;
    const char* Password;
    const char* PlainFile;
  } cases[] = {{"tex-manual.pdf", 2, "", ""},   {"gs-manpage.pdf", 1, "", ""}, {"tex-objstm.pdf", 3, "", ""},
               {"rl-truetype.pdf", 3, "", ""}, {"enc-rc4-128.pdf", 3, "user1", "rl-truetype.pdf"}};
  for (const auto& c : cases) {
    const std::string path = test::TestDataPath(std::string("pdf/") + c.File);
    const std::string plain = *c.PlainFile ? test::TestDataPath(std::string("pdf/") + c.PlainFile) : path;
    TOpenedFile file(test::ReadFileBytes(path), UTF8ToWide(c.Password));
    const std::set<std::string> ours = Words(WideToUTF8(file.Text(c.Page, 7)));
    const std::string page = std::to_string(c.Page);
    const std::set<std::string> theirs =
        Words(test::RunCommand("pdftotext -f " + page + " -l " + page + " " + test::ShellQuote(plain) + " -").Output);
    ASSERT_FALSE(theirs.empty()) << c.File;
    std::size_t found = 0;
    for (const std::string& word : theirs) found += ours.count(word);
    EXPECT_GE(static_cast<double>(found) / static_cast<double>(theirs.size()), 0.9) << c.File << " page " << c.Page;
  }
}

}  // namespace
}  // namespace pvx
