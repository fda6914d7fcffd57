// Text of CID fonts drawn beside pdftoppm's rendering: codes turned into CIDs by embedded CMaps and by the
// predefined CMaps read from their files, and columns written vertically. Every page shows a small TrueType
// CID font whose glyphs have distinct shapes, so that a wrong, missing or misplaced glyph changes far more
// than 1 % of the page. The text of such pages is compared with pdftotext's.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/cmap_files.h"
#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_info.h"
#include "engine/core/direct_access_reader.h"
#include "engine/core/text_strings.h"
#include "platform/fonts/installed_fonts.h"
#include "engine/fonts/font_collection.h"
#include "engine/render/page_render.h"
#include "engine/render/page_text.h"
#include "tests/engine/render/pdftoppm_share.h"
#include "tests/engine/render/shapes_fonts.h"

namespace pvx {
namespace {

constexpr double kMaxDifferent = 0.01;

// A CIDToGIDMap stream that sends each CID to its glyph.
std::string CIDToGIDStream(const std::map<int, int>& glyphs) {
  std::string data;
  for (const auto& [cid, glyph] : glyphs) {
    if (data.size() < static_cast<std::size_t>(cid + 1) * 2) data.resize(static_cast<std::size_t>(cid + 1) * 2, '\0');
    data[static_cast<std::size_t>(cid) * 2] = static_cast<char>(glyph >> 8);
    data[static_cast<std::size_t>(cid) * 2 + 1] = static_cast<char>(glyph & 0xFF);
  }
  return test::StreamBody("", data);
}

struct TCIDPage {
  std::string Content;
  // The /Encoding value of the Type 0 font, and the CIDSystemInfo ordering of its descendant.
  std::string Encoding = "/Identity-H";
  std::string Ordering = "Identity";
  // The /CIDToGIDMap value; "9 0 R" with CIDToGID set.
  std::string CIDToGIDMap = "/Identity";
  std::map<int, int> CIDToGID;
  // More entries of the Type 0 font (/ToUnicode) and of the CID font (/W, /W2, /DW2).
  std::string Type0Entries;
  std::string CIDFontEntries;
  // Objects from 10 on (embedded CMaps).
  std::vector<std::string> More;
  // A CFF program (a CIDFontType0 font) in place of the TrueType one, bare or (with OpenType) in an OpenType
  // font.
  std::string CFF;
  bool OpenType = false;
  // The em of the OpenType font's head table.
  std::uint16_t UnitsPerEm = 1000;
  // The CID font's /Subtype when it is not the one of its program.
  std::string Subtype;
};

// Objects: 5 the Type 0 font, 6 its CID font, 7 the descriptor, 8 the program, 9 the CIDToGIDMap.
std::string CIDPagePdf(const TCIDPage& page) {
  const bool cff = !page.CFF.empty();
  const std::string program = cff ? page.CFF : test::ShapesFont();
  test::TPageParts parts(page.Content, "<< /Font << /F 5 0 R >> >>",
                         {"<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Shapes /Encoding " + page.Encoding +
                              " /DescendantFonts [6 0 R] " + page.Type0Entries + " >>",
                          "<< /Type /Font /Subtype " +
                              (page.Subtype.empty() ? std::string(cff ? "/CIDFontType0" : "/CIDFontType2") : page.Subtype) +
                              " /BaseFont /ABCDEF+Shapes /CIDSystemInfo << /Registry "
                          "(Adobe) /Ordering (" + page.Ordering + ") /Supplement 2 >> /FontDescriptor 7 0 R /DW 1000 "
                          "/CIDToGIDMap " + (page.CIDToGID.empty() ? page.CIDToGIDMap : "9 0 R") + " " +
                              page.CIDFontEntries + " >>",
                          std::string("<< /Type /FontDescriptor /FontName /ABCDEF+Shapes /Flags 4 /FontBBox [0 0 "
                                      "800 800] /ItalicAngle 0 /Ascent 800 /Descent 0 /CapHeight 800 /StemV 80 ") +
                              (cff ? "/FontFile3" : "/FontFile2") + " 8 0 R >>",
                          test::StreamBody(!cff            ? "/Length1 " + std::to_string(program.size())
                                           : page.OpenType ? "/Subtype /OpenType"
                                                           : "/Subtype /CIDFontType0C",
                                           page.OpenType ? test::OpenTypeOf(program, 5, page.UnitsPerEm) : program),
                          CIDToGIDStream(page.CIDToGID)});
  parts.Extra.insert(parts.Extra.end(), page.More.begin(), page.More.end());
  parts.MediaBox = "[0 0 200 200]";
  return test::OnePagePdf(parts);
}

std::string CMapStream(const std::string& entries, const std::string& blocks) {
  return test::StreamBody("/Type /CMap " + entries,
                          "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                          "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
                          "/CMapName /Test def\n" + blocks + "\nendcmap CMapName currentdict /CMap defineresource pop "
                          "end end");
}

// A page whose font's encoding is a CMap stream of the blocks given (object 10).
TCIDPage EmbeddedCMapPage(const std::string& content, const std::string& blocks, const std::string& entries = "") {
  TCIDPage page;
  page.Content = content;
  page.Encoding = "10 0 R";
  page.More = {CMapStream(entries, blocks)};
  return page;
}

// A line of four glyphs at 40 points from the left edge, or a column from the top.
const std::string kLine = "BT /F 40 Tf 10 80 Td ";
const std::string kColumn = "BT /F 40 Tf 150 190 Td ";

// The four shapes under the CIDs of four codes of a predefined CMap, shown as a line.
TCIDPage PredefinedPage(const std::string& name, const std::string& ordering, const std::string& hexCodes,
                        const std::vector<int>& cids, const std::string& at = kLine) {
  TCIDPage page;
  page.Content = at + "<" + hexCodes + "> Tj ET";
  page.Encoding = "/" + name;
  page.Ordering = ordering;
  for (std::size_t i = 0; i < cids.size(); ++i) page.CIDToGID[cids[i]] = static_cast<int>(i) + 1;
  return page;
}

struct TCIDCase {
  const char* Name;
  TCIDPage Page;
  // pdftoppm places the glyphs of a /W2 range ([first last w1y vx vy]) elsewhere than its list form and
  // mutool do: mutool is the oracle.
  bool ByMutool = false;
};

std::ostream& operator<<(std::ostream& out, const TCIDCase& c) { return out << c.Name; }

// The CIDs below are those the CMap files of poppler-data give the codes (read from the files by hand).
std::vector<TCIDCase> CIDCases() {
  std::vector<TCIDCase> cases;
  {
    // A subset without character maps, its CIDs its glyphs, or glyphs through a CIDToGIDMap stream.
    TCIDPage page;
    page.Content = kLine + "<0001 0002 0003 0004> Tj ET";
    cases.push_back({"IdentitySubset", page});
    page.Content = kLine + "<0007 0005 0009 0400> Tj ET";
    page.CIDToGID = {{5, 1}, {7, 2}, {9, 3}, {0x400, 4}};
    cases.push_back({"IdentitySubsetThroughCIDToGIDMap", page});
    // A ToUnicode map written with a one-byte codespace does not cut the two-byte codes apart.
    page.Type0Entries = "/ToUnicode 10 0 R";
    page.More = {CMapStream("", "1 begincodespacerange <00> <FF> endcodespacerange\n"
                                "2 beginbfchar <05> <0041> <07> <0042> endbfchar")};
    cases.push_back({"IdentitySubsetWithOneByteToUnicode", page});
  }
  {
    // A CFF program that is not CID-keyed: the CIDs index its glyphs.
    TCIDPage page;
    page.Content = kLine + "<0002 0001 0004 0003> Tj ET";
    page.CFF = test::ShapesCFF({});
    cases.push_back({"PlainCFFIndexedByCID", page});
    // A CID-keyed one: the CIDs go through its charset, and a CID it lacks (2) is its glyph 0, not glyph 2.
    page.Content = kLine + "<0007 0005 0002 0002> Tj ET";
    page.CFF = test::ShapesCFF({5, 7, 9, 0x400});
    cases.push_back({"CIDKeyedCFFThroughItsCharset", page});
    // In an OpenType font the CIDs are glyph indices, charset or not, as pdftoppm reads them (mutool goes
    // through the charset).
    page.Content = kLine + "<0002 0001 0007 0004> Tj ET";
    page.OpenType = true;
    cases.push_back({"CIDKeyedOpenTypeCFFByGlyphIndex", page});
    page.OpenType = false;
    // Programs under the other CID font subtype are drawn by what they are.
    page.Content = kLine + "<0002 0001 0004 0003> Tj ET";
    page.CFF = test::ShapesCFF({});
    page.Subtype = "/CIDFontType2";
    cases.push_back({"CFFProgramOfACIDFontType2", page});
    page.CFF.clear();
    page.Subtype = "/CIDFontType0";
    cases.push_back({"TrueTypeProgramOfACIDFontType0", page});
  }
  {
    // Programs of other ems than 1000 units (FontMatrix 1/2048 or 1/1400), bare, CID-keyed or in an OpenType
    // font: their glyphs stand where the widths put them, which count thousandths of an em whatever the
    // program's own units, along a line and down a column.
    TCIDPage page;
    page.Content = kLine + "<0001 0002 0003 0004> Tj ET";
    page.CFF = test::ShapesCFF({}, 2048);
    cases.push_back({"CFFOfAnotherEm", page});
    page.Content = kLine + "15 Ts <0001 0002 0003 0004> Tj ET";
    cases.push_back({"CFFOfAnotherEmRaised", page});
    page.Content = kLine + "<0001 0002 0003 0004> Tj ET";
    page.OpenType = true;
    page.UnitsPerEm = 2048;
    cases.push_back({"OpenTypeCFFOfAnotherEm", page});
    page.OpenType = false;
    page.Content = kLine + "<0007 0005 0009 0400> Tj ET";
    page.CFF = test::ShapesCFF({5, 7, 9, 0x400}, 1400);
    cases.push_back({"CIDKeyedCFFOfAnotherEm", page});
    page.Content = kColumn + "<0007 0005 0009 0400> Tj ET";
    page.Encoding = "/Identity-V";
    cases.push_back({"CIDKeyedCFFOfAnotherEmInAColumn", page});
  }
  {
    // A program whose glyphs are not keyed by CIDs takes them through a CIDToGIDMap stream, as a TrueType one
    // does. Bare, pdftoppm takes the CIDs for glyph indices all the same: mutool is the oracle.
    TCIDPage page;
    page.Content = kLine + "<0007 0005 0009 0400> Tj ET";
    page.CFF = test::ShapesCFF({});
    page.CIDToGID = {{5, 1}, {7, 2}, {9, 3}, {0x400, 4}};
    page.OpenType = true;
    cases.push_back({"OpenTypeCFFThroughCIDToGIDMap", page});
    page.OpenType = false;
    cases.push_back({"CFFThroughCIDToGIDMap", page, true});
  }
  {
    // A CMap the system does not have: the font shows nothing, the rest of the page is drawn.
    TCIDPage page;
    page.Content = "0 0 1 rg 10 10 50 50 re f " + kLine + "<0001 0002> Tj ET";
    page.Encoding = "/No-Such-CMap-H";
    cases.push_back({"MissingCMap", page});
  }
  // One-byte codes A to D mapped to CIDs 1 to 4.
  cases.push_back({"EmbeddedCMapOfOneByteCodes",
                   EmbeddedCMapPage(kLine + "(ABCD) Tj ET", "1 begincodespacerange <00> <FF> endcodespacerange\n"
                                                            "1 begincidrange <41> <44> 1 endcidrange")});
  {
    // Mixed one- and two-byte codes; the two-byte ones through a CIDToGIDMap stream.
    TCIDPage page = EmbeddedCMapPage(kLine + "<41 8140 42 8141> Tj ET",
                                     "2 begincodespacerange <00> <80> <8140> <FEFE> endcodespacerange\n"
                                     "2 begincidchar <41> 1 <42> 2 endcidchar\n"
                                     "1 begincidrange <8140> <8141> 300 endcidrange");
    page.CIDToGID = {{1, 1}, {2, 2}, {300, 3}, {301, 4}};
    cases.push_back({"EmbeddedCMapOfMixedCodes", page});
  }
  // A one-byte code and a two-byte code of the same value are different codes: <20> is CID 1, <0020> CID 4.
  cases.push_back({"EmbeddedCMapOfOneAndTwoByteCodesOfOneValue",
                   EmbeddedCMapPage(kLine + "<20 20 0020 20> Tj ET",
                                    "2 begincodespacerange <20> <20> <0000> <19FF> endcodespacerange\n"
                                    "2 begincidchar <0020> 4 <20> 1 endcidchar")});
  {
    // A CMap stream based on another stream through /UseCMap, overriding one of its codes.
    TCIDPage page;
    page.Content = kLine + "<0100 0101 0102 0103> Tj ET";
    page.Encoding = "11 0 R";
    page.More = {CMapStream("", "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                "1 begincidrange <0100> <0103> 1 endcidrange"),
                 CMapStream("/UseCMap 10 0 R", "1 begincidchar <0101> 4 endcidchar")};
    cases.push_back({"EmbeddedCMapUsingAnother", page});
  }
  {
    // A CMap stream based on a predefined CMap by name.
    TCIDPage page = EmbeddedCMapPage(kLine + "<41 82a0 8141 01> Tj ET", "1 begincidchar <01> 5 endcidchar",
                                     "/UseCMap /90ms-RKSJ-H");
    page.Ordering = "Japan1";
    page.CIDToGID = {{264, 1}, {843, 2}, {634, 3}, {5, 4}};
    cases.push_back({"EmbeddedCMapUsingAPredefinedOne", page});
  }
  cases.push_back({"UniJISUTF16", PredefinedPage("UniJIS-UTF16-H", "Japan1", "3042 65e5 672c 0041", {843, 3284, 3722, 34})});
  cases.push_back({"IdentityOfAGB1Font", PredefinedPage("Identity-H", "GB1", "11cf 0ed3 11cf 0ed3", {4559, 3795})});
  cases.push_back({"UniJISUTF8", PredefinedPage("UniJIS-UTF8-H", "Japan1", "e38182 e697a5 41 e38182", {843, 3284, 34})});
  cases.push_back({"GBKEUC", PredefinedPage("GBK-EUC-H", "GB1", "41 b0a1 b0a2 8140", {846, 940, 941, 10072})});
  cases.push_back({"KSCmsUHC", PredefinedPage("KSCms-UHC-H", "Korea1", "41 b0a1 8141 b0a2", {34, 1086, 9333, 1087})});
  cases.push_back({"UniGBUCS2", PredefinedPage("UniGB-UCS2-H", "GB1", "4e2d 6587 0041 4e2d", {4559, 3795, 34})});
  // A vertical CMap based on its horizontal one in another file: codes 8141 and 8150 are the vertical forms,
  // 82a0 and 41 come from the horizontal map.
  cases.push_back(
      {"RKSJVertical", PredefinedPage("90ms-RKSJ-V", "Japan1", "8141 8150 82a0 41", {7887, 7889, 843, 264}, kColumn)});
  {
    TCIDPage page;
    page.Content = kColumn + "<0001 0002 0003 0004> Tj ET";
    page.Encoding = "/Identity-V";
    cases.push_back({"IdentityVerticalDefaultMetrics", page});
    // Character spacing moves the glyphs up the column, as the vertical advance formula adds it.
    page.Content = kColumn + "5 Tc <0001 0002 0003 0004> Tj ET";
    cases.push_back({"IdentityVerticalCharacterSpacing", page});
  }
  {
    // Two columns, the second shown in pieces with an adjustment, with vertical metrics of their own: a
    // shorter advance for CID 1, a longer one and another origin for CIDs 2 and 3.
    TCIDPage page;
    page.Content = kColumn + "<0001 0002 0003> Tj ET BT /F 30 Tf 60 190 Td [<0004> 300 <0001 0002>] TJ ET";
    page.Encoding = "/Identity-V";
    page.CIDFontEntries = "/DW2 [800 -900] /W2 [1 [-600 400 800] 2 3 -1100 300 900]";
    cases.push_back({"IdentityVerticalWithW2", page, true});
  }
  // An embedded CMap that asks for vertical writing.
  cases.push_back({"EmbeddedVerticalCMap",
                   EmbeddedCMapPage(kColumn + "<01020304> Tj ET",
                                    "/WMode 1 def 1 begincodespacerange <00> <FF> endcodespacerange\n"
                                    "1 begincidrange <01> <04> 1 endcidrange",
                                    "/WMode 1")});
  return cases;
}

class CIDTextRenderTest : public testing::TestWithParam<TCIDCase> {};

TEST_P(CIDTextRenderTest, MatchesPdftoppm) {
  if (!test::HaveRenderOracles() || !test::HaveTool("mutool")) GTEST_SKIP() << "an oracle is not installed";
  if (FindCMapFile("90ms-RKSJ-V").empty()) GTEST_SKIP() << "poppler-data is not installed";
  test::TTempDir folder;
  const std::string path = folder.File("page.pdf");
  test::WriteFileBytes(path, CIDPagePdf(GetParam().Page));
  const double share = test::DifferentShare(path, 1, 72, u"", "", GetParam().ByMutool);
  EXPECT_GE(share, 0);
  EXPECT_LE(share, kMaxDifferent);
}

INSTANTIATE_TEST_SUITE_P(CIDFonts, CIDTextRenderTest, testing::ValuesIn(CIDCases()),
                         [](const testing::TestParamInfo<TCIDCase>& info) { return info.param.Name; });

// Files whose CID fonts' CFF programs drew their letters squeezed together (2048 and 1400 units per em, in an
// OpenType font and under /FontFile) or drew wrong glyphs (an OpenType one whose glyphs a CIDToGIDMap picks).
TEST(CIDText, RealCFFProgramsDrawAsPdftoppmDoes) {
  if (!test::HaveRenderOracles()) GTEST_SKIP() << "an oracle is not installed";
  for (const char* name : {"issue5084.pdf", "issue5751.pdf", "issue7901.pdf"}) {
    const double share = test::DifferentShare(test::TestDataPath(std::string("real-faults/") + name), 1, 72);
    EXPECT_GE(share, 0) << name;
    EXPECT_LE(share, 0.02) << name;
  }
}

// A CMap that cannot be found is an error of that font, given with the page, which is drawn all the same.
TEST(CIDText, MissingCMapIsReportedWithThePage) {
  TCIDPage page;
  page.Content = "0 0 1 rg 10 10 50 50 re f " + kLine + "<0001 0002> Tj ET";
  page.Encoding = "/No-Such-CMap-H";
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(CIDPagePdf(page), u""), TPDFDocument::kLoaded);
  TMemoryStream bitmap;
  std::string errorText;
  RenderPageToStream(document.PageTree(), 1, kFormatBMP, 72, 90, DefaultGDIPlusSettings(), bitmap, errorText, 2, {});
  EXPECT_EQ(errorText.rfind("font ABCDEF+Shapes: CMap No-Such-CMap-H not found", 0), 0u) << errorText;
  EXPECT_GT(bitmap.Size(), 0);
}

// Japanese CID fonts of either subtype without a program, drawn by an installed Japanese face: the codes of
// UniJIS-UCS2-H become CIDs, and the face is asked for the characters of the CIDs.
TEST(CIDText, InstalledFaceDrawsTheCharactersOfTheCIDs) {
  if (!test::HaveRenderOracles() || InstalledFontNames(kShiftJISCharset).Count() == 0 ||
      FindCMapFile("UniJIS-UCS2-H").empty())
    GTEST_SKIP() << "an oracle, a Japanese face or poppler-data is missing";
  const std::pair<std::string, std::string> fonts[] = {
      {"HeiseiKakuGo-W5", "/CIDFontType0"}, {"HeiseiMin-W3", "/CIDFontType0"}, {"MS-Gothic", "/CIDFontType2"}};
  for (const auto& [name, subtype] : fonts) {
    test::TPageParts parts("BT /F 20 Tf 10 150 Td <65e5672c8a9e306e30c630ad30b930c8> Tj ET",
                           "<< /Font << /F 5 0 R >> >>",
                           {"<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                                " /Encoding /UniJIS-UCS2-H /DescendantFonts [6 0 R] >>",
                            "<< /Type /Font /Subtype " + subtype + " /BaseFont /" + name +
                                " /FontDescriptor 7 0 R /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
                                "/Supplement 2 >> /DW 1000 >>",
                            "<< /Type /FontDescriptor /FontName /" + name +
                                " /Flags 4 /FontBBox [-92 -250 1010 922] /ItalicAngle 0 /Ascent 752 /Descent -221 "
                                "/CapHeight 737 /StemV 114 >>"});
    parts.MediaBox = "[0 0 200 200]";
    test::TTempDir folder;
    const std::string path = folder.File("page.pdf");
    test::WriteFileBytes(path, test::OnePagePdf(parts));
    const double share = test::DifferentShare(path, 1, 72);
    EXPECT_GE(share, 0) << name;
    EXPECT_LE(share, kMaxDifferent) << name;
  }
}

// The text of page 1 in the mode.
std::u16string PageText(const std::string& pdf, std::int32_t mode) {
  TMemoryStream stream(pdf);
  TSmartPDFReader reader(stream);
  TSmartPDFInfo info(reader, u"");
  TSmartPDFDocument document(reader);
  document.SetInformation(&info);
  TPDFFontCollection fonts;
  std::u16string text;
  ExtractPageText(document, fonts, document.GetPageRef(1), mode, {}, text);
  return text;
}

// The lines of a text that hold more than white space, with their white space removed.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text + "\n") {
    if (c == '\n' || c == '\f') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else if (c != ' ' && c != '\r') {
      line += c;
    }
  }
  return lines;
}

std::vector<std::string> PdftotextLines(const std::string& pdf) {
  test::TTempDir folder;
  const std::string path = folder.File("page.pdf");
  test::WriteFileBytes(path, pdf);
  return TextLines(test::RunCommand("pdftotext -q " + test::ShellQuote(path) + " -").Output);
}

TEST(CIDText, PredefinedCMapsWithoutToUnicode) {
  if (!test::HaveTool("pdftotext") || FindCMapFile("UniGB-UCS2-H").empty()) GTEST_SKIP() << "pdftotext or poppler-data missing";
  for (const TCIDCase& c : CIDCases()) {
    if (c.Page.Ordering == "Identity") continue;  // no text to be had without ToUnicode
    const std::string pdf = CIDPagePdf(c.Page);
    std::vector<std::string> expected = PdftotextLines(pdf);
    ASSERT_FALSE(expected.empty()) << c.Name;
    // pdftotext reads Adobe-GB1's proportional Roman CIDs as full-width letters, where the collection's UCS2
    // CMap gives ASCII.
    for (std::string& line : expected) {
      std::u16string wide = UTF8ToWide(line);
      for (char16_t& unit : wide)
        if (c.Page.Ordering == "GB1" && unit >= 0xFF21 && unit <= 0xFF5A) unit = static_cast<char16_t>(unit - 0xFEE0);
      line = WideToUTF8(wide);
    }
    EXPECT_EQ(TextLines(WideToUTF8(PageText(pdf, 0))), expected) << c.Name;
    EXPECT_EQ(TextLines(WideToUTF8(PageText(pdf, 7))), expected) << c.Name;
  }
}

// Three columns of hiragana written vertically, shown in the order middle, right, left: the laid-out text
// reads them right to left, each from the top, as pdftotext does.
TEST(CIDText, VerticalColumnsReadRightToLeft) {
  if (!test::HaveTool("pdftotext") || FindCMapFile("90ms-RKSJ-V").empty()) GTEST_SKIP() << "pdftotext or poppler-data missing";
  TCIDPage page;
  page.Encoding = "/90ms-RKSJ-V";
  page.Ordering = "Japan1";
  page.Content = "BT /F 20 Tf 1 0 0 1 100 190 Tm <82a082a2> Tj <82a4> Tj 1 0 0 1 150 190 Tm <82a982ab82ad> Tj "
                 "1 0 0 1 50 190 Tm [<82b382b5> -200 <82b7>] TJ ET";
  const std::string pdf = CIDPagePdf(page);
  const std::vector<std::string> expected = {"\u304B\u304D\u304F", "\u3042\u3044\u3046", "\u3055\u3057\u3059"};
  ASSERT_EQ(PdftotextLines(pdf), expected);
  EXPECT_EQ(TextLines(WideToUTF8(PageText(pdf, 7))), expected);
}

}  // namespace
}  // namespace pvx
