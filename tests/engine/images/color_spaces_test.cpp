// Colour conversion: the CMYK ink model, colour values, Lab against Little CMS, and Separation and DeviceN
// spaces with their colour values and PostScript colour texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "engine/core/pdf_structure.h"
#include "engine/images/color_manager.h"
#include "engine/images/lab_color_space.h"
#include "engine/images/tint_color_spaces.h"
#include "tests/engine/images/outside_tools.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

std::int32_t Red(std::int32_t color) { return color & 255; }
std::int32_t Green(std::int32_t color) { return (color >> 8) & 255; }
std::int32_t Blue(std::int32_t color) { return (color >> 16) & 255; }

TEST(ColorManagerTest, CMYKThroughTheInkModel) {
  const TPDFSimpleColorManager manager;
  struct TCase {
    TPDFCMYKValue CMYK;
    std::int32_t Red, Green, Blue;
  } const cases[] = {
      {{0, 0, 0, 0}, 255, 255, 255},
      {{0, 0, 0, 1}, 35, 31, 32},
      // 1 - 0.3216 = 0.6784 is 172.99 levels of green: 173.
      {{1, 0, 0, 0}, 0, 173, 239},
      {{1, 1, 1, 1}, 0, 0, 0},
      {{0, 1, 0, 0}, 236, 0, 140},
      {{0, 0, 1, 0}, 255, 242, 0},
      // Inputs outside 0..1 are limited first.
      {{-0.5, 0, 0, 1.5}, 35, 31, 32},
      {{std::numeric_limits<double>::quiet_NaN(), 0, 0, 0}, 255, 255, 255},
  };
  for (const auto& test : cases) {
    const std::int32_t color = manager.RGBToColor(manager.CMYKToRGB(test.CMYK));
    EXPECT_EQ(Red(color), test.Red) << test.CMYK.C << " " << test.CMYK.M << " " << test.CMYK.Y << " " << test.CMYK.K;
    EXPECT_EQ(Green(color), test.Green);
    EXPECT_EQ(Blue(color), test.Blue);
  }
  const TPDFRGBValue black = manager.CMYKToRGB({0, 0, 0, 1});
  EXPECT_NEAR(black.R, 0.1373, 1e-12);
  EXPECT_NEAR(black.G, 0.1216, 1e-12);
  EXPECT_NEAR(black.B, 0.1255, 1e-12);
  EXPECT_EQ(manager.RGBToColor(manager.CMYKToRGB({0, 0, 0, 0})), 16777215);
}

TEST(ColorManagerTest, RGBToColorClampsEachChannel) {
  const TPDFSimpleColorManager manager;
  EXPECT_EQ(manager.RGBToColor({1.2, -0.1, 0.5}), 8388863);  // 127.5 rounds to the even 128
  EXPECT_EQ(manager.RGBToColor({std::numeric_limits<double>::quiet_NaN(), 1, 0}), 65280);
  EXPECT_EQ(manager.RGBToColor({std::numeric_limits<double>::infinity(), 0, -std::numeric_limits<double>::infinity()}),
            255);
}

TEST(ColorManagerTest, WhitePointsAndLabLimits) {
  TPDFSimpleColorManager manager;
  EXPECT_TRUE(manager.SetWhitePoint(0.9642, 1, 0.8249));
  EXPECT_EQ(manager.WhitePoint().Z, 0.8249);
  struct TCase {
    double X, Y, Z;
  } const rejected[] = {
      {0.95, -5, 1.09}, {0, 1, 1}, {1, 1, -1}, {std::numeric_limits<double>::infinity(), 1, 1}, {3, 1, 0.01}};
  for (const auto& white : rejected) {
    EXPECT_FALSE(manager.SetWhitePoint(white.X, white.Y, white.Z)) << white.X << " " << white.Y << " " << white.Z;
    EXPECT_EQ(manager.WhitePoint().X, 0.9505);
    EXPECT_EQ(manager.WhitePoint().Z, 1.089);
  }
  // White is white whatever the white point; L* beyond 100 is 100; ranges given upside down still clamp.
  manager.SetLabRanges(127, -128, 127, -128);
  for (const TPDFLabValue lab : {TPDFLabValue{100, 0, 0}, TPDFLabValue{120, 0, 0}})
    EXPECT_EQ(manager.RGBToColor(manager.LabToRGB(lab)), 16777215);
  EXPECT_EQ(manager.RGBToColor(manager.LabToRGB({-5, 0, 0})), 0);
  EXPECT_EQ(manager.RGBToColor(manager.LabToRGB({50, 1e9, -1e9})),
            manager.RGBToColor(manager.LabToRGB({50, 127, -128})));
}

// Lab colours of a D50 space over a grid, against Little CMS converting D50 Lab to sRGB (relative
// colorimetric).
TEST(LabColorSpaceTest, LabToSRGBAgreesWithLittleCMS) {
  if (!test::HaveTool("transicc")) GTEST_SKIP() << "transicc (liblcms2-utils) is not installed";
  TPDFStructure structure;
  TPDFLabColorSpace space;
  space.LoadFromArray(pdf_cast<TPDFArray>(
      structure.ParseObject("[/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-128 127 -128 127] >>]")));
  std::vector<TPDFLabValue> grid;
  for (double l : {0.0, 10.0, 30.0, 50.0, 70.0, 90.0, 100.0})
    for (double a : {-100.0, -50.0, -20.0, 0.0, 20.0, 50.0, 100.0})
      for (double b : {-100.0, -50.0, -20.0, 0.0, 20.0, 50.0, 100.0}) grid.push_back({l, a, b});
  std::string input;
  for (const TPDFLabValue& lab : grid)
    input += std::to_string(lab.L) + " " + std::to_string(lab.A) + " " + std::to_string(lab.B) + "\n";
  test::TTempDir folder;
  test::WriteFileBytes(folder.File("lab.txt"), input);
  const test::TCommandResult result =
      test::RunCommand("transicc -i*Lab -o*sRGB -t1 -n < " + test::ShellQuote(folder.File("lab.txt")) + " 2>/dev/null");
  ASSERT_EQ(result.Status, 0);
  std::istringstream lines(result.Output);
  std::string line;
  TPDFSimpleColorManager manager;
  std::size_t compared = 0;
  while (std::getline(lines, line) && compared < grid.size()) {
    std::istringstream values(line);
    double theirs[3];
    if (!(values >> theirs[0] >> theirs[1] >> theirs[2])) continue;  // the banner
    const TPDFLabValue& lab = grid[compared++];
    const std::int32_t color = space.LabToColor(lab, manager);
    const std::int32_t ours[3] = {Red(color), Green(color), Blue(color)};
    for (int channel = 0; channel < 3; ++channel)
      EXPECT_LE(std::abs(ours[channel] - std::lround(std::clamp(theirs[channel], 0.0, 255.0))), 2)
          << "Lab " << lab.L << " " << lab.A << " " << lab.B << " channel " << channel;
  }
  EXPECT_EQ(compared, grid.size());
}

TEST(LabColorSpaceTest, LoadingAndSampleRanges) {
  TPDFStructure structure;
  TPDFLabColorSpace space;
  space.LoadFromArray(pdf_cast<TPDFArray>(structure.ParseObject("[/Lab]")));
  EXPECT_EQ(space.Range, (std::array<double, 4>{-100, 100, -100, 100}));
  EXPECT_EQ(space.WhitePoint, (std::array<double, 3>{0, 0, 0}));
  EXPECT_DOUBLE_EQ(space.SampleToA(0, 255), -100);
  EXPECT_DOUBLE_EQ(space.SampleToB(255, 255), 100);
  EXPECT_DOUBLE_EQ(space.SampleToA(7, 0), -100);

  // Entries given by reference resolve through the event; malformed ones leave the defaults.
  TPDFObject* dictionary = structure.ParseObject("<< /WhitePoint 4 0 R /Range [0 10 (x) 20] >>");
  TPDFObject* white = structure.ParseObject("[0.9642 1 0.8249]");
  space.OnLookup = [&](TPDFIndRef* reference) { return reference->ObjectNumber() == 3 ? dictionary : white; };
  space.LoadFromArray(pdf_cast<TPDFArray>(structure.ParseObject("[/Lab 3 0 R]")));
  EXPECT_EQ(space.WhitePoint, (std::array<double, 3>{0.9642, 1, 0.8249}));
  EXPECT_EQ(space.Range, (std::array<double, 4>{-100, 100, -100, 100}));

  // A space without a white point converts against D65.
  TPDFSimpleColorManager manager;
  TPDFLabColorSpace bare;
  bare.LoadFromArray(pdf_cast<TPDFArray>(structure.ParseObject("[/Lab << >>]")));
  EXPECT_EQ(bare.LabToColor({100, 0, 0}, manager), 16777215);
  EXPECT_EQ(manager.WhitePoint().X, 0.9505);
}

TEST(TintColorSpaceTest, FormatPSNumberAndICCAlternates) {
  EXPECT_EQ(FormatPSNumber(1), "1 ");
  EXPECT_EQ(FormatPSNumber(0.5), "0.5 ");
  EXPECT_EQ(FormatPSNumber(1.0 / 3), "0.333 ");
  EXPECT_EQ(FormatPSNumber(-0.0), "0 ");

  TPDFStructure structure;
  struct TCase {
    const char* Dictionary;
    const char* Expected;
  } const cases[] = {
      {"<< /N 1 >>", "DeviceGray"},
      {"<< /N 3 >>", "DeviceRGB"},
      {"<< /N 4 >>", "DeviceCMYK"},
      {"<< /N 2 >>", "ICCBased"},
      {"<< /N 4 /Alternate /CalRGB >>", "CalRGB"},
      {"<< /N 3 /Alternate [/CalRGB << >>] >>", "DeviceRGB"},
  };
  for (const auto& test : cases) {
    TPDFStream* stream = structure.NewStreamFrom("", pdf_cast<TPDFDictionary>(structure.ParseObject(test.Dictionary)));
    EXPECT_EQ(ICCBasedAlternateName(stream, nullptr), test.Expected) << test.Dictionary;
  }
  EXPECT_EQ(ICCBasedAlternateName(nullptr, nullptr), "ICCBased");
}

class SeparationTest : public ::testing::Test {
protected:
  TPDFSeparationColorSpace& Load(const std::string& array) {
    fSpace = std::make_unique<TPDFSeparationColorSpace>(fManager);
    fSpace->LoadFromArray(pdf_cast<TPDFArray>(fStructure.ParseObject(array)), "CS0");
    return *fSpace;
  }

  TPDFStructure fStructure;
  TPDFSimpleColorManager fManager;
  std::unique_ptr<TPDFSeparationColorSpace> fSpace;
};

TEST_F(SeparationTest, TintsConvertByAlternateSpace) {
  struct TCase {
    const char* Name;
    std::string Array;
    double Tint;
    std::int32_t Color;
    std::string Text;
  } const cases[] = {
      {"rgb", "[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0.5 0] >>]", 1,
       255 + 256 * 128, "1 0.5 0 setrgbcolor"},
      // A red beyond 1 stays in its channel.
      {"rgb beyond 1", "[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1.2 0 0] >>]",
       1, 255, "1 0 0 setrgbcolor"},
      {"gray", "[/Separation /Spot /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] >>]", 0.25, 191 * 65793,
       "0.75 0.75 0.75 setrgbcolor"},
      {"cmyk", "[/Separation /Spot#28x#29 /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 1 0] >>]",
       0.5, fManager.RGBToColor(fManager.CMYKToRGB({0, 0.5, 0.5, 0})),
       "0 1 1 0 (Spot\\(x\\)) findcmykcustomcolor 0.5 setcustomcolor"},
      {"icc rgb", "[/Separation /Spot [/ICCBased << /N 3 >>] << /FunctionType 2 /Domain [0 1] /C1 [0 0 1] >>]", 1,
       255 * 65536, "0 0 1 setrgbcolor"},
      {"calrgb", "[/Separation /Spot [/CalRGB << >>] << /FunctionType 2 /Domain [0 1] /C1 [0 1 0] >>]", 1, 255 * 256,
       "0 1 0 setrgbcolor"},
      // The Lab alternate converts with its own white point.
      {"lab",
       "[/Separation /Spot [/Lab << /WhitePoint [0.9642 1 0.8249] >>] << /FunctionType 2 /Domain [0 1] "
       "/C0 [100 0 0] /C1 [50 0 0] >>]",
       1, 119 * 65793, "0.466 0.466 0.466 setrgbcolor"},
      // A stitching function without Range gives its functions' outputs.
      {"stitching",
       "[/Separation /Spot /DeviceRGB << /FunctionType 3 /Domain [0 1] /Bounds [] /Functions "
       "[<< /FunctionType 2 /Domain [0 1] /C1 [0 0 1] >>] >>]",
       1, 255 * 65536, "0 0 1 setrgbcolor"},
      {"three outputs in cmyk", "[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C1 [0 0 1] >>]", 1, 0,
       "0.5 setgray"},
      {"no transform", "[/Separation /Spot /DeviceRGB]", 1, 0, "0.5 setgray"},
      {"two-input transform", "[/Separation /Spot /DeviceGray << /FunctionType 2 /Domain [0 1 0 1] >>]", 1, 0,
       "0.5 setgray"},
      {"indexed alternate",
       "[/Separation /Spot [/Indexed /DeviceRGB 1 <000000FFFFFF>] << /FunctionType 2 "
       "/Domain [0 1] /C1 [0 0 1] >>]",
       1, 0, "0.5 setgray"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Name);
    TPDFSeparationColorSpace& space = Load(test.Array);
    space.SetTint(test.Tint);
    EXPECT_EQ(space.CurrentColor(), test.Color);
    EXPECT_EQ(space.CurrentText(), test.Text);
    // The cached answer is the same.
    space.SetTint(0.125);
    space.SetTint(test.Tint);
    EXPECT_EQ(space.CurrentColor(), test.Color);
    EXPECT_EQ(space.CurrentText(), test.Text);
  }
}

TEST_F(SeparationTest, LoadingReadsNamesAndReferences) {
  TPDFObject* profile = fStructure.NewStreamFrom("", pdf_cast<TPDFDictionary>(fStructure.ParseObject("<< /N 4 >>")));
  TPDFObject* function = fStructure.ParseObject("<< /FunctionType 2 /Domain [0 1] /C1 [0 0 0 1] >>");
  fSpace = std::make_unique<TPDFSeparationColorSpace>(fManager);
  fSpace->OnLookup = [&](TPDFIndRef* reference) { return reference->ObjectNumber() == 5 ? profile : function; };
  fSpace->LoadFromArray(pdf_cast<TPDFArray>(fStructure.ParseObject("[/Separation /Black [/ICCBased 5 0 R] 6 0 R]")),
                        "CS1");
  EXPECT_EQ(fSpace->ColorantName(), "Black");
  EXPECT_EQ(fSpace->AlternateName(), "DeviceCMYK");
  EXPECT_EQ(fSpace->ResourceName(), "CS1");
  ASSERT_TRUE(fSpace->TintTransform());
  fSpace->SetTint(1);
  EXPECT_EQ(fSpace->CurrentColor(), ColorValue(35, 31, 32));

  // Many distinct tints: the cache starts over rather than growing, and answers stay right.
  for (int i = 0; i <= 5000; ++i) fSpace->SetTint(i / 5000.0);
  EXPECT_EQ(fSpace->CurrentColor(), ColorValue(35, 31, 32));
  fSpace->SetTint(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(fSpace->CurrentColor(), 16777215);

  // Malformed arrays leave an empty space that converts nothing.
  for (const char* array : {"[]", "[/Separation]", "[/Separation 5 /DeviceRGB]"}) {
    TPDFSeparationColorSpace& space = Load(array);
    EXPECT_EQ(space.ColorantName(), "");
    space.SetTint(1);
    EXPECT_EQ(space.CurrentText(), "0.5 setgray");
  }
}

TEST(DeviceNTest, TintsConvertByAlternateSpace) {
  TPDFStructure structure;
  TPDFSimpleColorManager manager;
  TPDFDeviceNColorSpace space(manager);
  TPDFStream* transform = structure.NewStreamFrom(
      "{ 0 0 }", pdf_cast<TPDFDictionary>(
                     structure.ParseObject("<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] >>")));
  TPDFArray* array = pdf_cast<TPDFArray>(structure.ParseObject("[/DeviceN [/Cyan /Spot1] /DeviceCMYK 7 0 R]"));
  space.OnLookup = [&](TPDFIndRef*) { return transform; };
  space.LoadFromArray(array, "CS2");
  EXPECT_EQ(space.ColorantCount(), 2);
  EXPECT_EQ(space.ColorantList(), "[Cyan,Spot1]");
  EXPECT_EQ(space.ResourceName(), "CS2");

  // The plain complement rule, and a text of the colour with its first ink full.
  space.SetTints({1, 0.5});
  EXPECT_EQ(space.CurrentColor(), ColorValue(0, 128, 255));
  EXPECT_EQ(space.CurrentText(), "1 0.5 0 0 ([Cyan,Spot1]) findcmykcustomcolor 1 0.5 setcustomcolor");
  space.SetTints({0.2, 0.4});
  EXPECT_EQ(space.CurrentColor(), ColorValue(204, 153, 255));
  EXPECT_EQ(space.CurrentText(), "1 0.4 0 0 ([Cyan,Spot1]) findcmykcustomcolor 0.2 0.4 setcustomcolor");

  // A count of tints that does not fit the transform converts nothing.
  space.SetTints({1, 0.5, 0.25});
  EXPECT_EQ(space.CurrentColor(), 0);
  EXPECT_EQ(space.CurrentText(), "0.5 setgray");
  space.SetTints({});
  EXPECT_EQ(space.CurrentText(), "0.5 setgray");

  // RGB alternates as for Separation; one output in DeviceGray is not converted.
  TPDFDeviceNColorSpace rgb(manager);
  rgb.LoadFromArray(pdf_cast<TPDFArray>(structure.ParseObject(
                        "[/DeviceN [/A /B /C] /DeviceRGB << /FunctionType 2 /Domain [0 1] /C1 [1 0 0] >>]")),
                    "");
  EXPECT_EQ(rgb.ColorantCount(), 3);
  EXPECT_EQ(rgb.ColorantList(), "[A,B,C]");
  rgb.SetTints({0.5});
  EXPECT_EQ(rgb.CurrentColor(), 128);
  EXPECT_EQ(rgb.CurrentText(), "0.5 0 0 setrgbcolor");
  TPDFDeviceNColorSpace gray(manager);
  gray.LoadFromArray(pdf_cast<TPDFArray>(structure.ParseObject(
                         "[/DeviceN [/A] /DeviceGray << /FunctionType 2 /Domain [0 1] /C1 [0.5] >>]")),
                     "");
  gray.SetTints({1});
  EXPECT_EQ(gray.CurrentText(), "0.5 setgray");
  EXPECT_EQ(gray.CurrentColor(), 0);
}

}  // namespace
}  // namespace pvx
