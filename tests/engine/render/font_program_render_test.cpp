// Embedded font programs that are unusual or damaged, drawn beside pdftoppm's rendering (or mutool's, where
// pdftoppm cannot read the program): character maps of every format, a loca format the head gets wrong,
// programs filed under another FontFile key than their kind's. Every page shows four glyphs of distinct shapes,
// so that boxes, missing or wrong glyphs change far more than 1 % of the page. A program no reader can use is
// drawn with the installed face that stands in for the font, and the page's errors say so.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/render/page_render.h"
#include "tests/engine/render/pdftoppm_share.h"
#include "tests/engine/render/shapes_fonts.h"
#include "tests/support/readme_fonts.h"

namespace pvx {
namespace {

constexpr double kMaxDifferent = 0.01;
// Real files, whose text runs over more of the page.
constexpr double kMaxDifferentRealFile = 0.02;

// The faces standing in for fonts a page does not embed are those the README installs, for us and for pdftoppm.
const bool kReadmeFontsOnly = test::UseReadmeFontsOnly();
// Where the loca format lies in the head table.
constexpr std::size_t kIndexToLocFormatOffset = 50;
// Where the glyph count lies in the maxp table.
constexpr std::size_t kNumGlyphsOffset = 4;

// The four shapes under the codes A to D.
const std::string kLine = "BT /F 40 Tf 10 80 Td (ABCD) Tj ET";

struct TProgramCase {
  const char* Name = "";
  std::string Program;
  std::string Subtype = "/TrueType";
  std::string FileKey = "FontFile2";
  // Entries of the program stream besides its length.
  std::string StreamEntries;
  // pdftoppm does not read the program (or, without Widths, not its advances); mutool does.
  bool ByMutool = false;
  // The font dictionary gives FirstChar, LastChar and Widths.
  bool Widths = true;
  // The font's /Encoding; none when empty.
  std::string Encoding = "/WinAnsiEncoding";
  // The page shows this line.
  std::string Content = kLine;
};

std::ostream& operator<<(std::ostream& out, const TProgramCase& c) { return out << c.Name; }

TProgramCase Case(const char* name, std::string program, std::string subtype = "/TrueType",
                  std::string fileKey = "FontFile2", std::string streamEntries = "") {
  TProgramCase c;
  c.Name = name;
  c.Program = std::move(program);
  c.Subtype = std::move(subtype);
  c.FileKey = std::move(fileKey);
  c.StreamEntries = std::move(streamEntries);
  return c;
}

// Objects: 5 the font, 6 its descriptor (flagged non-symbolic), 7 the program. With direct, the font dictionary
// is written in the page's Font resources and object 5 is null.
std::string ProgramPagePdf(const TProgramCase& c, const std::string& content, bool direct = false) {
  // Widths for codes 1 to 4 and A to D.
  std::string widths;
  for (int code = 1; code <= 68; ++code) widths += code <= 4 || code >= 65 ? "800 " : "0 ";
  const std::string font = "<< /Type /Font /Subtype " + c.Subtype + " /BaseFont /ABCDEF+Shapes " +
                           (c.Widths ? "/FirstChar 1 /LastChar 68 /Widths [" + widths + "] " : "") +
                           "/FontDescriptor 6 0 R " + (c.Encoding.empty() ? "" : "/Encoding " + c.Encoding) + " >>";
  test::TPageParts parts(content, "<< /Font << /F " + (direct ? font : "5 0 R") + " >> >>",
                         {direct ? "null" : font,
                          "<< /Type /FontDescriptor /FontName /ABCDEF+Shapes /Flags 32 /FontBBox [0 0 800 800] "
                          "/ItalicAngle 0 /Ascent 800 /Descent 0 /CapHeight 800 /StemV 80 /" + c.FileKey + " 7 0 R >>",
                          test::StreamBody(c.StreamEntries, c.Program)});
  parts.MediaBox = "[0 0 200 200]";
  return test::OnePagePdf(parts);
}

// The shapes font whose only map, a Windows one of the encoding given, holds codes A to D in the subtable given.
std::string MappedShapes(const std::string& subtable, std::uint16_t encoding = 1) {
  return test::ShapesFont({{3, encoding, subtable}});
}

// A Windows Unicode map of the codes A to D to the four shapes.
std::vector<test::TCmapSubtable> UnicodeMap() { return {{3, 1, test::CmapFormat4({{0x41, 0x44, -0x40, {}}})}}; }

std::vector<TProgramCase> ProgramCases() {
  std::vector<TProgramCase> cases;
  // Character maps in the formats of 32-bit codes (8, 10, 12, 13) and of one- and two-byte codes (2), the only
  // maps of their fonts: an Arial-like font whose (3,1) and (1,0) maps are both of format 12 drew boxes.
  const std::string groups = test::CmapFormat12({{0x41, 0x44, 1}});
  cases.push_back(Case("Format12MapsOnly", test::ShapesFont({{1, 0, groups}, {3, 1, groups}})));
  cases.push_back(Case("Format12FullRepertoireMap", MappedShapes(groups, 10)));
  cases.push_back(Case("Format13Map", MappedShapes(test::CmapGroups(13, {{0x41, 0x42, 1}, {0x43, 0x44, 3}}))));
  cases.push_back(Case("Format2Map", MappedShapes(test::CmapFormat2(0x41, {4, 3, 2, 1}))));
  TProgramCase wide = Case("Format10Map", MappedShapes(test::CmapFormat10(0x41, {4, 3, 2, 1})));
  wide.ByMutool = true;
  cases.push_back(wide);
  TProgramCase mixed = Case("Format8Map", MappedShapes(test::CmapGroups(8, {{0x41, 0x44, 1}})));
  mixed.ByMutool = true;
  cases.push_back(mixed);
  // A symbol map that holds each code twice, as itself and in the 0x2000 row, the shapes reversed there (a
  // barcode font held 0x30 and 0x2030): the code's own entry counts, not the last of its low byte.
  cases.push_back(Case("SymbolMapWithEachCodeTwice",
                       MappedShapes(test::CmapFormat4({{0x41, 0x44, -0x40, {}}, {0x2041, 0x2044, 0, {4, 3, 2, 1}}}), 0)));
  // The same with the twins in the symbol area: both peers take the code as it is first.
  cases.push_back(Case("SymbolMapWithEachCodeInTheSymbolAreaToo",
                       MappedShapes(test::CmapFormat4({{0x41, 0x44, -0x40, {}}, {0xF041, 0xF044, 0, {4, 3, 2, 1}}}), 0)));
  const std::vector<test::TCmapSubtable> unicodeMap = UnicodeMap();
  // The shapes with long loca offsets, two bytes of a table (at an offset within it) overwritten.
  const auto longLoca = [&unicodeMap](const char* tag, std::size_t offset, const std::string& bytes) {
    test::TSfntBuilder font = test::TestFont(test::ShapeGlyphs(), unicodeMap);
    font.Tables["head"] = test::HeadTable(1000, 1);
    font.SetGlyphs(test::ShapeGlyphs(), 1);
    std::string program = test::WithBearingsAtBoxes(font.Build());
    program.replace(test::GetU32(program, program.find(tag) + 8) + offset, 2, bytes);
    return program;
  };
  // Long loca offsets under a head that gives their format as 256.
  cases.push_back(Case("LocaFormatOutsideZeroAndOne", longLoca("head", kIndexToLocFormatOffset, std::string("\1\0", 2))));
  // Long loca offsets for fewer glyphs than maxp counts (a table of 67 offsets under a count of 77 was read as
  // short offsets, and every glyph drawn as a box).
  cases.push_back(
      Case("LongLocaShorterThanTheGlyphCount", longLoca("maxp", kNumGlyphsOffset, std::string("\0\14", 2))));
  {
    // Codes below 32 of a non-symbolic font without an encoding, which its own character map gives glyphs:
    // a Windows Unicode map of format 4, Macintosh maps of formats 0 and 6.
    const std::vector<test::TCmapSubtable> maps[] = {{{3, 1, test::CmapFormat4({{1, 4, 0, {}}})}},
                                                      {{1, 0, test::CmapFormat0({0, 1, 2, 3, 4})}},
                                                      {{1, 0, test::CmapFormat6(1, {1, 2, 3, 4})}}};
    const char* const names[] = {"CodesBelow32ThroughTheUnicodeMap", "CodesBelow32ThroughAMacintoshMap",
                                 "CodesBelow32ThroughATrimmedMacintoshMap"};
    for (std::size_t i = 0; i < std::size(maps); ++i) {
      TProgramCase c = Case(names[i], test::ShapesFont(maps[i]));
      c.Encoding.clear();
      c.Content = "BT /F 40 Tf 10 80 Td <01020304> Tj ET";
      cases.push_back(c);
    }
  }
  {
    // CFF programs whose FontMatrix slants or shifts the glyphs besides scaling them were drawn upright and
    // in place.
    TProgramCase slanted = Case("SlantedCFF", test::ShapesCFF({}, 2048, "", {"0.0001220703125"}), "/Type1",
                                "FontFile3", "/Subtype /Type1C");
    TProgramCase shifted = Case("ShiftedCFF", test::ShapesCFF({}, 2048, "", {"0", "0.05", "0.1"}), "/Type1",
                                "FontFile3", "/Subtype /Type1C");
    TProgramCase openType =
        Case("SlantedOpenTypeCFF", test::OpenTypeOf(test::ShapesCFF({}, 2048, "", {"0.0001220703125"}), 5, 2048),
             "/Type1", "FontFile3", "/Subtype /OpenType");
    for (const TProgramCase& c : {slanted, shifted, openType}) cases.push_back(c);
  }
  const std::string unicodeShapes = test::ShapesFont(unicodeMap);
  // Programs under the key of another kind.
  cases.push_back(Case("CFFUnderFontFile", test::ShapesCFF({}), "/Type1", "FontFile"));
  const std::string openType = "/Subtype /OpenType";
  cases.push_back(Case("TrueTypeUnderFontFile3", unicodeShapes, "/TrueType", "FontFile3", openType));
  cases.push_back(Case("TrueTypeUnderFontFile3OfAType1Font", unicodeShapes, "/Type1", "FontFile3", openType));
  cases.push_back(Case("OpenTypeCFFUnderFontFile", test::OpenTypeOf(test::ShapesCFF({}), 5), "/Type1", "FontFile"));
  // Without Widths the program's own advances count (every glyph took 750 thousandths): hmtx, or the widths
  // of the charstrings (800 from a nominalWidthX of 500). pdftoppm takes none of them.
  {
    test::TSfntBuilder font = test::TestFont(test::ShapeGlyphs(), unicodeMap);
    font.Tables["hmtx"] = test::HmtxTable({900, 1000, 1100, 1200, 1300});
    TProgramCase trueType = Case("TrueTypeWithoutWidths", test::WithBearingsAtBoxes(font.Build()));
    TProgramCase cff = Case("CFFWithoutWidths", test::ShapesCFF({}, 1000, test::DictInt(500) + "\x15"), "/Type1",
                            "FontFile3", "/Subtype /Type1C");
    for (TProgramCase* c : {&trueType, &cff}) {
      c->Widths = false;
      c->ByMutool = true;
      cases.push_back(*c);
    }
  }
  return cases;
}

class FontProgramRenderTest : public testing::TestWithParam<TProgramCase> {};

TEST_P(FontProgramRenderTest, MatchesPdftoppm) {
  if (!test::HaveRenderOracles() || !test::HaveTool("mutool")) GTEST_SKIP() << "an oracle is not installed";
  test::TTempDir folder;
  const std::string path = folder.File("page.pdf");
  test::WriteFileBytes(path, ProgramPagePdf(GetParam(), GetParam().Content));
  const double share = test::DifferentShare(path, 1, 72, u"", "", GetParam().ByMutool);
  EXPECT_GE(share, 0);
  EXPECT_LE(share, kMaxDifferent);
}

INSTANTIATE_TEST_SUITE_P(Programs, FontProgramRenderTest, testing::ValuesIn(ProgramCases()),
                         [](const testing::TestParamInfo<TProgramCase>& info) { return info.param.Name; });

// Programs that give no glyphs (no data, data of no known kind, a font without glyphs): the text is drawn with
// the installed face that stands in for the font, and the page's errors name the font.
TEST(FontProgram, UnusableProgramDrawsTheSubstituteFace) {
  const std::vector<TProgramCase> cases = {
      Case("empty FontFile3", "", "/Type1", "FontFile3", "/Subtype /Type1C"),
      Case("no font data", "not a font at all"),
      Case("a TrueType font without glyphs", test::TestFont({}, {}).Build()),
      // Outlines of no known size, which other readers refuse as well.
      Case("a TrueType font whose head gives an em of 0",
           test::TestFont(test::ShapeGlyphs(), UnicodeMap(), test::PostTableVersion(0x00030000), 0).Build()),
      Case("a TrueType font without a head table", [] {
        test::TSfntBuilder font = test::TestFont(test::ShapeGlyphs(), UnicodeMap());
        font.Tables.erase("head");
        return font.Build();
      }()),
  };
  for (const TProgramCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(ProgramPagePdf(c, kLine), u""), TPDFDocument::kLoaded);
    TMemoryStream bitmap;
    std::string errorText;
    RenderPageToStream(document.PageTree(), 1, kFormatBMP, 72, 90, DefaultGDIPlusSettings(), bitmap, errorText, 2, {});
    EXPECT_EQ(errorText, "font ABCDEF+Shapes: embedded font program unusable, substitute face drawn");
    // Ink where the line is: the stand-in face's glyphs.
    test::TRenderedDocument ours(ProgramPagePdf(c, kLine));
    ours.Render(1, 72);
    int dark = 0;
    for (int y = 80; y < 130; ++y)
      for (int x = 10; x < 150; ++x) dark += (ours.Pixel(x, y) & 0xFF) < 128 ? 1 : 0;
    EXPECT_GT(dark, 100);
  }
}

// A font written directly in the page's resources and selected by a thousand Tf operators loads once (it
// loaded again at every one), and the page draws as pdftoppm draws it.
TEST(FontProgram, FontWrittenInTheResourcesLoadsOnce) {
  std::string content = "BT ";
  for (int i = 0; i < 1000; ++i) content += "/F 40 Tf ";
  content += "10 80 Td (A) Tj /F 40 Tf (B) Tj /F 40 Tf (C) Tj /F 40 Tf (D) Tj ET";
  const std::string pdf =
      ProgramPagePdf(Case("direct", test::ShapesFont(UnicodeMap())),
                     content, true);
  test::TRenderedDocument ours(pdf);
  ASSERT_TRUE(ours.Loaded);
  ours.Render(1, 72);
  EXPECT_EQ(ours.Fonts.Fonts.size(), 1u);
  if (!test::HaveRenderOracles()) GTEST_SKIP() << "an oracle is not installed";
  test::TTempDir folder;
  const std::string path = folder.File("page.pdf");
  test::WriteFileBytes(path, pdf);
  const double share = test::DifferentShare(path, 1, 72);
  EXPECT_GE(share, 0);
  EXPECT_LE(share, kMaxDifferent);
}

// Type 1 programs of real files draw as mutool draws their crop boxes, with no error: one in PFB segments
// whose Subrs a text conversion lengthened was declared unusable (a substitute drawn), the letters of one in
// 2048 units per em whose FontInfo holds << >> dictionaries were drawn twice their size.
TEST(FontProgram, Type1ProgramsOfRealFiles) {
  for (const char* name : {"issue14462_reduced.pdf", "issue7769.pdf"}) {
    SCOPED_TRACE(name);
    const std::string path = test::TestDataPath(std::string("real-faults/") + name);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(test::ReadFileBytes(path), u""), TPDFDocument::kLoaded);
    TMemoryStream bitmap;
    std::string errorText;
    RenderPageToStream(document.PageTree(), 1, kFormatBMP, 72, 90, DefaultGDIPlusSettings(), bitmap, errorText, 2, {});
    EXPECT_EQ(errorText, "");
    if (!test::HaveRenderOracles() || !test::HaveTool("mutool")) continue;
    const double share = test::DifferentShare(path, 1, 72, u"", "", true);
    EXPECT_GE(share, 0);
    EXPECT_LE(share, kMaxDifferent);
  }
}

// Real files: a TrueType subset whose head gives an em of 0 (a byte of its data is lost, so maxp, OS/2 and head
// are read one byte off) drew one box; pdftoppm and mutool refuse the program and draw "Bug 1050040" in a
// stand-in face. A simple TrueType font whose /Encoding is /Identity-H drew nothing.
TEST(FontProgram, RealFilesDrawAsPdftoppm) {
  struct TCase {
    const char* File;
    const char* Errors;
  };
  const TCase cases[] = {
      {"bug1050040.pdf", "font BMDGHB+TimesNewRoman: embedded font program unusable, substitute face drawn"},
      {"issue5701.pdf", ""},
  };
  if (!test::HaveRenderOracles()) GTEST_SKIP() << "an oracle is not installed";
  ASSERT_TRUE(kReadmeFontsOnly) << "the fonts scripts/setup.sh installs are missing";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string path = test::TestDataPath(std::string("real-faults/") + c.File);
    const std::string pdf = test::ReadFileBytes(path);
    if (pdf.empty()) GTEST_SKIP() << path << " is missing";
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(pdf, u""), TPDFDocument::kLoaded);
    TMemoryStream bitmap;
    std::string errorText;
    RenderPageToStream(document.PageTree(), 1, kFormatBMP, 72, 90, DefaultGDIPlusSettings(), bitmap, errorText, 2, {});
    EXPECT_EQ(errorText, c.Errors);
    const double share = test::DifferentShare(path, 1, 72);
    EXPECT_GE(share, 0);
    EXPECT_LE(share, kMaxDifferentRealFile);
  }
}

}  // namespace
}  // namespace pvx
