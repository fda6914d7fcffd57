// Standard fonts without program, drawn by pdfprobe render and by pdftoppm (both take installed stand-in
// faces) and compared glyph ink against glyph ink. Two renderers never place every edge pixel alike, so the
// measure forgives one pixel: the share of ink pixels of either picture with no ink within one pixel in the
// other. The sans face drawn at the serif or monospace font's widths, which is what a wrong stand-in looks
// like, serves as the yardstick the right face must beat clearly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/font_encodings.h"
#include "tests/engine/images/outside_tools.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

constexpr int kDPI = 144;
constexpr std::string_view kLine = "Quick jumps, fox glyph 0123 WAV";

// Which pixels of a picture file are dark, read through ImageMagick; empty when the file cannot be read.
struct TInk {
  explicit TInk(const std::string& picture) {
    const test::TCommandResult size = test::RunCommand("identify -format '%w %h' " + test::ShellQuote(picture));
    if (size.Status != 0 || std::sscanf(size.Output.c_str(), "%d %d", &Width, &Height) != 2) return;
    const std::string raw = picture + ".gray";
    if (test::RunCommand("convert " + test::ShellQuote(picture) + " -colorspace Gray -depth 8 gray:" +
                         test::ShellQuote(raw))
            .Status != 0)
      return;
    const std::string gray = test::ReadFileBytes(raw);
    if (Width <= 0 || Height <= 0 || gray.size() != static_cast<std::size_t>(Width) * Height) return;
    Dark.resize(gray.size());
    for (std::size_t i = 0; i < gray.size(); ++i) Dark[i] = static_cast<unsigned char>(gray[i]) < 128;
  }

  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < Width && y < Height && Dark[static_cast<std::size_t>(y) * Width + x];
  }
  bool Near(int x, int y) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (At(x + dx, y + dy)) return true;
    return false;
  }

  int Width = 0;
  int Height = 0;
  std::vector<bool> Dark;
};

// The share of the ink of both pictures that finds no ink within one pixel in the other.
double UnmatchedInk(const TInk& a, const TInk& b) {
  std::int64_t ink = 0;
  std::int64_t unmatched = 0;
  for (const auto& [from, to] : {std::pair{&a, &b}, std::pair{&b, &a}})
    for (int y = 0; y < from->Height; ++y)
      for (int x = 0; x < from->Width; ++x)
        if (from->At(x, y)) {
          ++ink;
          if (!to->Near(x, y)) ++unmatched;
        }
  return ink == 0 ? 1 : static_cast<double>(unmatched) / static_cast<double>(ink);
}

// A page showing kLine in a font without program; widths, when given, are the /Widths of codes 32..126.
std::vector<std::string> PageObjects(std::int32_t number, const std::string& baseFont, const std::string& widths) {
  std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /" + baseFont + " /Encoding /WinAnsiEncoding";
  if (!widths.empty()) font += " /FirstChar 32 /LastChar 126 /Widths [" + widths + "]";
  const std::string content = "BT /F1 24 Tf 10 20 Td (" + std::string(kLine) + ") Tj ET";
  return {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 60] /Resources << /Font << /F1 " +
              std::to_string(number + 2) + " 0 R >> >> /Contents " + std::to_string(number + 1) + " 0 R >>",
          test::StreamBody("", content), font + " >>"};
}

// The standard font's widths of codes 32..126, as a /Widths array's items.
std::string StandardWidths(std::int32_t standardFont) {
  TCodeStrings names;
  TCodeWidths widths{};
  GetEncodingGlyphNames(kEncodingWinAnsi, names);
  GetStandardWidths(standardFont, names, widths);
  std::string items;
  for (int code = 32; code <= 126; ++code) items += std::to_string(static_cast<int>(widths[static_cast<std::size_t>(code)])) + " ";
  return items;
}

// One page per font (a BaseFont and its widths), drawn by us and by pdftoppm: the ink of ours, then of theirs.
void DrawPages(const std::vector<std::pair<std::string, std::string>>& fonts, std::vector<TInk>& ours,
               std::vector<TInk>& theirs) {
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (const auto& [baseFont, widths] : fonts) {
    const auto number = static_cast<std::int32_t>(bodies.size()) + 1;
    kids += std::to_string(number) + " 0 R ";
    for (std::string& body : PageObjects(number, baseFont, widths)) bodies.push_back(std::move(body));
  }
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(fonts.size()) + " >>";
  test::TTempDir folder;
  const std::string pdf = folder.File("fonts.pdf");
  test::WriteFileBytes(pdf, test::BuildPdf(bodies));
  for (std::size_t page = 1; page <= fonts.size(); ++page) {
    const std::string number = std::to_string(page);
    const std::string mine = folder.File("ours" + number + ".png");
    ASSERT_EQ(test::RunCommand(std::string(PVX_PDFPROBE) + " render " + test::ShellQuote(pdf) + " " + number + " " +
                               test::ShellQuote(mine) + " --dpi " + std::to_string(kDPI))
                  .Status,
              0);
    const std::string base = folder.File("theirs" + number);
    ASSERT_EQ(test::RunCommand("pdftoppm -png -r " + std::to_string(kDPI) + " -f " + number + " -l " + number +
                               " -singlefile " + test::ShellQuote(pdf) + " " + test::ShellQuote(base))
                  .Status,
              0);
    ours.emplace_back(mine);
    theirs.emplace_back(base + ".png");
    ASSERT_FALSE(ours.back().Dark.empty()) << page;
    ASSERT_FALSE(theirs.back().Dark.empty()) << page;
  }
}

TEST(StandardFontRendering, StandInFacesMatchPdftoppm) {
  if (!test::HaveTool("pdftoppm") || !test::HaveTool("convert") || !test::HaveTool("identify"))
    GTEST_SKIP() << "pdftoppm or ImageMagick is not installed";
  // Pages: Times-Roman, Courier, Helvetica-Bold, then Helvetica at the widths of Times-Roman and of Courier.
  std::vector<TInk> ours;
  std::vector<TInk> theirs;
  ASSERT_NO_FATAL_FAILURE(DrawPages({{"Times-Roman", ""},
                                     {"Courier", ""},
                                     {"Helvetica-Bold", ""},
                                     {"Helvetica", StandardWidths(9)},
                                     {"Helvetica", StandardWidths(1)}},
                                    ours, theirs));
  const double times = UnmatchedInk(ours[0], theirs[0]);
  const double courier = UnmatchedInk(ours[1], theirs[1]);
  const double helveticaBold = UnmatchedInk(ours[2], theirs[2]);
  const double sansAsTimes = UnmatchedInk(ours[3], theirs[0]);
  const double sansAsCourier = UnmatchedInk(ours[4], theirs[1]);
  std::printf("unmatched ink: Times %.3f (sans %.3f), Courier %.3f (sans %.3f), Helvetica-Bold %.3f\n", times,
              sansAsTimes, courier, sansAsCourier, helveticaBold);
  // Measured: 0 for each, the faces being pdftoppm's own (URW's clones); Liberation's Times and Helvetica, which
  // stood in for them before, left 0.018 and 0.017; the sans face at the same widths leaves 0.2 and 0.37.
  EXPECT_LT(times, 0.005);
  EXPECT_LT(courier, 0.005);
  EXPECT_LT(helveticaBold, 0.005);
  EXPECT_LT(times * 2, sansAsTimes);
  EXPECT_LT(courier * 2, sansAsCourier);
}

// Helvetica's obliques are drawn by URW's clone, as pdftoppm draws them: Arial's italics (Liberation's) stood
// in and sat two to three pixels left of its glyphs.
TEST(StandardFontRendering, HelveticaObliquesMatchPdftoppm) {
  if (!test::HaveTool("pdftoppm") || !test::HaveTool("convert") || !test::HaveTool("identify"))
    GTEST_SKIP() << "pdftoppm or ImageMagick is not installed";
  std::vector<TInk> ours;
  std::vector<TInk> theirs;
  ASSERT_NO_FATAL_FAILURE(DrawPages({{"Helvetica-Oblique", ""}, {"Helvetica-BoldOblique", ""}}, ours, theirs));
  for (std::size_t page = 0; page < ours.size(); ++page) EXPECT_LT(UnmatchedInk(ours[page], theirs[page]), 0.05) << page;
}

// The rightmost column of a picture with ink in it; -1 when it has none.
int InkRightEdge(const TInk& ink) {
  for (int x = ink.Width - 1; x >= 0; --x)
    for (int y = 0; y < ink.Height; ++y)
      if (ink.At(x, y)) return x;
  return -1;
}

// Where a line ends follows from the font's widths, whichever face stands in: a space drawn too wide or
// glyphs drawn wider than their widths end it far from where pdftoppm ends it. Before the fixes that came
// with these cases, the line ended 80 and 12 pixels further right, the stand-in face's .notdef box was
// drawn for the space, and a face whose "m" had only MissingWidth was drawn narrower.
TEST(StandardFontRendering, LinesEndWherePdftoppmEndsThem) {
  if (!test::HaveTool("pdftoppm") || !test::HaveTool("convert") || !test::HaveTool("identify"))
    GTEST_SKIP() << "pdftoppm or ImageMagick is not installed";
  // Arial Narrow's widths are Arial's (Helvetica's) at 82 percent.
  TCodeStrings names;
  TCodeWidths helvetica{};
  GetEncodingGlyphNames(kEncodingWinAnsi, names);
  constexpr std::int32_t kHelveticaGroup = 5;
  GetStandardWidths(kHelveticaGroup, names, helvetica);
  std::string narrow;
  for (int code = 32; code <= 126; ++code)
    narrow += std::to_string(std::lround(helvetica[static_cast<std::size_t>(code)] * 0.82)) + " ";
  // Times' widths up to "l": "m" lies past LastChar and has no more than MissingWidth.
  TCodeWidths times{};
  constexpr std::int32_t kTimesGroup = 9;
  GetStandardWidths(kTimesGroup, names, times);
  std::string upToL;
  for (int code = 32; code <= 'l'; ++code) upToL += std::to_string(std::lround(times[static_cast<std::size_t>(code)])) + " ";
  struct TCase {
    const char* Name;
    std::string Font;
    const char* Text;
    // Of the ink, the share with no ink of the other picture near it.
    double MaxUnmatched = 0.03;
  };
  const TCase cases[] = {
      {"code 32 mapped to .notdef in a standard font",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding "
       "/Differences [ 32 /.notdef ] >> >>",
       "Hello big World"},
      {"a narrow face without program",
       "<< /Type /Font /Subtype /TrueType /BaseFont /ArialNarrow /Encoding /WinAnsiEncoding /FirstChar 32 "
       "/LastChar 126 /Widths [" + narrow + "] /FontDescriptor << /Type /FontDescriptor /FontName /ArialNarrow "
       "/Flags 32 /FontBBox [-200 -300 1200 1000] /ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 700 "
       "/StemV 80 >> >>",
       "Hamburgefonstiv 0123 mm"},
      {"a face named by its family name, \"m\" past LastChar",
       "<< /Type /Font /Subtype /TrueType /BaseFont /Times#20New#20Roman /Encoding /WinAnsiEncoding /FirstChar 32 "
       "/LastChar 108 /Widths [" + upToL + "] /FontDescriptor << /Type /FontDescriptor /FontName "
       "/Times#20New#20Roman /Flags 32 /FontBBox [-568 -216 2046 693] /ItalicAngle 0 /Ascent 891 /Descent -216 "
       "/CapHeight 693 /StemV 40 /MissingWidth 507 >> >>",
       "Field badge 0123 HIJACKED",
       // Times New Roman stands in for itself by Liberation Serif here and by URW's Times in pdftoppm: their
       // glyphs differ ("J", "g"), 0.049 of the ink; the sans face narrowed to the width of "m" left 0.56.
       0.07},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string content = std::string("BT /F1 40 Tf 10 20 Td (") + c.Text + ") Tj ET";
    test::TTempDir folder;
    const std::string pdf = folder.File("line.pdf");
    test::WriteFileBytes(
        pdf, test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 70] /Resources << /Font << /F1 5 0 R "
                             ">> >> /Contents 4 0 R >>",
                             test::StreamBody("", content), c.Font}));
    const std::string mine = folder.File("ours.png");
    ASSERT_EQ(test::RunCommand(std::string(PVX_PDFPROBE) + " render " + test::ShellQuote(pdf) + " 1 " +
                               test::ShellQuote(mine) + " --dpi " + std::to_string(kDPI))
                  .Status,
              0);
    const std::string base = folder.File("theirs");
    ASSERT_EQ(test::RunCommand("pdftoppm -png -r " + std::to_string(kDPI) + " -singlefile " + test::ShellQuote(pdf) +
                               " " + test::ShellQuote(base))
                  .Status,
              0);
    const TInk ourInk(mine);
    const TInk theirInk(base + ".png");
    const int ours = InkRightEdge(ourInk);
    const int theirs = InkRightEdge(theirInk);
    std::printf("%s: ink ends at %d, pdftoppm's at %d; unmatched ink %.3f\n", c.Name, ours, theirs,
                UnmatchedInk(ourInk, theirInk));
    ASSERT_GT(theirs, 0);
    // Faces differ by a pixel or two in where a glyph's ink ends. A box drawn for .notdef leaves 0.05 of the
    // ink unmatched, glyphs at the stand-in face's own widths 0.3; the right glyphs 0.012.
    EXPECT_NEAR(ours, theirs, 4);
    EXPECT_LT(UnmatchedInk(ourInk, theirInk), c.MaxUnmatched);
  }
}

}  // namespace
}  // namespace pvx
