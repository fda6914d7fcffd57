// Axial shadings read into colour ramps: real files against what pdftoppm paints, and the entries that make
// a shading paintable or leave it empty.
#include "engine/images/axial_pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/pdf_structure.h"
#include "engine/images/gradient_stops.h"
#include "engine/images/pdf_function.h"
#include "engine/images/shading_brushes.h"
#include "tests/engine/images/outside_tools.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

// The ramp's colour channel at t along the axis, interpolated between samples as a gradient brush does.
double RampAt(const TPVXPattern& pattern, double t, int channel) {
  // Samples are evenly spaced, so t scales to a place between sample indexes. With 2 samples and t
  // = 0.25 the position is 0.25, which mixes 75% of sample 0 with 25% of sample 1. Clamping holds
  // the end colours outside the axis.
  const double position = std::clamp(t, 0.0, 1.0) * (pattern.GetSampleCount() - 1);
  // At t = 1 the position is the last index, and without the cap low + 1 would run past the ramp.
  // With 2 samples low stays 0 and the fraction becomes 1, which gives the last sample. This needs
  // a ramp of at least two samples, so callers assert the kind first.
  const int low = std::min(static_cast<int>(position), pattern.GetSampleCount() - 2);
  const double fraction = position - low;
  return pattern.GetSample(low, channel) * (1 - fraction) + pattern.GetSample(low + 1, channel) * fraction;
}

// Compares the ramp with the pixels pdftoppm paints along a horizontal axis on one row of a page.
void ExpectRampMatchesPage(const TPVXPattern& pattern, const test::TRenderedPage& page, int row) {
  // Just the two x coordinates are used, so the axis must be level and run left to right, and the
  // page must be rendered at one pixel per unit. With x1 at or below x0 the loop would compare
  // nothing and still pass.
  const double x0 = pattern.GetCoord(0), x1 = pattern.GetCoord(2);
  // The end pixels are left out, since the shading's edge may cover them in part. For an axis from
  // 72 to 500 the columns are 73, 78 and so on up to 498.
  for (int x = static_cast<int>(x0) + 1; x < static_cast<int>(x1) - 1; x += 5) {
    for (int channel = 0; channel < 3; ++channel) {
      // At column 73 of the 72 to 500 axis t is 1/428, so a red channel falling from 1 to 0 gives
      // 254.4, rounded to 254.
      const long ours = std::lround(RampAt(pattern, (x - x0) / (x1 - x0), channel) * 255);
      // Two levels of 255 allow for rounding and for where inside a pixel the colour is taken:
      // half a pixel on a 400 wide axis moves a full linear ramp by about 0.3 of a level.
      EXPECT_LE(std::abs(ours - page.Channel(x, row, channel)), 2) << "column " << x << " channel " << channel;
    }
  }
}

// A linear function from red to blue needs no more than its two ends.
void ExpectRedToBlueRamp(const TPVXPattern& pattern) {
  // A failed ASSERT leaves this helper alone; the calling test goes on.
  ASSERT_EQ(pattern.GetSampleCount(), 2);
  for (int channel = 0; channel < 3; ++channel) {
    EXPECT_EQ(pattern.GetSample(0, channel), channel == 0 ? 1 : 0);
    EXPECT_EQ(pattern.GetSample(1, channel), channel == 2 ? 1 : 0);
  }
}

TEST(AxialPatternTest, ReportLabShadingOfARealFile) {
  if (!test::HaveTool("qpdf") || !test::HaveTool("pdftoppm")) GTEST_SKIP() << "qpdf or pdftoppm missing";
  const std::string pdf = test::TestDataPath("pdf/rl-truetype.pdf");
  test::TQpdfObjects objects(pdf);
  ASSERT_TRUE(objects.Loaded);
  // The first page paints its shading Sh0 with sh.
  auto* page = pdf_cast<TPDFDictionary>(objects.Get(objects.ObjectsWithKey("MediaBox").front()));
  ASSERT_TRUE(page);
  // Resources, and Shading below, may be held directly or through a reference, so both go through
  // LookupObject before the cast.
  auto* resources = pdf_cast<TPDFDictionary>(LookupObject(page->GetValue("Resources"), objects.Lookup()));
  ASSERT_TRUE(resources);
  auto* shadings = pdf_cast<TPDFDictionary>(LookupObject(resources->GetValue("Shading"), objects.Lookup()));
  ASSERT_TRUE(shadings);
  // Passed on just as the dictionary holds it, without LookupObject: the pattern does its own
  // lookup, and Source must return this same pointer.
  TPDFObject* shading = shadings->GetValue("Sh0");

  TPDFSimpleColorManager manager;
  TPVXPattern pattern(manager);
  // Set before loading, because references are followed while the object is read.
  pattern.OnLookup = objects.Lookup();
  pattern.LoadFromObject(shading);
  EXPECT_EQ(pattern.Source(), shading);
  ASSERT_EQ(pattern.Kind(), TPVXPatternKind::Axial);
  // Coords run x0, y0, x1, y1. Both y values are 300, so the axis is level, as the comparison with
  // the page requires.
  EXPECT_EQ(pattern.GetCoord(0), 72);
  EXPECT_EQ(pattern.GetCoord(1), 300);
  EXPECT_EQ(pattern.GetCoord(2), 500);
  EXPECT_EQ(pattern.GetCoord(3), 300);
  ExpectRedToBlueRamp(pattern);

  // Page 1 is 842 points high; the row at y = 450 crosses the painted band and nothing else.
  const test::TRenderedPage rendered(pdf, 1, 72);
  // At 72 pixels per inch one point is one pixel. The row below depends on it: PDF y grows upwards
  // and image rows grow downwards, so y = 450 is row 392.
  ASSERT_EQ(rendered.Height, 842);
  ExpectRampMatchesPage(pattern, rendered, 842 - 450);
}

// Ramps of functions that bend (a power, stitched pieces, a sampled table) must be sampled finely enough
// that the brush's linear interpolation between samples still paints what pdftoppm paints.
TEST(AxialPatternTest, RampsOfBentFunctionsMatchPdftoppm) {
  if (!test::HaveTool("ps2pdf") || !test::HaveTool("qpdf") || !test::HaveTool("pdftoppm"))
    GTEST_SKIP() << "ps2pdf, qpdf or pdftoppm missing";
  // The stitched function changes pieces at 0.3 and 0.65. Its middle piece is encoded 1 to 0 and
  // so runs backwards: it starts at green, where the first piece ends, and reaches blue, where the
  // third begins. The colour has corners but no jumps. The sampled table holds five RGB colours,
  // at 0, 0.25, 0.5, 0.75 and 1.
  const char* const shadings[] = {
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0.2 0] /C1 [0 0.6 1] /N 2.5 >>",
      "/Function << /FunctionType 3 /Domain [0 1] /Bounds [0.3 0.65] /Encode [0 1 1 0 0 1] /Functions ["
      "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >> "
      "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [0 1 0] /N 2 >> "
      "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [1 1 0] /N 1 >> ] >>",
      "/Function << /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [5] /BitsPerSample 8 "
      "/DataSource <FF0000 00FF00 0000FF FFFF00 102030> >>",
      // The shading's Domain picks the part of the function the axis shows.
      "/Domain [0.25 0.75] /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >>",
  };
  for (const char* entries : shadings) {
    SCOPED_TRACE(entries);
    test::TTempDir folder;
    ASSERT_TRUE(test::PostScriptToPdf(
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 400 0] " + std::string(entries) + " >> shfill",
        folder.File("shading.pdf")));
    test::TQpdfObjects objects(folder.File("shading.pdf"));
    ASSERT_TRUE(objects.Loaded);
    const std::vector<std::int32_t> found = objects.ObjectsWithKey("ShadingType");
    // Exactly one shading in the file means found[0] is the one the page paints.
    ASSERT_EQ(found.size(), 1u);
    TPDFSimpleColorManager manager;
    TPVXPattern pattern(manager);
    pattern.OnLookup = objects.Lookup();
    pattern.LoadFromObject(objects.Get(found[0]));
    ASSERT_EQ(pattern.Kind(), TPVXPatternKind::Axial);
    // The axis is level, so colour depends on x alone and the choice of row does not matter.
    ExpectRampMatchesPage(pattern, test::TRenderedPage(folder.File("shading.pdf"), 1, 72), 50);
  }
}

// Loads patterns from PDF syntax written in the test, with no outside tools. A test that uses
// references such as 5 0 R first puts the objects into fObjects under their numbers, then calls
// Load.
class AxialPatternEntriesTest : public ::testing::Test {
protected:
  // Each call destroys the pattern of the call before, so a reference returned earlier must not be
  // used afterwards.
  TPVXPattern& Load(const std::string& text) {
    fPattern = std::make_unique<TPVXPattern>(fManager);
    // Indexing the map adds a null entry for an unknown number, so a reference to an object that
    // was not set up resolves to null instead of throwing.
    fPattern->OnLookup = [this](TPDFIndRef* reference) { return fObjects[reference->ObjectNumber()]; };
    fPattern->LoadFromObject(fStructure.ParseObject(text));
    return *fPattern;
  }

  TPDFStructure fStructure;
  TPDFSimpleColorManager fManager;
  // Declared after fManager, so it is destroyed before the manager it was built on.
  std::unique_ptr<TPVXPattern> fPattern;
  std::map<std::int32_t, TPDFObject*> fObjects;
};

// Key and value together, to be spliced into a shading dictionary. Three outputs suit a colour
// space of three components, and the exponent 1 makes it linear.
const std::string kRedToBlue = "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";

TEST_F(AxialPatternEntriesTest, WhatLoadsAndWhatStaysEmpty) {
  fObjects[5] = fStructure.NewStreamFrom("", pdf_cast<TPDFDictionary>(fStructure.ParseObject("<< /N 4 >>")));
  fObjects[6] = fStructure.NewStreamFrom("", pdf_cast<TPDFDictionary>(fStructure.ParseObject("<< /N 1 >>")));
  fObjects[7] = fStructure.NewStreamFrom(
      "", pdf_cast<TPDFDictionary>(fStructure.ParseObject("<< /N 3 /Alternate /DeviceRGB >>")));
  // The function names itself as its own piece; loading must end with an empty pattern instead of
  // recursing without end.
  fObjects[8] = fStructure.ParseObject("<< /FunctionType 3 /Domain [0 1] /Bounds [] /Functions [8 0 R] >>");
  // Four outputs, of which just the black ink changes. There is no /N, and the ramp is still
  // expected to need just its two ends.
  const std::string cmyk = "/Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0 0 1] >>";
  // Many rows leave out Coords and still expect Axial, as does a Coords array of three numbers;
  // four entries with a string among them make the pattern empty. Functions without C0 and C1 use
  // the standard's defaults, one output from 0 to 1, so DeviceGray takes one such function and
  // DeviceRGB an array of three.
  struct TCase {
    const char* Name;
    std::string Object;
    TPVXPatternKind Kind;
  } const cases[] = {
      {"rgb shading", "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] " + kRedToBlue + " >>",
       TPVXPatternKind::Axial},
      {"shading pattern",
       "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB " + kRedToBlue + " >> >>",
       TPVXPatternKind::Axial},
      {"cmyk", "<< /ShadingType 2 /ColorSpace /DeviceCMYK " + cmyk + " >>", TPVXPatternKind::Axial},
      {"icc with four components", "<< /ShadingType 2 /ColorSpace [/ICCBased 5 0 R] " + cmyk + " >>",
       TPVXPatternKind::Axial},
      {"icc with an RGB alternate", "<< /ShadingType 2 /ColorSpace [/ICCBased 7 0 R] " + kRedToBlue + " >>",
       TPVXPatternKind::Axial},
      {"icc with one component", "<< /ShadingType 2 /ColorSpace [/ICCBased 6 0 R] " + kRedToBlue + " >>",
       TPVXPatternKind::Empty},
      {"icc without a profile", "<< /ShadingType 2 /ColorSpace [/ICCBased] " + kRedToBlue + " >>",
       TPVXPatternKind::Empty},
      {"gray", "<< /ShadingType 2 /ColorSpace /DeviceGray /Function << /FunctionType 2 /Domain [0 1] >> >>",
       TPVXPatternKind::Axial},
      {"pattern space", "<< /ShadingType 2 /ColorSpace /Pattern " + kRedToBlue + " >>", TPVXPatternKind::Empty},
      {"tiling pattern", "<< /PatternType 1 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB " + kRedToBlue + " >> >>",
       TPVXPatternKind::Empty},
      {"radial without circles", "<< /ShadingType 3 /ColorSpace /DeviceRGB " + kRedToBlue + " >>",
       TPVXPatternKind::Empty},
      // One function per component.
      {"function array",
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Function [<< /FunctionType 2 /Domain [0 1] >> "
       "<< /FunctionType 2 /Domain [0 1] >> << /FunctionType 2 /Domain [0 1] >>] >>",
       TPVXPatternKind::Axial},
      {"function array of another length",
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Function [<< /FunctionType 2 /Domain [0 1] >> "
       "<< /FunctionType 2 /Domain [0 1] >>] >>",
       TPVXPatternKind::Empty},
      {"outputs do not fit", "<< /ShadingType 2 /ColorSpace /DeviceCMYK " + kRedToBlue + " >>", TPVXPatternKind::Empty},
      {"no function", "<< /ShadingType 2 /ColorSpace /DeviceRGB >>", TPVXPatternKind::Empty},
      {"self-containing function", "<< /ShadingType 2 /ColorSpace /DeviceRGB /Function 8 0 R >>",
       TPVXPatternKind::Empty},
      {"coords not all numbers", "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 (x) 1] " + kRedToBlue + " >>",
       TPVXPatternKind::Empty},
      {"coords of another length", "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1] " + kRedToBlue + " >>",
       TPVXPatternKind::Axial},
      {"no colour space", "<< /ShadingType 2 " + kRedToBlue + " >>", TPVXPatternKind::Empty},
      {"not a dictionary", "[/ShadingType 2]", TPVXPatternKind::Empty},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Name);
    EXPECT_EQ(Load(test.Object).Kind(), test.Kind);
    if (test.Kind == TPVXPatternKind::Empty) {
      EXPECT_EQ(fPattern->GetSampleCount(), 0);
    }
  }

  // The CMYK ramp goes through the ink model: white to the ink model's black.
  TPVXPattern& ramp = Load("<< /ShadingType 2 /ColorSpace [/ICCBased 5 0 R] " + cmyk + " >>");
  ASSERT_EQ(ramp.GetSampleCount(), 2);
  EXPECT_EQ(ramp.GetSample(0, 1), 1);
  // Full black ink is not zero light in this model: about 35 of 255 for red and 31 for green.
  EXPECT_NEAR(ramp.GetSample(1, 0), 0.1373, 1e-12);
  EXPECT_NEAR(ramp.GetSample(1, 1), 0.1216, 1e-12);
}

TEST_F(AxialPatternEntriesTest, RampsCoordsAndExtras) {
  TPVXPattern& pattern = Load(
      "<< /PatternType 2 /Matrix [2 0 0 2 10 20] /Shading << /ShadingType 2 /ColorSpace "
      "/DeviceRGB /Coords [10 20 30 40] /Extend [true false] " +
      kRedToBlue + " >> >>");
  ASSERT_EQ(pattern.Kind(), TPVXPatternKind::Axial);
  EXPECT_EQ(pattern.Matrix().a, 2);
  EXPECT_EQ(pattern.Matrix().f, 20);
  EXPECT_EQ(pattern.Extend(), (std::array<bool, 2>{true, false}));
  // The coordinates stay as written, without the matrix applied: the first is 10, not 2 * 10 + 10
  // = 30.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pattern.GetCoord(i), 10 + 10 * i);
  // Indexes just outside the four coordinates read as 0. The same holds below for a sample past
  // the end and a fourth channel.
  EXPECT_EQ(pattern.GetCoord(-1), 0);
  EXPECT_EQ(pattern.GetCoord(4), 0);
  ExpectRedToBlueRamp(pattern);
  EXPECT_EQ(pattern.GetSample(2, 0), 0);
  EXPECT_EQ(pattern.GetSample(0, 3), 0);

  // A bent function gets a fine ramp; a Separation space converts through its transform.
  EXPECT_EQ(Load("<< /ShadingType 2 /ColorSpace /DeviceRGB /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] "
                 "/C1 [1 1 1] /N 3 >> >>")
                .GetSampleCount(),
            kSmoothSampleCount);
  // From the Load above onwards the earlier pattern reference is dead, so this result gets its
  // own.
  TPVXPattern& separation = Load(
      "<< /ShadingType 2 /ColorSpace [/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] "
      "/C1 [0 0.5 1] >>] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >> >>");
  ASSERT_EQ(separation.Kind(), TPVXPatternKind::Axial);
  EXPECT_EQ(separation.GetSample(0, 0), 1);
  // Full tint gives a green of 0.5, which is rounded to a byte on the way: 127.5 becomes 128,
  // hence 128/255 and not 0.5.
  EXPECT_EQ(separation.GetSample(1, 1), 128 / 255.0);

  // Loading again replaces the source and the ramp.
  TPDFObject* gray = fStructure.ParseObject("<< /ShadingType 2 /ColorSpace /DeviceGray >>");
  // Called on the existing pattern rather than through Load, which would make a new one and hide
  // anything left over. This shading has no function, so the old ramp must go.
  fPattern->LoadFromObject(gray);
  EXPECT_EQ(fPattern->Source(), gray);
  EXPECT_EQ(fPattern->Kind(), TPVXPatternKind::Empty);
  EXPECT_EQ(fPattern->GetSampleCount(), 0);
  fPattern->LoadFromObject(nullptr);
  EXPECT_EQ(fPattern->Source(), nullptr);
  EXPECT_EQ(fPattern->Kind(), TPVXPatternKind::Empty);
}

// A bent ramp is thinned once however often it is painted, and its stops serve every alpha: they are what
// thinning the samples at that alpha gives.
TEST_F(AxialPatternEntriesTest, ThinnedRampIsMadeOnceForEveryAlpha) {
  // The three channels cover different ranges, so a mix-up between them would change the stops.
  TPVXPattern& pattern = Load("<< /ShadingType 2 /ColorSpace /DeviceRGB /Function << /FunctionType 2 /Domain [0 1] "
                              "/C0 [0 0.2 0] /C1 [1 1 0.5] /N 3 >> >>");
  const TGradientRamp& ramp = pattern.ThinnedRamp();
  // The same address twice shows that the ramp is kept, not rebuilt.
  EXPECT_EQ(&pattern.ThinnedRamp(), &ramp);
  EXPECT_LT(ramp.Colors.size(), static_cast<std::size_t>(pattern.GetSampleCount()));
  for (const double alpha : {1.0, 0.5, 0.0}) {
    SCOPED_TRACE(alpha);
    std::vector<ARGB> expected;
    std::vector<double> expectedPositions;
    const std::int32_t count = pattern.GetSampleCount();
    for (std::int32_t i = 0; i < count; ++i) {
      expected.push_back(ShadingARGB({pattern.GetSample(i, 0), pattern.GetSample(i, 1), pattern.GetSample(i, 2)}, alpha));
      // Evenly spaced from 0 to 1: three samples would sit at 0, 0.5 and 1.
      expectedPositions.push_back(static_cast<double>(i) / (count - 1));
    }
    // Thins colours and positions together, in place. The expected stops thus come from the full
    // ramp at this alpha, while RampStops has to reach the same ones from the pattern.
    ThinGradientStops(expected, expectedPositions, kMaxGradientStops);
    std::vector<ARGB> colors;
    std::vector<double> positions;
    RampStops(pattern, alpha, colors, positions);
    EXPECT_EQ(colors, expected);
    EXPECT_EQ(positions, expectedPositions);
  }
  // Loading again makes the ramp anew.
  EXPECT_EQ(Load("<< /ShadingType 2 /ColorSpace /DeviceRGB " + kRedToBlue + " >>").ThinnedRamp().Colors,
            (std::vector<std::uint32_t>{0xFFFF0000u, 0xFF0000FFu}));
}

TEST_F(AxialPatternEntriesTest, DeviceNShadingConvertsThroughItsTransform) {
  // The calculator function leaves its two inputs on the stack and pushes 0, so inks A and B
  // become red and green, with blue 0.
  fObjects[4] = fStructure.NewStreamFrom(
      "{ 0 }", pdf_cast<TPDFDictionary>(fStructure.ParseObject("<< /FunctionType 4 /Domain [0 1 0 1] "
                                                               "/Range [0 1 0 1 0 1] >>")));
  TPVXPattern& pattern = Load(
      "<< /ShadingType 2 /ColorSpace [/DeviceN [/A /B] /DeviceRGB 4 0 R] /Function << /FunctionType 2 "
      "/Domain [0 1] /C0 [0 1] /C1 [1 0] >> >>");
  ASSERT_EQ(pattern.Kind(), TPVXPatternKind::Axial);
  // The inks run from (0, 1) to (1, 0) in a straight line and the transform keeps it straight, so
  // two samples are enough: green (0, 1, 0), then red (1, 0, 0).
  ASSERT_EQ(pattern.GetSampleCount(), 2);
  EXPECT_EQ(pattern.GetSample(0, 0), 0);
  EXPECT_EQ(pattern.GetSample(0, 1), 1);
  EXPECT_EQ(pattern.GetSample(1, 0), 1);
  EXPECT_EQ(pattern.GetSample(1, 1), 0);
}

}  // namespace
}  // namespace pvx
