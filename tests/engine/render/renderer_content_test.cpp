// The interpreter loop, paths, painting, clipping, line style and the state stack, checked on the pixels
// of small built pages (100 x 100 points at 72 DPI: one pixel per point, y down).
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/render/render_test_support.h"

namespace pvx {
namespace {

using test::TRenderedDocument;

// A five-pointed star around (50, 50) drawn through every second corner: its middle has winding number 2.
constexpr const char* kStar = "50 90 m 73.5 17.6 l 12 64.7 l 88 64.7 l 26.5 17.6 l h ";

struct TPixelCase {
  const char* Name;
  std::string Content;
  double X, Y;
  std::uint32_t Expected;
};

class PixelTest : public testing::TestWithParam<TPixelCase> {};

TEST_P(PixelTest, PaintsTheExpectedColour) {
  const TPixelCase& c = GetParam();
  TRenderedDocument page{test::TPageParts(c.Content)};
  ASSERT_TRUE(page.Loaded);
  page.Render();
  EXPECT_EQ(page.Renderer.LastError, "");
  EXPECT_TRUE(test::Near(page.At(c.X, c.Y), c.Expected))
      << std::hex << page.At(c.X, c.Y) << " instead of " << c.Expected;
}

const TPixelCase kPixelCases[] = {
    {"RectangleFill", "1 0 0 rg 10 10 80 80 re f", 50, 50, test::kRed},
    {"OutsideTheFill", "1 0 0 rg 10 10 80 80 re f", 5, 5, test::kWhite},
    {"UpperCaseF", "0 0 1 rg 10 10 80 80 re F", 50, 50, test::kBlue},
    {"Stroke", "0 0 1 RG 10 w 10 50 m 90 50 l S", 50, 50, test::kBlue},
    {"BesideTheStroke", "0 0 1 RG 10 w 10 50 m 90 50 l S", 50, 65, test::kWhite},
    {"NonzeroFillsTheMiddle", std::string("1 0 0 rg ") + kStar + "f", 50, 50, test::kRed},
    {"EvenOddLeavesTheMiddle", std::string("1 0 0 rg ") + kStar + "f*", 50, 50, test::kWhite},
    {"EvenOddFillsThePoints", std::string("1 0 0 rg ") + kStar + "f*", 50, 82, test::kRed},
    {"FillAndStrokeFills", "1 0 0 rg 0 0 1 RG 4 w 20 20 60 60 re B", 50, 50, test::kRed},
    {"FillAndStrokeStrokes", "1 0 0 rg 0 0 1 RG 4 w 20 20 60 60 re B", 20, 50, test::kBlue},
    {"ClosingStroke", "0 0 1 RG 4 w 20 20 m 80 20 l 80 80 l s", 50, 50 + 0.5, test::kBlue},
    {"CurveFill", "0 1 0 rg 10 50 m 10 100 90 100 90 50 c h f", 50, 70, test::kGreen},
    {"EndPathPaintsNothing", "1 0 0 rg 10 10 80 80 re n", 50, 50, test::kWhite},
    {"ClipKeepsInside", "20 20 60 60 re W n 1 0 0 rg 0 0 100 100 re f", 50, 50, test::kRed},
    {"ClipCutsOutside", "20 20 60 60 re W n 1 0 0 rg 0 0 100 100 re f", 10, 10, test::kWhite},
    {"QRestoresTheClip", "q 20 20 60 60 re W n Q 0 0 1 rg 0 0 100 100 re f", 10, 10, test::kBlue},
    {"EvenOddClipHole", "10 10 80 80 re 30 30 40 40 re W* n 1 0 0 rg 0 0 100 100 re f", 50, 50, test::kWhite},
    {"EvenOddClipRing", "10 10 80 80 re 30 30 40 40 re W* n 1 0 0 rg 0 0 100 100 re f", 20, 50, test::kRed},
    {"DashOn", "0 g 10 w [20 20] 0 d 0 50 m 100 50 l S", 10, 50, test::kBlack},
    {"DashOff", "0 g 10 w [20 20] 0 d 0 50 m 100 50 l S", 30, 50, test::kWhite},
    // An odd dash array repeats: [20] is [20 20].
    {"OddDashOff", "0 g 10 w [20] 0 d 0 50 m 100 50 l S", 30, 50, test::kWhite},
    {"DashPhase", "0 g 10 w [20 20] 20 d 0 50 m 100 50 l S", 30, 50, test::kBlack},
    {"ZeroLengthRoundCap", "0 g 1 J 20 w 50 50 m 50 50 l S", 50, 50, test::kBlack},
    {"CmScales", "1 0 0 rg 2 0 0 2 0 0 cm 30 30 10 10 re f", 75, 75, test::kRed},
    {"QRestoresTheMatrix", "q 2 0 0 2 0 0 cm Q 1 0 0 rg 30 30 10 10 re f", 75, 75, test::kWhite},
    {"ExtraOperandsStayBelow", "0 0 1 rg 5 10 10 80 80 re f", 50, 50, test::kBlue},
    {"LastTokenWithoutBlank", "1 0 0 rg 0 0 100 100 re f", 50, 50, test::kRed},
    {"UnbalancedRestores", "Q Q Q 1 0 0 rg 0 0 100 100 re f", 50, 50, test::kRed},
    {"UnknownOperatorsPushed", "BX foo EX 1 0 0 rg ri 0 0 100 100 re f", 50, 50, test::kRed},
    // A comment runs from "%" to the end of its line: it ends the operator written before it, and nothing in
    // it counts, an operator or an unbalanced "(" no more than the rest. Inside a string "%" is a character.
    {"OperatorRightBeforeAComment", "1 0 0 rg 10 10 80 80 re%swatch\nf", 50, 50, test::kRed},
    {"OperatorInAComment", "1 0 0 rg 10 10 80 80 re % f\rn", 50, 50, test::kWhite},
    {"ParenthesisInAComment", "% (fill\n1 0 0 rg 10 10 80 80 re f", 50, 50, test::kRed},
    {"PercentInAString", "(50%) 1 0 0 rg 10 10 80 80 re f", 50, 50, test::kRed},
};

INSTANTIATE_TEST_SUITE_P(Content, PixelTest, testing::ValuesIn(kPixelCases),
                         [](const testing::TestParamInfo<TPixelCase>& info) { return info.param.Name; });

TEST(RendererContent, QRestoresTheMatrixOfItsQ) {
  TRenderedDocument page{test::TPageParts("1 0 0 1 50 50 cm q 2 0 0 2 0 0 cm Q")};
  TPDFPicasso canvas;
  page.Renderer.Matrix = {1, 0, 0, 1, 0, 0};
  page.Renderer.ExecuteContent(&canvas, page.Document.PageTree().GetPage(1), nullptr, {});
  const TPDFMatrix& m = page.Renderer.Matrix;
  EXPECT_EQ(m.a, 1);
  EXPECT_EQ(m.d, 1);
  EXPECT_EQ(m.e, 50);
  EXPECT_EQ(m.f, 50);
}

TEST(RendererContent, EmptyAndOneCharacterContentsDrawNothing) {
  for (const char* content : {"", "f", " "}) {
    TRenderedDocument page{test::TPageParts(content)};
    page.Render();
    EXPECT_EQ(page.Renderer.LastError, "");
    EXPECT_EQ(page.At(50, 50), test::kWhite) << content;
  }
}

TEST(RendererContent, HiddenZeroWidthLineShowsAsThinnestLine) {
  // A zero width is one device pixel: at 150 DPI the line is still painted.
  TRenderedDocument page{test::TPageParts("0 g 0 w 0 50.2 m 100 50.2 l S")};
  page.Render(1, 150);
  bool dark = false;
  for (std::int32_t y = 100; y <= 110; ++y) dark = dark || page.Pixel(100, y) != test::kWhite;
  EXPECT_TRUE(dark);
}

// Content that would make a careless interpreter crash, hang or run out of memory ends quietly.
TEST(RendererContent, HostileContentEndsQuietly) {
  std::string manyStates;
  for (int i = 0; i < 20000; ++i) manyStates += "q ";
  std::string manyOperands;
  for (int i = 0; i < 200000; ++i) manyOperands += "1 ";
  const std::string contents[] = {
      manyStates + "1 0 0 rg 0 0 100 100 re f",
      manyOperands + "1 0 0 rg 0 0 100 100 re f",
      "1e308 0 0 1e308 0 0 cm 0 0 1 1 re f 99999999999999999999999999999999999999 0 m 1 1 l S",
      "0 0 0 0 0 0 cm 0 0 10 10 re f 1 0 0 1 0 0 cm",
      "(unterminated string",
      "<414243",
      "[1 2 3",
      "[1 2] 0 d [",
      "BI /W 10 /H 10 /BPC 8 /CS /G ID abc",
      std::string("\x00\xFF\x80 q (\\\\) Tj ] ] > >> <<", 26),
      "/F9 12 Tf (x) Tj /Im9 Do /Sh9 sh /GS9 gs /CS9 cs 0.5 sc /P9 scn BT ET EMC EMC BDC BMC",
      "-5 w 1e300 M [1e300 -1e300] 1e300 d 0 0 m 100 100 l S",
      std::string(400, '9') + " 0 0 " + std::string(400, '9') + " 0 0 cm 0 0 10 10 re f 0 0 m 5 5 l S",
      "0.000001 0 0 0.000001 0 0 cm 1 0 0 rg 0 0 1 1 re f [0.0000001 0.0000001] 0 d 0 0 m 1 1 l S",
  };
  for (const std::string& content : contents) {
    TRenderedDocument page{test::TPageParts(content)};
    ASSERT_TRUE(page.Loaded);
    page.Render();
    EXPECT_EQ(page.Renderer.LastError, "") << content.substr(0, 40);
  }
}

}  // namespace
}  // namespace pvx

namespace pvx {
namespace {

// Random sequences of operators and operands over resources of every kind: nothing may crash (the
// sanitizers watch), hang or leave the renderer unable to draw the next page.
TEST(RendererContent, RandomContentNeverBreaksTheRenderer) {
  const char* vocabulary[] = {
      "q", "Q", "cm", "w", "J", "j", "M", "d", "gs", "m", "l", "c", "v", "y", "h", "re", "S", "s", "f", "f*",
      "B", "b*", "n", "W", "W*", "CS", "cs", "SC", "SCN", "sc", "scn", "G", "g", "RG", "rg", "K", "k", "sh",
      "BT", "ET", "Tc", "Tw", "Tz", "TL", "Tf", "Tr", "Ts", "Td", "TD", "Tm", "T*", "Tj", "TJ", "'", "\"", "[",
      "]", "Do", "BI", "ID", "EI", "BMC", "BDC", "EMC", "d0", "d1", "0", "1", "-1", "0.5", "100", "-1e9", "1e30",
      "3.5", "99999999999", "-99999999999", "0.0000001", "/F1", "/T3", "/Fm", "/Im", "/Sh", "/GS", "/Sep", "/Pattern", "/DeviceRGB", "/OC", "/Off", "(a)",
      "(ab c)", "<61>", "(", ")", "<", ">", "<<", ">>", "/W", "/H", "/BPC", "/CS", "/G",
  };
  const std::string resources =
      "<< /Font << /F1 5 0 R /T3 6 0 R >> /XObject << /Fm 8 0 R /Im 9 0 R >> /Shading << /Sh 10 0 R >> "
      "/ExtGState << /GS << /LW 2 /ca 0.5 /Font [5 0 R 12] >> >> "
      "/ColorSpace << /Sep [/Separation /X /DeviceCMYK 11 0 R] >> /Properties << /Off 12 0 R >> >>";
  const std::vector<std::string> objects = {
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a 7 0 R >> "
      "/Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [500] /FontBBox [0 0 1 1] >>",
      test::StreamBody("", "500 0 d0 0 0 500 500 re f /Fm Do"),
      test::StreamBody("/Subtype /Form /BBox [0 0 50 50] /Resources << /Font << /T3 6 0 R >> >>",
                       "BT /T3 10 Tf (aaa) Tj ET 0 0 10 10 re f"),
      test::StreamBody("/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", "abcd"),
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>",
      "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 1 0] /N 1 >>",
      "<< /Type /OCG /Name (Off) >>",
  };
  std::uint32_t seed = 12345;
  const auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 400; ++round) {
    std::string content;
    const std::uint32_t length = 20 + next() % 200;
    for (std::uint32_t i = 0; i < length; ++i) {
      content += vocabulary[next() % std::size(vocabulary)];
      content += (next() % 8 == 0) ? "" : " ";
    }
    TRenderedDocument page{test::TPageParts(content, resources, objects)};
    ASSERT_TRUE(page.Loaded);
    page.Render(1, 36);
    page.Render(1, 36, TPDFRenderKind::Text);
  }
  // Still able to draw an ordinary page.
  TRenderedDocument page{test::TPageParts("1 0 0 rg 0 0 100 100 re f")};
  page.Render();
  EXPECT_EQ(page.At(50, 50), test::kRed);
}

}  // namespace
}  // namespace pvx

namespace pvx {
namespace {

// The EPS body after the prolog, one line each, without the closing comment.
std::string EPSBody(const TPDFEPSExport& eps) {
  std::string body;
  bool inBody = false;
  for (std::int32_t i = 0; i < eps.Lines().Count(); ++i) {
    const std::string& line = eps.Lines().Get(i);
    if (line == "%%EOF") break;
    if (inBody) body += line + "\n";
    if (line == "%%ParvixLibrary-End") inBody = true;
  }
  return body;
}

// The EPS kind writes its paths transformed by cm, so the line width of a stroke is transformed too; a path
// both filled and stroked fills a saved copy, since PostScript's fill consumes the path. The v there finds
// only two operands: its missing control point reads (0, 0).
TEST(RendererContent, EPSKindWritesTransformedPathsWithTheirColourAndStyle) {
  TRenderedDocument page{test::TPageParts("10 10 m 20 20 l S 2 0 0 2 0 0 cm 5 5 10 10 re f 1 2 3 4 5 6 c 1 1 m 2 2 v h b")};
  page.Render(1, 72, TPDFRenderKind::EPS);
  EXPECT_EQ(page.Renderer.LastError, "");
  EXPECT_EQ(EPSBody(*page.Renderer.EPSCanvas),
            "q\nn\n10 10 m\n20 20 l\n0 setgray\n1 w\n0 J\n0 j\n10 M\ns\n"
            "n\n10 10 m\n30 10 l\n30 30 l\n10 30 l\nh\nf\n"
            "2 4 6 8 10 12 c\nn\n2 2 m\n2 2 0 0 4 4 c\nh\nh\nq\nf\nQ\n2 w\n0 J\n0 j\n10 M\ns\nQ\n");
}

// State, colours and clips on the EPS kind: the run's own start and each q write a save, Q and the run's
// end the matching restores, and a Q without its q nothing; W* clips even-odd; a colour is written only
// when it changes and again after a restore has undone it.
TEST(RendererContent, EPSKindWritesStateClipAndColours) {
  TRenderedDocument page{test::TPageParts(
      "q 1 0 0 rg 0 0 50 50 re W* n 0 0 10 10 re f 0 0 10 10 re f Q Q Q 0 0 1 RG 3 J 2 j 0.5 M 0 0 m 5 5 l S")};
  page.Render(1, 72, TPDFRenderKind::EPS);
  EXPECT_EQ(page.Renderer.LastError, "");
  EXPECT_EQ(EPSBody(*page.Renderer.EPSCanvas),
            "q\nq\nn\n0 0 m\n50 0 l\n50 50 l\n0 50 l\nh\nW*\n"
            "n\n0 0 m\n10 0 l\n10 10 l\n0 10 l\nh\n1 0 0 setrgbcolor\nf\n"
            "n\n0 0 m\n10 0 l\n10 10 l\n0 10 l\nh\nf\nQ\nQ\n"
            "n\n0 0 m\n5 5 l\n0 0 1 setrgbcolor\n1 w\n2 J\n2 j\n1 M\ns\n");
}

}  // namespace
}  // namespace pvx
