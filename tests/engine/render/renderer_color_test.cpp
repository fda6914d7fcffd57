// Colour operators, colour-space resources, patterns, shadings and graphics-state dictionaries, checked on
// the pixels they paint.
#include <gtest/gtest.h>

#include "tests/engine/render/render_test_support.h"

namespace pvx {
namespace {

using test::TRenderedDocument;

// The colour spaces, patterns, shadings and parameter sets the cases below name.
const char* kResources =
    "<< /ColorSpace << /CMYKProfile [/ICCBased 5 0 R] /CalRGBProfile [/ICCBased 6 0 R] "
    "/Indexed1 [/Indexed /DeviceRGB 1 <FF000000FF00>] /Red [/Separation /Red /DeviceRGB 7 0 R] "
    "/RedGreen [/DeviceN [/R /G] /DeviceRGB 8 0 R] /Lab1 [/Lab << /WhitePoint [0.9505 1 1.089] >>] "
    "/CalGray1 [/CalGray << /WhitePoint [0.9505 1 1.089] >>] /Pat [/Pattern] /Gray /DeviceGray >> "
    "/Pattern << /Axial 9 0 R /Tiling 11 0 R /Half 12 0 R >> /Shading << /Ramp 10 0 R >> "
    "/ExtGState << /Wide << /LW 30 >> /Half << /ca 0.5 /CA 0.5 >> /Typed << /Type /Other /LW 30 >> >> >>";

// The entries take object numbers from 5 upward in this order, which is how kResources refers to
// them: the first is 5 0 R, the Separation function 7 0 R, the shading 10 0 R and the last 12 0 R.
// An entry inserted or removed in the middle shifts the later numbers, so add new ones at the end.
// The shading serves three users: the sh operator directly and the two PatternType 2 dictionaries,
// so changing its axis or colours moves the expected values of all of them.
const std::vector<std::string> kObjects = {
    test::StreamBody("/N 4", "profile"),
    test::StreamBody("/N 3 /Alternate /CalRGB", "profile"),
    "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>",
    // DeviceN: R and G tints straight into RGB with no blue.
    test::StreamBody("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 0 }"),
    "<< /PatternType 2 /Shading 10 0 R >>",
    "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true true] "
    "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>",
    test::StreamBody("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                     "/Resources << >>",
                     "0 g 0 0 5 5 re f"),
    "<< /PatternType 2 /Shading 10 0 R /Matrix [0.5 0 0 1 0 0] >>",
};

// One painted page and one sampled point. Expected holds blue in the high byte and red in the low
// one: the DeviceN case with tints 1 1 gives red 1, green 1, blue 0, written 0x00FFFF. Rows that
// leave out Tolerance get 24; flat device colours pass 2 to be strict, while CMYK and gradients
// need more room. Name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct TColorCase {
  const char* Name;
  const char* Content;
  double X, Y;
  std::uint32_t Expected;
  int Tolerance = 24;
};

class ColorTest : public testing::TestWithParam<TColorCase> {};

// Each case builds and renders its own document, so no colour or graphics state carries over from
// one row to the next. LastError must stay empty even for rows that name a missing resource or
// give an operand out of range. A failure prints both colours in hexadecimal, in the byte order of
// Expected.
TEST_P(ColorTest, PaintsTheExpectedColour) {
  const TColorCase& c = GetParam();
  test::TPageParts parts(c.Content, kResources, kObjects);
  TRenderedDocument page(parts);
  ASSERT_TRUE(page.Loaded);
  page.Render();
  EXPECT_EQ(page.Renderer.LastError, "");
  EXPECT_TRUE(test::Near(page.At(c.X, c.Y), c.Expected, c.Tolerance))
      << std::hex << page.At(c.X, c.Y) << " instead of " << c.Expected;
}

const TColorCase kColorCases[] = {
    {"Gray", "0.5 g 0 0 100 100 re f", 50, 50, 0x808080, 2},
    {"GrayOutOfRangeStaysGray", "2 g 0 0 100 100 re f", 50, 50, test::kWhite, 2},
    {"RGB", "0 1 0 rg 0 0 100 100 re f", 50, 50, test::kGreen, 2},
    {"CMYKBlack", "0 0 0 1 k 0 0 100 100 re f", 50, 50, test::kBlack, 40},
    {"StrokeGray", "0.5 G 20 w 0 50 m 100 50 l S", 50, 50, 0x808080, 2},
    {"StrokeRGB", "0 0 1 RG 20 w 0 50 m 100 50 l S", 50, 50, test::kBlue, 2},
    {"ICCBasedOfFourComponents", "/CMYKProfile cs 0 0 0 1 sc 0 0 100 100 re f", 50, 50, test::kBlack, 40},
    // A CalRGB alternate is a space the renderer does not know: sc leaves the colour.
    {"ICCBasedWithCalRGBAlternate", "1 0 0 rg /CalRGBProfile cs 0 1 0 sc 0 0 100 100 re f", 50, 50, test::kRed},
    {"IndexedPicksItsPaletteEntry", "/Indexed1 cs 1 sc 0 0 100 100 re f", 50, 50, test::kGreen},
    {"IndexedHoldsALargeIndexToThePalette", "/Indexed1 cs 5 sc 0 0 100 100 re f", 50, 50, test::kGreen},
    {"IndexedHoldsANegativeIndexToThePalette", "/Indexed1 cs -3 sc 0 0 100 100 re f", 50, 50, test::kRed},
    {"SettingASpaceKeepsTheColour", "0 1 0 rg /Gray cs 0 0 100 100 re f", 50, 50, test::kGreen},
    {"SeparationTint", "/Red cs 1 scn 0 0 100 100 re f", 50, 50, test::kRed},
    {"SeparationNoTint", "/Red CS 0 SCN 20 w 0 50 m 100 50 l S", 50, 50, test::kWhite},
    {"DeviceN", "/RedGreen cs 1 1 scn 0 0 100 100 re f", 50, 50, 0x00FFFF},
    {"LabMiddleGray", "/Lab1 cs 50 0 0 sc 0 0 100 100 re f", 50, 50, 0x777777, 12},
    {"CalGrayIsGray", "/CalGray1 cs 0 sc 0 0 100 100 re f", 50, 50, test::kBlack},
    {"AxialPatternLeft", "/Pattern cs /Axial scn 0 0 100 100 re f", 3, 50, test::kRed, 30},
    {"AxialPatternRight", "/Pattern cs /Axial scn 0 0 100 100 re f", 97, 50, test::kBlue, 30},
    {"PatternSpaceFromResources", "/Pat cs /Axial scn 0 0 100 100 re f", 97, 50, test::kBlue, 30},
    // A pattern lies in the page's space whatever the transformation when it is used, placed by its Matrix.
    {"PatternUnderScaling", "q 0.1 0 0 0.1 0 0 cm /Pattern cs /Axial scn 0 0 1000 1000 re f Q", 50, 50, 0x7F007F, 30},
    {"PatternMatrix", "/Pattern cs /Half scn 0 0 100 100 re f", 25, 50, 0x7F007F, 30},
    {"PatternMatrixEnd", "/Pattern cs /Half scn 0 0 100 100 re f", 75, 50, test::kBlue, 30},
    // The cell's black square lies at 0..5 of every 10 units, the rest of the cell is left unpainted.
    {"TilingPatternPaintsItsCell", "1 0 0 rg /Pattern cs /Tiling scn 0 0 100 100 re f", 52, 52, test::kBlack},
    {"TilingPatternLeavesTheRestOfTheCell", "0 0 1 rg 0 0 100 100 re f /Pattern cs /Tiling scn 0 0 100 100 re f", 57,
     57, test::kBlue},
    {"TilingPatternStrokes", "1 0 0 RG /Pattern CS /Tiling SCN 20 w 0 50 m 100 50 l S", 52, 52, test::kBlack},
    {"TilingPatternStrokeLeavesTheRestOfTheCell", "1 0 0 RG /Pattern CS /Tiling SCN 20 w 0 50 m 100 50 l S", 57, 57,
     test::kWhite},
    // A quarter along the axis from red to blue.
    {"ShadingFillsTheClip", "20 20 60 60 re W n /Ramp sh", 25, 50, 0x4000BF, 12},
    {"ShadingStaysInTheClip", "20 20 60 60 re W n /Ramp sh", 10, 50, test::kWhite},
    {"ColourAfterShading", "/Ramp sh 0 1 0 rg 40 40 20 20 re f", 50, 50, test::kGreen},
    {"ExtGStateLineWidth", "0 g /Wide gs 0 50 m 100 50 l S", 50, 62, test::kBlack},
    {"ExtGStateOfAnotherTypeIgnored", "0 g /Typed gs 0 50 m 100 50 l S", 50, 62, test::kWhite},
    {"ExtGStateFillAlpha", "1 0 0 rg /Half gs 0 0 100 100 re f", 50, 50, 0x8080FF, 4},
    {"MissingExtGState", "0 g /Nothing gs 0 0 100 100 re f", 50, 50, test::kBlack},
};

INSTANTIATE_TEST_SUITE_P(Colors, ColorTest, testing::ValuesIn(kColorCases),
                         [](const testing::TestParamInfo<TColorCase>& info) { return info.param.Name; });

TEST(RendererColor, SpacesAndPatternsAreMadeOnceAndKept) {
  // Each resource is selected twice, the Separation space with two different tints, since a tint
  // belongs to the current colour and must not lead to a second space. Nothing is painted:
  // selecting alone has to fill the containers counted below.
  test::TPageParts parts("/Red cs 1 sc /Red cs 0.5 sc /Pattern cs /Axial scn /Pattern cs /Axial scn /Lab1 cs /Lab1 cs",
                         kResources, kObjects);
  TRenderedDocument page(parts);
  page.Render();
  // The containers are read after Render has returned, so the test relies on the renderer keeping
  // their entries beyond the end of the page.
  EXPECT_EQ(page.Renderer.SeparationSpaces.size(), 1u);
  EXPECT_EQ(page.Renderer.Patterns.size(), 1u);
  // Lab spaces are loaded anew at every cs.
  EXPECT_EQ(page.Renderer.LabSpaces.size(), 2u);
}

}  // namespace
}  // namespace pvx
