// Shadings of every type, painted by sh and as pattern colours, with fill alpha and under soft masks,
// compared with pdftoppm's rendering of the same small page: at most 1 % of the pixels may differ strongly. Mesh data is written out byte by byte
// (8-bit coordinates and colours whose Decode ranges leave them as they stand).
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>

#include "engine/core/pdf_document.h"
#include "engine/core/text_strings.h"
#include "engine/render/page_render.h"
#include "tests/engine/images/outside_tools.h"
#include "tests/engine/render/pdftoppm_share.h"

namespace pvx {
namespace {

constexpr double kMaxDifferent = 0.01;

struct TShadingCase {
  const char* Name;
  std::function<std::string()> Pdf;
  // pdftoppm paints the page wrong itself: mutool is the oracle.
  bool ByMutool = false;
};

std::ostream& operator<<(std::ostream& out, const TShadingCase& c) { return out << c.Name; }

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int v : values) bytes += static_cast<char>(v);
  return bytes;
}

const std::string kRedToBlue = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";

// A 200 x 200 page on a green ground whose content then paints with the shading /Sh (object 5) and the
// shading pattern /P (object 6) over it.
std::string ShadingPage(const std::string& content, const std::string& shading, const std::string& patternEntries = "",
                        std::vector<std::string> more = {}) {
  test::TPageParts parts("0 1 0 rg 0 0 200 200 re f " + content,
                         "<< /Shading << /Sh 5 0 R >> /Pattern << /P 6 0 R >> /ExtGState << /Half 7 0 R >> >>",
                         {shading, "<< /PatternType 2 /Shading 5 0 R " + patternEntries + " >>",
                          "<< /Type /ExtGState /ca 0.5 /CA 0.5 >>"});
  parts.Extra.insert(parts.Extra.end(), more.begin(), more.end());
  parts.MediaBox = "[0 0 200 200]";
  return test::OnePagePdf(parts);
}

// The page's shading and a blue square painted under a soft mask whose group (object 8) draws a gray ramp
// over the left three quarters of the page (or what groupContent draws, in the box and space given);
// maskEntries give the kind and more, content what the page paints.
std::string SoftMaskPage(const std::string& maskEntries,
                         const std::string& groupContent = "0 0 150 200 re W n /Ramp sh",
                         const std::string& groupBox = "[0 0 200 200]", const std::string& groupSpace = "/DeviceGray",
                         const std::string& content = "0 1 0 rg 0 0 200 200 re f q /M gs /Sh sh 0 0 1 rg 120 120 60 "
                                                      "60 re f Q 1 0 0 rg 0 0 20 20 re f") {
  test::TPageParts parts(
      content,
      "<< /Shading << /Sh 5 0 R >> /ExtGState << /M 6 0 R >> >>",
      {"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 100 0 100 100 90] /Extend [true true] /Function " +
           kRedToBlue + " >>",
       "<< /Type /ExtGState /SMask 7 0 R >>", "<< /Type /Mask /G 8 0 R " + maskEntries + " >>",
       test::StreamBody("/Type /XObject /Subtype /Form /BBox " + groupBox + " /Group << /S /Transparency /CS " +
                            groupSpace + " >> /Resources << /Shading << /Ramp << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 150 "
                        "0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> /ExtGState "
                        "<< /Quarter << /ca 0.25 >> >> >>",
                        groupContent)});
  parts.MediaBox = "[0 0 200 200]";
  return test::OnePagePdf(parts);
}

std::string Radial(const std::string& extend) {
  return ShadingPage("/Sh sh", "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [80 90 10 110 110 60] /Extend [" +
                                   extend + "] /Function " + kRedToBlue + " >>");
}

// Mesh data of a shading dictionary's entries, as a stream with 8-bit fields.
std::string Mesh(const std::string& entries, const std::string& data) {
  return test::StreamBody("/BitsPerCoordinate 8 /BitsPerComponent 8 " + entries, data);
}

// Twelve boundary points of a patch filling most of the page, slightly bent.
std::string PatchBoundary() {
  return Bytes(
      {20, 20, 20, 80, 40, 140, 20, 180, 80, 200, 140, 160, 180, 180, 160, 120, 200, 60, 180, 20, 120, 40, 60, 0});
}

// An 8 x 8 ring as a stencil mask painted over most of the page (an image XObject, or inline) with the
// fill's shading pattern (half transparent with alpha); then, when asked, the ring again in plain blue.
std::string StencilPage(bool inlineImage, bool alpha = false, bool thenPlain = false) {
  const std::string ring = Bytes({0x3C, 0x7E, 0xE7, 0xC3, 0xC3, 0xE7, 0x7E, 0x3C});
  const std::string place = std::string(alpha ? "/Half gs " : "") + "/Pattern cs /P scn q 160 0 0 160 20 20 cm ";
  test::TPageParts parts(
      "0 1 0 rg 0 0 200 200 re f " + place +
          (inlineImage ? "BI /W 8 /H 8 /IM true /BPC 1 /D [1 0] ID " + ring + " EI Q" : "/Ring Do Q") +
          (thenPlain ? " 0 0 1 rg q 80 0 0 80 60 60 cm /Ring Do Q" : ""),
      "<< /Pattern << /P 5 0 R >> /XObject << /Ring 6 0 R >> /ExtGState << /Half << /ca 0.5 >> >> >>",
      {"<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 180 0] /Function " +
           kRedToBlue + " >> >>",
       test::StreamBody("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /BitsPerComponent 1 "
                        "/Decode [1 0]",
                        ring)});
  parts.MediaBox = "[0 0 200 200]";
  return test::OnePagePdf(parts);
}

const TShadingCase kShadingCases[] = {
    // Function-based: a calculator function of x and y over a Domain placed by the Matrix.
    {"FunctionBasedByCalculator",
     [] {
       return ShadingPage(
           "/Sh sh",
           test::StreamBody("/ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] "
                            "/Matrix [150 0 0 120 25 40] /FunctionType 4 /Domain [0 1 0 1] "
                            "/Range [0 1 0 1 0 1] /Function 8 0 R",
                            ""),
           "", {test::StreamBody("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 2 copy mul 3 1 roll }")});
     }},
    {"RadialExtendNeither", [] { return Radial("false false"); }},
    {"RadialExtendStart", [] { return Radial("true false"); }},
    {"RadialExtendEnd", [] { return Radial("false true"); }},
    {"RadialExtendBoth", [] { return Radial("true true"); }},
    // The small circle outside the large one: a cone, extended at the small end.
    {"RadialConeExtendedAtItsTip",
     [] {
       return ShadingPage("/Sh sh",
                          "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [50 50 5 120 120 40] "
                          "/Extend [true false] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 "
                          ">> >>");
     }},
    // Free-form triangles: a new triangle, then one with each edge flag.
    {"FreeFormTriangles",
     [] {
       return ShadingPage("/Sh sh", Mesh("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerFlag 8 "
                                         "/Decode [0 255 0 255 0 1 0 1 0 1]",
                                         Bytes({0, 10, 10,  255, 0,  0,   0,   190, 20, 0, 255, 0,   0, 100, 190,
                                                0, 0,  255, 1,   10, 180, 255, 255, 0,  2, 190, 190, 0, 255, 255})));
     }},
    // Lattice-form, gray through a function of one value per vertex.
    {"LatticeFormThroughAFunction",
     [] {
       return ShadingPage(
           "/Sh sh", Mesh("/ShadingType 5 /ColorSpace /DeviceRGB /VerticesPerRow 3 "
                          "/Decode [0 255 0 255 0 1] /Function " +
                              kRedToBlue,
                          Bytes({10, 10, 0, 100, 20, 128, 190, 10, 255, 10, 190, 255, 100, 150, 77, 190, 190, 0})));
     }},
    // A Coons patch and a second one sharing its right edge (flag 1), in a four-colour DeviceN space... here
    // Indexed over RGB, read per corner.
    {"CoonsPatchesIndexed",
     [] {
       return ShadingPage(
           "/Sh sh",
           Mesh("/ShadingType 6 /ColorSpace [/Indexed /DeviceRGB 3 <FF000000FF000000FFFFFF00>] /BitsPerFlag 8 "
                "/Decode [0 255 0 255 0 3]",
                Bytes({0}) + PatchBoundary() + Bytes({0, 1, 2, 3})));
     }},
    {"TensorPatchCMYK",
     [] {
       return ShadingPage(
           "/Sh sh", Mesh("/ShadingType 7 /ColorSpace /DeviceCMYK /BitsPerFlag 8 "
                          "/Decode [0 255 0 255 0 1 0 1 0 1 0 1]",
                          Bytes({0}) + PatchBoundary() + Bytes({30, 30,  60, 170, 170, 170, 170, 30, 255, 0, 0, 0,
                                                                0,  255, 0,  0,   0,   0,   255, 0,  0,   0, 0, 128})));
     }},
    // A shading pattern as the fill of a path and as the colour of a wide line.
    {"PatternFill",
     [] {
       return ShadingPage("/Pattern cs /P scn 20 20 160 100 re f",
                          "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 100 0 100 100 90] /Extend [true true] "
                          "/Function " +
                              kRedToBlue + " >>",
                          "/Matrix [1 0 0 1 0 -20]");
     }},
    {"PatternStroke",
     [] {
       return ShadingPage(
           "/Pattern CS /P SCN 30 w 20 40 m 180 160 l S",
           "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function " + kRedToBlue + " >>");
     }},
    // Filled and stroked at once with two patterns, each placed by its own Matrix.
    {"PatternFillAndStrokeOfTheirOwn",
     [] {
       test::TPageParts parts(
           "/Pattern cs /F scn /Pattern CS /S SCN 20 w 40 40 120 120 re B",
           "<< /Pattern << /F 6 0 R /S 7 0 R >> >>",
           {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true true] /Function " + kRedToBlue +
                " >>",
            "<< /PatternType 2 /Shading 5 0 R /Matrix [1 0 0 1 50 0] >>",
            "<< /PatternType 2 /Shading 5 0 R /Matrix [0 1 -1 0 200 0] >>"});
       parts.MediaBox = "[0 0 200 200]";
       return test::OnePagePdf(parts);
     }},
    // Half the fill alpha: sh and a pattern fill both let the green ground show through.
    {"ShadingWithHalfFillAlpha",
     [] {
       return ShadingPage("/Half gs /Sh sh", "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function " +
                                                 kRedToBlue + " >>");
     }},
    {"PatternWithHalfFillAlpha",
     [] {
       return ShadingPage(
           "/Half gs /Pattern cs /P scn 20 20 160 160 re f",
           "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 100 0 100 100 80] /Extend [false false] "
           "/Function " +
               kRedToBlue + " >>");
     }},
    // A pattern fill paints the Background where the shading does not reach; sh leaves it out.
    {"PatternFillOverItsBackground",
     [] {
       return ShadingPage(
           "/Pattern cs /P scn 20 20 160 160 re f /Sh sh",
           "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 100 0 100 100 50] /Extend [false false] "
           "/Background [1 1 0] /Function " +
               kRedToBlue + " >>");
     }},
    // A luminosity soft mask (a gray ramp drawn by its group) over a shading and a fill; then one whose
    // transfer function inverts it, over a backdrop of mid gray.
    {"SoftMaskOverShadingAndFill", [] { return SoftMaskPage("/S /Luminosity"); }},
    {"SoftMaskWithTransferAndBackdrop",
     [] {
       return SoftMaskPage("/S /Luminosity /BC [0.5] /TR << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>");
     }},
    // An alpha mask lets through as much as its group covers: nothing, all, and a quarter.
    {"AlphaSoftMask",
     [] {
       return SoftMaskPage("/S /Alpha", "0.2 g 0 0 100 200 re f /Quarter gs 0 0 1 rg 100 0 60 200 re f");
     }},
    // The group's BBox bounds the mask: outside it the mask is the backdrop's level, black (nothing shows)
    // or mid gray; and an empty group in CMYK without BC, over a fill painted beneath it, hides nothing.
    {"SoftMaskInsideItsGroupBBox",
     [] { return SoftMaskPage("/S /Luminosity", "1 g 0 0 200 200 re f", "[0 0 100 120]"); }},
    {"SoftMaskOutsideItsGroupBBoxOverBackdrop",
     [] { return SoftMaskPage("/S /Luminosity /BC [0.5]", "1 g 0 0 200 200 re f", "[30 30 100 120]"); }},
    // A mask set inside a clip, over a gray backdrop that gives it a level everywhere.
    {"SoftMaskSetInsideAClip",
     [] {
       return SoftMaskPage("/S /Luminosity /BC [0.5]", "1 g 0 0 100 200 re f", "[0 0 200 200]", "/DeviceGray",
                           "0 1 0 rg 0 0 200 200 re f q 40 40 120 100 re W n /M gs /Sh sh Q");
     }},
    {"EmptyCMYKSoftMaskOverAFill",
     [] {
       return SoftMaskPage("/S /Luminosity", "q Q", "[0 0 200 200]", "/DeviceCMYK",
                           "0 1 0 rg 0 0 200 200 re f q /M gs 1 1 1 rg 0 0 200 200 re f Q");
     }},
    // The BBox bounds what sh paints.
    {"ShadingInsideItsBBox",
     [] {
       return ShadingPage("/Sh sh",
                          "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 200 0] /BBox [50 50 150 120] "
                          "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>");
     }},
    // A stencil mask filled with a shading pattern paints the shading through its shape.
    {"StencilMaskFilledWithShading", [] { return StencilPage(false); }},
    {"InlineStencilMaskFilledWithShading", [] { return StencilPage(true); }},
    {"StencilMaskFilledWithShadingAtHalfAlpha", [] { return StencilPage(false, true); }},
    // A stencil filled with a plain colour after one filled with a shading paints the colour.
    {"PlainStencilMaskAfterAShadedOne", [] { return StencilPage(false, false, true); }},
    // A Lab ramp and an ICCBased gray one.
    {"LabAxial",
     [] {
       return ShadingPage("/Sh sh",
                          "<< /ShadingType 2 /ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] >>] "
                          "/Coords [0 0 200 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [50 80 0] "
                          "/C1 [80 -60 60] /N 1 >> >>");
     }},
    {"ICCBasedGrayAxial",
     [] {
       return ShadingPage("/Sh sh",
                          "<< /ShadingType 2 /ColorSpace [/ICCBased 8 0 R] /Coords [0 0 200 0] /Function << "
                          "/FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>",
                          "", {test::StreamBody("/N 1", "")});
     }},
};

class ShadingRenderTest : public testing::TestWithParam<TShadingCase> {};

TEST_P(ShadingRenderTest, MatchesPdftoppm) {
  if (!test::HaveRenderOracles() || !test::HaveTool("mutool")) GTEST_SKIP() << "an oracle is not installed";
  test::TTempDir folder;
  const std::string path = folder.File("page.pdf");
  test::WriteFileBytes(path, GetParam().Pdf());
  const double share = test::DifferentShare(path, 1, 72, u"", "", GetParam().ByMutool);
  EXPECT_GE(share, 0);
  EXPECT_LE(share, kMaxDifferent);
}

INSTANTIATE_TEST_SUITE_P(Shadings, ShadingRenderTest, testing::ValuesIn(kShadingCases),
                         [](const testing::TestParamInfo<TShadingCase>& info) { return info.param.Name; });

// A page of another producer's file whose shadings lie under soft masks, against pdftoppm: the ceiling
// lies about half again above the share measured (0.0094; without soft masks 0.18).
TEST(SoftMaskFileTest, QpdfSuitePageMatchesPdftoppm) {
  if (!test::HaveRenderOracles()) GTEST_SKIP() << "an oracle is not installed";
  const double share = test::DifferentShare(test::TestDataPath("qpdf-suite/i3.pdf"), 1, 50);
  EXPECT_GE(share, 0);
  EXPECT_LE(share, 0.014);
}

// A mask with a level everywhere (a gray backdrop) set inside a clip of 40 x 40 points: levels are made for
// the clip's pixels only, not the page's, since nothing painted under the mask passes that clip.
TEST(SoftMaskCostTest, MasksAreMadeForTheClipInForce) {
  test::TRenderedDocument page(SoftMaskPage("/S /Luminosity /BC [0.5]", "1 g 0 0 100 200 re f", "[0 0 200 200]",
                                            "/DeviceGray", "q 20 20 40 40 re W n /M gs 0 0 1 rg 0 0 200 200 re f Q"));
  ASSERT_TRUE(page.Loaded);
  page.Render();
  EXPECT_GT(page.Renderer.SoftMaskLevelsMade(), 0);
  EXPECT_LE(page.Renderer.SoftMaskLevelsMade(), 42 * 42);
  EXPECT_EQ(page.At(40, 40, 200), test::kBlue);
  EXPECT_EQ(page.At(100, 100, 200), test::kWhite);
}

// Hostile soft masks: a mask whose group sets the same mask again, masks of other kinds or without a group,
// and a gs repeated thousands of times between fills, each page rendered without a fault; painting after
// the masked part shows unmasked.
TEST(HostileSoftMaskTest, PagesRenderWithoutFault) {
  std::string repeated;
  for (int i = 0; i < 3000; ++i) repeated += "q /M gs 0 0 1 rg 10 10 50 50 re f Q 0 1 0 rg 60 60 5 5 re f ";
  const struct {
    const char* Name;
    std::string Content;
    std::string Mask;
  } cases[] = {
      {"group sets its own mask", "q /M gs /Sh sh Q", "<< /S /Luminosity /G 7 0 R >>"},
      {"alpha mask", "q /M gs /Sh sh Q", "<< /S /Alpha /G 7 0 R >>"},
      {"no group", "q /M gs /Sh sh Q", "<< /S /Luminosity /BC [1 2 3 4 5] >>"},
      {"group not a form", "q /M gs /Sh sh Q", "<< /S /Luminosity /G 5 0 R /TR 5 0 R >>"},
      {"gs again and again", repeated, "<< /S /Luminosity /G 7 0 R >>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TPageParts parts(
        c.Content + " 1 0 0 rg 0 0 10 10 re f", "<< /Shading << /Sh 5 0 R >> /ExtGState << /M 6 0 R >> >>",
        {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 200 0] /Function << /FunctionType 2 /Domain [0 1] "
         "/C0 [0] /C1 [1] /N 1 >> >>",
         "<< /Type /ExtGState /SMask " + c.Mask + " >>",
         test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /ExtGState << /M 6 0 R >> "
                          "/Shading << /Sh 5 0 R >> >>",
                          "/M gs /Sh sh")});
    parts.MediaBox = "[0 0 200 200]";
    test::TRenderedDocument page(parts);
    ASSERT_TRUE(page.Loaded);
    page.Render();
    EXPECT_EQ(page.At(5, 5, 200), test::kRed);
  }
}

// An EMF+ page records a radial shading, which neither EMF+ nor GDI can draw, as a picture of its box (read
// back by emf2svg, which lists the records).
TEST(ShadingMetafileTest, EMFPlusPageRecordsTheShadingAsAPicture) {
  if (!test::HaveTool("emf2svg-conv")) GTEST_SKIP() << "emf2svg is needed";
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(Radial("true true"), u""), TPDFDocument::kLoaded);
  test::TTempDir folder;
  std::string errorText;
  ASSERT_EQ(RenderPagesToFiles(document.PageTree(), 1, 1, 72, kFormatEMFPlus, 0,
                               UTF8ToWide(folder.File("page%p.emf")), DefaultGDIPlusSettings(), errorText, {}),
            1);
  EXPECT_EQ(errorText, "");
  const test::TCommandResult listed =
      test::RunCommand("emf2svg-conv -p -v -i " + test::ShellQuote(folder.File("page1.emf")) + " -o /dev/null 2>&1");
  ASSERT_EQ(listed.Status, 0);
  std::size_t pictures = 0;
  for (std::size_t at = listed.Output.find("U_PMR_DrawImagePoints "); at != std::string::npos;
       at = listed.Output.find("U_PMR_DrawImagePoints ", at + 1))
    ++pictures;
  EXPECT_EQ(pictures, 1u);
}

// Ghostscript writes the shadings of a PostScript shfill as its own PDF shadings (packed mesh data with
// 16- and 32-bit fields, Decode ranges of its choosing): pages of a real producer beside pdftoppm's.
struct TPostScriptCase {
  const char* Name;
  const char* Shading;
};

std::ostream& operator<<(std::ostream& out, const TPostScriptCase& c) { return out << c.Name; }

class GhostscriptShadingTest : public testing::TestWithParam<TPostScriptCase> {};

TEST_P(GhostscriptShadingTest, MatchesPdftoppm) {
  if (!test::HaveRenderOracles()) GTEST_SKIP() << "an oracle is not installed";
  test::TTempDir folder;
  const std::string path = folder.File("page.pdf");
  ASSERT_TRUE(test::PostScriptToPdf(
      "0 1 0 setrgbcolor 0 0 400 100 rectfill " + std::string(GetParam().Shading) + " shfill", path));
  const double share = test::DifferentShare(path, 1, 72);
  EXPECT_GE(share, 0);
  EXPECT_LE(share, kMaxDifferent);
}

const TPostScriptCase kPostScriptCases[] = {
    {"Radial",
     "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [150 40 5 200 50 45] /Extend [false true] "
     "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"},
    {"FreeForm",
     "<< /ShadingType 4 /ColorSpace /DeviceRGB /DataSource [0 10 10 1 0 0 0 390 20 0 1 0 0 200 90 0 0 1 "
     "1 20 95 1 1 0] >>"},
    {"Lattice",
     "<< /ShadingType 5 /ColorSpace /DeviceGray /VerticesPerRow 3 /DataSource [10 10 0 200 20 0.5 390 10 "
     "1 10 90 1 200 70 0.3 390 90 0] >>"},
    {"Coons",
     "<< /ShadingType 6 /ColorSpace /DeviceRGB /DataSource [0 20 10 20 40 40 70 20 90 150 95 250 80 380 90 "
     "360 60 390 30 380 10 250 20 150 0 1 0 0 0 1 0 0 0 1 1 1 0] >>"},
    {"Tensor",
     "<< /ShadingType 7 /ColorSpace /DeviceCMYK /DataSource [0 20 10 20 40 40 70 20 90 150 95 250 80 380 90 "
     "360 60 390 30 380 10 250 20 150 0 100 30 100 70 300 70 300 30 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 0.5] >>"},
};

INSTANTIATE_TEST_SUITE_P(Shadings, GhostscriptShadingTest, testing::ValuesIn(kPostScriptCases),
                         [](const testing::TestParamInfo<TPostScriptCase>& info) { return info.param.Name; });

// Hostile shadings: each page renders (whatever it shows) without a crash, a hang or an error, and what is
// painted after the shading still shows.
TEST(HostileShadingTest, PagesRenderWithoutFault) {
  // Two hundred thousand triangles, each covering the whole page.
  std::string pageSized;
  for (int i = 0; i < 200000; ++i) pageSized += Bytes({0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0, 0});
  std::string flungOut = Bytes({0});
  for (int i = 0; i < 12; ++i) flungOut += Bytes({i % 2 ? 255 : 0, 255});
  flungOut += Bytes({255, 0, 0, 255});
  const std::string gray = "/ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 ";
  const struct {
    const char* Name;
    std::string Shading;
  } cases[] = {
      {"page-sized triangles", Mesh("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerFlag 8 "
                                    "/Decode [0 200 0 200 0 1 0 1 0 1]",
                                    pageSized)},
      {"patch flung out by its Decode", Mesh("/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerFlag 8 "
                                             "/Decode [-1e30 1e30 -1e30 1e30 0 1 0 1 0 1]",
                                             flungOut)},
      {"truncated patch", Mesh("/ShadingType 7 " + gray + "/Decode [0 255 0 255 0 1]", Bytes({0, 1, 2, 3}))},
      {"lattice without rows", Mesh("/ShadingType 5 " + gray + "/VerticesPerRow 2 /Decode [0 255 0 255 0 1]", "")},
      {"function over a vast domain",
       "<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [-1e30 1e30 -1e30 1e30] /Function << /FunctionType 2 "
       "/Domain [-1e30 1e30 -1e30 1e30] /C0 [0] /C1 [1] /N 1 >> >>"},
      {"function through a flat matrix",
       "<< /ShadingType 1 /ColorSpace /DeviceGray /Matrix [0 0 0 0 0 0] /Function << /FunctionType 2 /Domain [0 1 0 1] "
       "/C0 [0] /C1 [1] /N 1 >> >>"},
      {"radial of vast circles",
       "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [0 0 1e30 1 1 1e-30] /Extend [true false] /Function "
       "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>"},
      {"radial of equal circles apart",
       "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [50 50 10 60 50 10] "
       "/Extend [false true] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] "
       "/C1 [1] /N 1 >> >>"},
      {"centre beyond single precision",
       "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [1e39 0 1 0 0 5] /Extend [true true] /Function "
       "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>"},
      {"negative radius",
       "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [50 50 -10 60 50 10] /Function << "
       "/FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TRenderedDocument page(
        ShadingPage("/Sh sh /Pattern cs /P scn 0 0 200 200 re f 1 0 0 rg 0 0 10 10 re f", c.Shading));
    ASSERT_TRUE(page.Loaded);
    page.Render();
    EXPECT_EQ(page.Renderer.LastError, "");
    // Painting goes on after the shading.
    EXPECT_EQ(page.At(5, 5, 200), test::kRed);
  }
}

}  // namespace
}  // namespace pvx
