// PDF functions of types 0, 2 and 3: definitions made here with known values, functions written by
// Ghostscript and ReportLab compared with what pdftoppm paints from them, and hostile definitions.
#include "engine/images/pdf_function.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/pdf_structure.h"
#include "tests/engine/images/outside_tools.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

class PDFFunctionTest : public ::testing::Test {
protected:
  TPDFObject* Parse(const std::string& text) { return fStructure.ParseObject(text); }
  TPDFStream* SampledStream(const std::string& entries, std::string data) {
    auto* dictionary = pdf_cast<TPDFDictionary>(Parse("<< /FunctionType 0 " + entries + " >>"));
    return fStructure.NewStreamFrom(std::move(data), dictionary);
  }
  std::unique_ptr<TPDFFunction> Create(TPDFObject* object) { return TPDFFunction::CreateFunction(object, nullptr); }

  TPDFStructure fStructure;
};

struct TPoint {
  TPDFDoubleArray Inputs;
  TPDFDoubleArray Expected;
};

void ExpectPoints(const TPDFFunction& function, const std::vector<TPoint>& points) {
  for (const TPoint& point : points) {
    TPDFDoubleArray outputs;
    EXPECT_TRUE(function.Evaluate(point.Inputs, outputs));
    ASSERT_EQ(outputs.size(), point.Expected.size());
    for (std::size_t j = 0; j < outputs.size(); ++j)
      EXPECT_NEAR(outputs[j], point.Expected[j], 1e-9) << "input " << point.Inputs[0] << " output " << j;
  }
}

TEST_F(PDFFunctionTest, SampledFunctionsInterpolateTheirTables) {
  struct TCase {
    const char* Name;
    std::string Entries;
    std::string Data;
    std::vector<TPoint> Points;
  } const cases[] = {
      // Between two samples the value is interpolated, not taken from the nearest sample.
      {"8-bit",
       "/Size [2] /BitsPerSample 8 /Domain [0 1] /Range [0 1]",
       std::string("\x00\xFF", 2),
       {{{0.4}, {0.4}}, {{0.6}, {0.6}}, {{-1}, {0}}, {{2}, {1}}}},
      {"1-bit, three outputs",
       "/Size [4] /BitsPerSample 1 /Domain [0 1] /Range [0 1 0 1 0 1]",
       std::string("\xA5\xC0", 2),  // 101 001 011 100
       {{{0}, {1, 0, 1}}, {{1.0 / 3}, {0, 0, 1}}, {{0.5}, {0, 0.5, 1}}, {{1}, {1, 0, 0}}}},
      {"16-bit with Decode",
       "/Size [2] /BitsPerSample 16 /Domain [0 1] /Range [-1 1] /Decode [-1 1]",
       std::string("\x00\x00\xFF\xFF", 4),
       {{{0.25}, {-0.5}}, {{1}, {1}}}},
      {"4-bit with Encode",
       "/Size [3] /BitsPerSample 4 /Domain [0 1] /Range [0 1] /Encode [2 0]",
       std::string("\x0F\x50", 2),  // 0, 15, 5
       {{{0}, {5.0 / 15}}, {{0.5}, {1}}, {{1}, {0}}}},
      {"12-bit",
       "/Size [2] /BitsPerSample 12 /Domain [0 1] /Range [0 1]",
       std::string("\x00\x0F\xFF", 3),
       {{{0}, {0}}, {{1}, {1}}, {{0.5}, {0.5}}}},
      {"24-bit",
       "/Size [2] /BitsPerSample 24 /Domain [0 1] /Range [0 1]",
       std::string("\x00\x00\x00\xFF\xFF\xFF", 6),
       {{{0.75}, {0.75}}}},
      {"32-bit",
       "/Size [2] /BitsPerSample 32 /Domain [0 1] /Range [0 1]",
       std::string("\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 8),
       {{{0.75}, {0.75}}, {{1}, {1}}}},
      // Two inputs: bilinear between the four corners; the first input varies fastest in the table.
      {"two inputs",
       "/Size [2 2] /BitsPerSample 8 /Domain [0 1 0 1] /Range [0 1]",
       std::string("\x00\xFF\x00\x00", 4),
       {{{1, 0}, {1}}, {{0, 1}, {0}}, {{0.5, 0.5}, {0.25}}, {{1, 0.5}, {0.5}}}},
      // Outputs are clipped to Range even when Decode reaches past it.
      {"clipped to Range",
       "/Size [2] /BitsPerSample 8 /Domain [0 1] /Range [0 0.5] /Decode [0 1]",
       std::string("\x00\xFF", 2),
       {{{1}, {0.5}}, {{0.25}, {0.25}}}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Name);
    auto function = Create(SampledStream(test.Entries, test.Data));
    ASSERT_TRUE(function);
    ExpectPoints(*function, test.Points);
  }
}

TEST_F(PDFFunctionTest, ExponentialAndStitchingFunctions) {
  auto exponential = Create(Parse("<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"));
  ASSERT_TRUE(exponential);
  EXPECT_EQ(exponential->OutputCount(), 3);
  EXPECT_EQ(exponential->SampleCount(), 2);
  ExpectPoints(*exponential, {{{0.25}, {0.75, 0, 0.25}}, {{-1}, {1, 0, 0}}, {{3}, {0, 0, 1}}});

  auto squared = Create(Parse("<< /FunctionType 2 /Domain [0 1] /C0 [0.2] /N 2 /Range [0 0.5] >>"));
  ASSERT_TRUE(squared);
  EXPECT_EQ(squared->SampleCount(), kSmoothSampleCount);
  ExpectPoints(*squared, {{{0.5}, {0.2 + 0.25 * 0.8}}, {{1}, {0.5}}});

  // A fractional power of a negative input has no value: the defined result, and false.
  auto root = Create(Parse("<< /FunctionType 2 /Domain [-1 1] /C0 [0] /C1 [1] /N 0.5 /Range [0.1 1] >>"));
  ASSERT_TRUE(root);
  TPDFDoubleArray outputs;
  EXPECT_FALSE(root->Evaluate({-0.25}, outputs));
  EXPECT_EQ(outputs, (TPDFDoubleArray{0.1}));

  auto stitching = Create(Parse(
      "<< /FunctionType 3 /Domain [0 10] /Bounds [5] /Encode [0 1 1 0] /Functions ["
      "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [2] /C1 [4] >>"
      "] >>"));
  ASSERT_TRUE(stitching);
  EXPECT_EQ(stitching->OutputCount(), 1);  // from its functions, as it has no Range
  // Input 7 lies in the second interval, mapped over 5..10 onto 1..0; 12 is clipped to 10; a bound belongs
  // to the interval it starts.
  ExpectPoints(*stitching, {{{2.5}, {0.5}}, {{7}, {2 + 2 * 0.6}}, {{12}, {2}}, {{5}, {4}}, {{0}, {0}}});
  EXPECT_GE(stitching->SampleCount(), kSmoothSampleCount);

  // A single-point first interval holds its point.
  auto pointFirst = Create(
      Parse("<< /FunctionType 3 /Domain [0 1] /Bounds [0] /Encode [0 1 0 1] /Functions ["
            "<< /FunctionType 2 /Domain [0 1] /C0 [7] /C1 [7] >> << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >>"
            "] >>"));
  ASSERT_TRUE(pointFirst);
  ExpectPoints(*pointFirst, {{{0}, {7}}, {{0.5}, {0.5}}});
}

TEST_F(PDFFunctionTest, CreateFunctionChoosesTheKind) {
  EXPECT_FALSE(Create(nullptr));
  EXPECT_FALSE(Create(Parse("[1 2]")));
  EXPECT_FALSE(Create(Parse("<< /FunctionType 1 /Domain [0 1] >>")));
  EXPECT_FALSE(Create(Parse("<< /Domain [0 1] /C0 [0] /C1 [1] >>")));
  EXPECT_FALSE(Create(Parse("<< /FunctionType 2 /C0 [0] /C1 [1] >>")));        // no Domain
  EXPECT_FALSE(Create(Parse("<< /FunctionType 2 /Domain [1 0] /C0 [0] >>")));  // upside down
  EXPECT_FALSE(Create(Parse("<< /FunctionType 2 /Domain [0 1] /Range [0 1 1 0] >>")));

  // References resolve through the lookup event, the FunctionType among them.
  TPDFObject* type = Parse("2");
  auto* dictionary = pdf_cast<TPDFDictionary>(Parse("<< /FunctionType 9 0 R /Domain 8 0 R /N 1 >>"));
  TPDFObject* domain = Parse("[0 1]");
  const TPDFObjectLookupEvent lookup = [&](TPDFIndRef* reference) -> TPDFObject* {
    return reference->ObjectNumber() == 9 ? type : reference->ObjectNumber() == 8 ? domain : nullptr;
  };
  auto function = TPDFFunction::CreateFunction(dictionary, lookup);
  ASSERT_TRUE(function);
  EXPECT_EQ(function->InputCount(), 1);
  ExpectPoints(*function, {{{0.3}, {0.3}}});
  TPDFDoubleArray outputs;
  EXPECT_FALSE(function->Evaluate({}, outputs));  // an input missing
}

TEST_F(PDFFunctionTest, HostileDefinitionsFailCleanly) {
  // Sample tables that do not hold what Size and BitsPerSample promise, and impossible sizes.
  const std::string range = "/Domain [0 1] /Range [0 1] ";
  EXPECT_FALSE(Create(SampledStream(range + "/Size [2] /BitsPerSample 8", "")));
  EXPECT_FALSE(Create(SampledStream(range + "/Size [3] /BitsPerSample 8", "\x01\x02")));
  EXPECT_FALSE(Create(SampledStream(range + "/Size [1000000000000] /BitsPerSample 8", "\x01\x02")));
  EXPECT_FALSE(Create(SampledStream(
      "/Domain [0 1 0 1 0 1 0 1] /Range [0 1] /Size [65536 65536 65536 65536] /BitsPerSample 32", "\x01")));
  EXPECT_FALSE(Create(SampledStream(range + "/Size [0] /BitsPerSample 8", "\x01")));
  EXPECT_FALSE(Create(SampledStream(range + "/Size [-4] /BitsPerSample 8", "\x01")));
  EXPECT_FALSE(Create(SampledStream(range + "/Size [2] /BitsPerSample 7", "\x01\x02")));
  EXPECT_FALSE(Create(SampledStream(range + "/Size [2] /BitsPerSample 64", std::string(16, '\x01'))));
  EXPECT_FALSE(Create(SampledStream(range + "/Size [2 2] /BitsPerSample 8", std::string(4, '\x01'))));
  EXPECT_FALSE(Create(SampledStream("/Domain [0 1] /Size [2] /BitsPerSample 8", "\x01\x02")));  // no Range
  EXPECT_FALSE(Create(Parse("<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [1] /BitsPerSample 8 >>")));

  // A large table is evaluated, but a shading ramp does not take its size from the file.
  auto large = Create(SampledStream(range + "/Size [100000] /BitsPerSample 8", std::string(100000, '\x7F')));
  ASSERT_TRUE(large);
  EXPECT_EQ(large->SampleCount(), kMaxSampleCount);

  // A zero-width Domain gives the Range minimum.
  auto flat =
      Create(SampledStream("/Domain [0.5 0.5] /Range [0.25 1] /Size [2] /BitsPerSample 8", std::string("\x00\xFF", 2)));
  ASSERT_TRUE(flat);
  TPDFDoubleArray outputs;
  EXPECT_FALSE(flat->Evaluate({0.5}, outputs));
  EXPECT_EQ(outputs, (TPDFDoubleArray{0.25}));

  // Inputs that are not numbers are clipped like any other.
  auto plain = Create(SampledStream(range + "/Size [2] /BitsPerSample 8", std::string("\x00\xFF", 2)));
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->Evaluate({std::numeric_limits<double>::quiet_NaN()}, outputs));
  EXPECT_EQ(outputs, (TPDFDoubleArray{0}));
  EXPECT_TRUE(plain->Evaluate({std::numeric_limits<double>::infinity()}, outputs));
  EXPECT_EQ(outputs, (TPDFDoubleArray{1}));

  // Stitching functions that contain themselves, directly or through another, or nest without end.
  TPDFObject* self = Parse("<< /FunctionType 3 /Domain [0 1] /Bounds [] /Functions [1 0 R] >>");
  TPDFObject* other = Parse("<< /FunctionType 3 /Domain [0 1] /Bounds [] /Functions [1 0 R] >>");
  TPDFObject* cycle = Parse("<< /FunctionType 3 /Domain [0 1] /Bounds [] /Functions [2 0 R] >>");
  EXPECT_FALSE(TPDFFunction::CreateFunction(self, [&](TPDFIndRef*) { return self; }));
  EXPECT_FALSE(
      TPDFFunction::CreateFunction(cycle, [&](TPDFIndRef* r) { return r->ObjectNumber() == 1 ? cycle : other; }));
  // Each level lists the next one twice: without a budget the build would make 2^40 functions.
  std::vector<TPDFObject*> levels;
  for (int level = 0; level < 40; ++level)
    levels.push_back(Parse("<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Functions [" + std::to_string(level + 1) +
                           " 0 R " + std::to_string(level + 1) + " 0 R] >>"));
  levels.push_back(Parse("<< /FunctionType 2 /Domain [0 1] >>"));
  EXPECT_FALSE(TPDFFunction::CreateFunction(
      levels[0], [&](TPDFIndRef* r) { return levels[static_cast<std::size_t>(r->ObjectNumber())]; }));
  // A lookup that leads a reference to another reference ends there.
  TPDFObject* reference = Parse("5 0 R");
  EXPECT_FALSE(TPDFFunction::CreateFunction(reference, [&](TPDFIndRef*) { return reference; }));

  // Stitching functions whose parts do not fit together.
  EXPECT_FALSE(Create(Parse("<< /FunctionType 3 /Domain [0 1] /Bounds [] /Functions [] >>")));
  EXPECT_FALSE(
      Create(Parse("<< /FunctionType 3 /Domain [0 1] /Bounds [0.5 0.7] /Functions ["
                   "<< /FunctionType 2 /Domain [0 1] >> << /FunctionType 2 /Domain [0 1] >>] >>")));
  EXPECT_FALSE(
      Create(Parse("<< /FunctionType 3 /Domain [0 1] /Bounds [0.7] /Functions ["
                   "<< /FunctionType 2 /Domain [0 1] >> << /FunctionType 2 /Domain [0 1] /C0 [0 0] >>] >>")));
  EXPECT_FALSE(
      Create(Parse("<< /FunctionType 3 /Domain [0 1] /Bounds [1.5] /Functions ["
                   "<< /FunctionType 2 /Domain [0 1] >> << /FunctionType 2 /Domain [0 1] >>] >>")));
  EXPECT_FALSE(Create(Parse("<< /FunctionType 3 /Domain [0 1] /Bounds [] /Functions [<< /FunctionType 7 >>] >>")));
}

// --- Functions written by other producers, against the colours pdftoppm paints from them

struct TProducedShading {
  const char* Name;
  const char* PostScript;  // a shading dictionary for shfill on a 400 x 100 page
  int FunctionType;
  bool Axial;  // axial along x over the page; otherwise function-based over the page
};

const TProducedShading kGhostscriptShadings[] = {
    {"sampled 8-bit",
     "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 400 0] /Extend [true true] /Function << /FunctionType 0 "
     "/Domain [0 1] /Range [0 1 0 1 0 1] /Size [5] /BitsPerSample 8 /DataSource <FF0000 00FF00 0000FF FFFF00 102030> "
     ">> >>",
     0, true},
    {"sampled 1-bit",
     "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 400 0] /Extend [true true] /Function << /FunctionType 0 "
     "/Domain [0 1] /Range [0 1 0 1 0 1] /Size [8] /BitsPerSample 1 /DataSource <A5C3F0> >> >>",
     0, true},
    {"sampled 16-bit",
     "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 400 0] /Extend [true true] /Function << /FunctionType 0 "
     "/Domain [0 1] /Range [0 1 0 1 0 1] /Size [3] /BitsPerSample 16 "
     "/DataSource <FFFF 0000 8000  1234 FFFF 4000  0000 2000 FFFF> >> >>",
     0, true},
    {"sampled two inputs",
     "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [400 0 0 100 0 0] /Function << "
     "/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [3 2] /BitsPerSample 8 "
     "/DataSource <FF0000 00FF00 0000FF 808080 FFFF00 102030> >> >>",
     0, false},
    {"exponential",
     "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 400 0] /Extend [true true] /Function << /FunctionType 2 "
     "/Domain [0 1] /C0 [1 0.2 0] /C1 [0 0.6 1] /N 2.5 >> >>",
     2, true},
    {"stitching",
     "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 400 0] /Extend [true true] /Function << /FunctionType 3 "
     "/Domain [0 1] /Bounds [0.3 0.65] /Encode [0 1 1 0 0 1] /Functions ["
     "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >> "
     "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [0 1 0] /N 2 >> "
     "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [1 1 0] /N 1 >> ] >> >>",
     3, true},
};

// The shading's function evaluated where pdftoppm takes each sampled pixel to lie (its corner, not its
// centre: steep ramps differ by several levels over half a pixel), against the pixel it paints.
void CompareWithPdftoppm(const std::string& pdf, bool axial) {
  test::TQpdfObjects objects(pdf);
  ASSERT_TRUE(objects.Loaded);
  const std::vector<std::int32_t> shadings = objects.ObjectsWithKey("ShadingType");
  ASSERT_EQ(shadings.size(), 1u);
  auto* shading = pdf_cast<TPDFDictionary>(objects.Get(shadings[0]));
  ASSERT_TRUE(shading);
  auto function = TPDFFunction::CreateFunction(shading->GetValue("Function"), objects.Lookup());
  ASSERT_TRUE(function);
  const test::TRenderedPage page(pdf, 1, 72);
  ASSERT_EQ(page.Width, 400);
  ASSERT_EQ(page.Height, 100);
  int worst = 0;
  for (int x = 1; x < 400; x += 6) {
    for (int y = axial ? 50 : 3; y < 100; y += axial ? 100 : 8) {
      TPDFDoubleArray inputs = {x / 400.0};
      if (!axial) inputs.push_back((100 - y) / 100.0);
      TPDFDoubleArray outputs;
      ASSERT_TRUE(function->Evaluate(inputs, outputs));
      ASSERT_EQ(outputs.size(), 3u);
      for (int channel = 0; channel < 3; ++channel) {
        const int ours = static_cast<int>(std::lround(outputs[static_cast<std::size_t>(channel)] * 255));
        const int difference = std::abs(ours - page.Channel(x, y, channel));
        worst = std::max(worst, difference);
        EXPECT_LE(difference, 2) << "pixel " << x << "," << y << " channel " << channel;
      }
    }
  }
  ::testing::Test::RecordProperty("worst_difference", worst);
}

class ProducedFunctionTest : public ::testing::TestWithParam<TProducedShading> {};

TEST_P(ProducedFunctionTest, GhostscriptShadingsMatchPdftoppm) {
  if (!test::HaveTool("ps2pdf") || !test::HaveTool("pdftoppm") || !test::HaveTool("qpdf"))
    GTEST_SKIP() << "ps2pdf, pdftoppm or qpdf missing";
  const TProducedShading& shading = GetParam();
  test::TTempDir folder;
  ASSERT_TRUE(test::PostScriptToPdf(std::string(shading.PostScript) + " shfill", folder.File("shading.pdf")));
  // The producer must have kept the function kind under test.
  test::TQpdfObjects objects(folder.File("shading.pdf"));
  ASSERT_TRUE(objects.Loaded);
  bool found = false;
  for (std::int32_t number : objects.ObjectsWithKey("FunctionType")) {
    const TPDFStream* stream = pdf_cast<TPDFStream>(objects.Get(number));
    const TPDFDictionary* dictionary = stream ? stream->Dictionary() : pdf_cast<TPDFDictionary>(objects.Get(number));
    found = found || dictionary->GetIntegerValue("FunctionType", -1) == shading.FunctionType;
  }
  ASSERT_TRUE(found);
  CompareWithPdftoppm(folder.File("shading.pdf"), shading.Axial);
}

INSTANTIATE_TEST_SUITE_P(Shadings, ProducedFunctionTest, ::testing::ValuesIn(kGhostscriptShadings),
                         [](const auto& info) {
                           std::string name = info.param.Name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(ReportLabFunctionTest, LinearGradientsMatchPdftoppm) {
  if (test::RunCommand("/usr/bin/python3 -c 'import reportlab' 2>/dev/null").Status != 0 ||
      !test::HaveTool("pdftoppm") || !test::HaveTool("qpdf"))
    GTEST_SKIP() << "ReportLab, pdftoppm or qpdf missing";
  struct TGradient {
    const char* Name;
    const char* Call;
  } const gradients[] = {
      {"two colours", "c.linearGradient(0, 0, 400, 0, [Color(0, 0, 1), Color(1, 0.8, 0)], extend=True)"},
      {"three stops",
       "c.linearGradient(0, 0, 400, 0, [Color(1, 0, 0), Color(0, 0.5, 0), Color(0.2, 0.4, 1)], "
       "[0, 0.3, 1], extend=True)"},
  };
  for (const auto& gradient : gradients) {
    SCOPED_TRACE(gradient.Name);
    test::TTempDir folder;
    test::WriteFileBytes(
        folder.File("gradient.py"),
        std::string("import sys\nfrom reportlab.pdfgen import canvas\nfrom reportlab.lib.colors import "
                    "Color\nc = canvas.Canvas(sys.argv[1], pagesize=(400, 100))\n") +
            gradient.Call + "\nc.showPage()\nc.save()\n");
    ASSERT_EQ(test::RunCommand("/usr/bin/python3 " + test::ShellQuote(folder.File("gradient.py")) + " " +
                               test::ShellQuote(folder.File("gradient.pdf")))
                  .Status,
              0);
    CompareWithPdftoppm(folder.File("gradient.pdf"), true);
  }
}

}  // namespace
}  // namespace pvx
