// Transparency as other readers paint it: the standard blend modes of a graphics state over paths, text, images,
// shadings and transparency groups; a constant fill alpha on images, stencil masks and groups; a group painted
// under a soft mask masked as a whole; a pen stretched with its page; an image whose data does not inflate; and
// the real pages that showed each fault. Each is measured against the nearer of pdftoppm and mutool.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/pdf_document.h"
#include "tests/engine/render/pdftoppm_share.h"

namespace pvx {
namespace {

constexpr double kMaxDifferent = 0.01;

bool HaveOracles() { return test::HaveRenderOracles() && test::HaveTool("mutool"); }

// The share of strongly different pixels of page 1 of the file at 72 DPI, against the nearer of pdftoppm and
// mutool.
double NearerPeerShare(const std::string& path) {
  const double byPdftoppm = test::DifferentShare(path, 1, 72);
  const double byMutool = test::DifferentShare(path, 1, 72, u"", "", true);
  return std::min(byPdftoppm < 0 ? 1.0 : byPdftoppm, byMutool < 0 ? 1.0 : byMutool);
}

double BuiltPageShare(const std::string& pdf) {
  test::TTempDir folder;
  const std::string path = folder.File("page.pdf");
  test::WriteFileBytes(path, pdf);
  return NearerPeerShare(path);
}

// Four coloured bands with white paper above the last, and then the painting under the graphics state /B (the
// blend mode given), /H (fill alpha 0.5) or the soft mask /M (the left half of the page), with the resources
// given; objects from 6 on.
std::string TransparencyPage(const std::string& mode, const std::string& painting, const std::string& resources = "",
                             std::vector<std::string> extra = {}) {
  const std::string content =
      "1 0 0 rg 0 0 25 100 re f 0.2 0.8 0.3 rg 25 0 25 100 re f 0.5 g 50 0 25 100 re f 1 1 0.6 rg 75 0 25 70 re f "
      "q " + painting + " Q";
  const std::string maskGroup =
      test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS /DeviceRGB >>",
                       "1 g 0 0 50 100 re f");
  extra.insert(extra.begin(), maskGroup);
  return test::OnePagePdf(test::TPageParts(
      content,
      "<< /ExtGState << /B << /BM " + mode + " >> /H << /ca 0.5 /CA 0.5 >> /M << /SMask << /S /Luminosity /G 5 0 R >> >> "
          ">> " + resources + " >>",
      extra));
}

// A 2 x 2 RGB image of four colours in hexadecimal.
const std::string kFourPixels = "3366CC CC3300 FFFF00 0099FF";

struct TTransparencyCase {
  const char* Name;
  std::string Pdf;
};

std::ostream& operator<<(std::ostream& out, const TTransparencyCase& c) { return out << c.Name; }

class TransparencyTest : public testing::TestWithParam<TTransparencyCase> {};

TEST_P(TransparencyTest, MatchesTheNearerPeer) {
  if (!HaveOracles()) GTEST_SKIP() << "an oracle is not installed";
  const double share = BuiltPageShare(GetParam().Pdf);
  EXPECT_GE(share, 0);
  EXPECT_LE(share, kMaxDifferent);
}

// A fill in each of the 16 standard modes over the bands and the paper.
std::vector<TTransparencyCase> BlendModeCases() {
  static const char* const kModes[] = {"Normal",    "Multiply",  "Screen",     "Overlay",   "Darken",     "Lighten",
                                       "ColorDodge", "ColorBurn", "HardLight",  "SoftLight", "Difference", "Exclusion",
                                       "Hue",       "Saturation", "Color",     "Luminosity"};
  std::vector<TTransparencyCase> cases;
  for (const char* mode : kModes)
    cases.push_back({mode, TransparencyPage(std::string("/") + mode, "/B gs 0.3 0.5 0.9 rg 10 10 80 80 re f")});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(BlendModes, TransparencyTest, testing::ValuesIn(BlendModeCases()),
                         [](const testing::TestParamInfo<TTransparencyCase>& info) { return info.param.Name; });

// A transparency group of two overlapping squares, objects from 6 on.
std::string TwoSquaresGroup(const std::string& groupEntries = "/S /Transparency") {
  return test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << " + groupEntries + " >>",
                          "0.1 0.3 0.9 rg 10 10 50 50 re f 0.9 0.2 0.1 rg 40 40 50 50 re f");
}

// An isolated transparency group that paints a bar over another in Multiply.
std::string IsolatedMultiplyGroup() {
  return test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /I true >> "
                          "/Resources << /ExtGState << /B << /BM /Multiply >> >> >>",
                          "0.2 0.6 0.9 rg 20 20 30 60 re f /B gs 0.9 0.9 0.2 rg 10 30 80 40 re f");
}

// An image with a soft mask of its own (opaque on its left column, half transparent on its right), over the
// whole page.
std::vector<std::string> MaskedImage() {
  return {test::StreamBody("/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace "
                           "/DeviceRGB /Filter /ASCIIHexDecode /SMask 7 0 R",
                           kFourPixels + ">"),
          test::StreamBody("/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace "
                           "/DeviceGray /Filter /ASCIIHexDecode",
                           "FF80FF80>")};
}

// A transparency group that paints the masked image, objects from 6 on.
std::vector<std::string> GroupOfMaskedImage() {
  std::vector<std::string> objects = {test::StreamBody(
      "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency >> /Resources << /XObject << "
      "/Im 7 0 R >> >>",
      "q 100 0 0 100 0 0 cm /Im Do Q")};
  for (std::string& image : MaskedImage()) objects.push_back(std::move(image));
  // The image and its mask are objects 7 and 8: the mask's reference moves with them.
  objects[1].replace(objects[1].find("/SMask 7 0 R"), 12, "/SMask 8 0 R");
  return objects;
}

const std::string kImageResources = "/XObject << /Im 6 0 R >>";
const std::string kGroupResources = "/XObject << /G 6 0 R >>";
const std::string kInlineImage = "q 80 0 0 80 10 10 cm BI /W 2 /H 2 /BPC 8 /CS /RGB /F /AHx ID " + kFourPixels +
                                 "> EI Q";

// Each kind of painting in a blend mode; alpha on images, stencil masks and groups; groups and images under
// a soft mask.
const TTransparencyCase kPaintingCases[] = {
    {"StrokeInDarken", TransparencyPage("/Darken", "/B gs 0.9 0.4 0.1 RG 10 w 5 50 m 95 50 l S")},
    {"TextInMultiply",
     TransparencyPage("/Multiply", "/B gs BT /F 60 Tf 0.1 0.4 0.8 rg 5 25 Td (Hx) Tj ET",
                      "/Font << /F 6 0 R >>", {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"})},
    {"InlineImageInDifference", TransparencyPage("/Difference", "/B gs " + kInlineImage)},
    {"ShadingInScreen",
     TransparencyPage("/Screen", "/B gs 10 10 80 80 re W n /Sh sh",
                      "/Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 90 0] /Function << "
                      "/FunctionType 2 /Domain [0 1] /C0 [0 0 0.6] /C1 [1 0.5 0] /N 1 >> >> >>")},
    {"GroupInExclusion", TransparencyPage("/Exclusion", "/B gs /G Do", kGroupResources, {TwoSquaresGroup()})},
    {"IsolatedGroupInHardLight",
     TransparencyPage("/HardLight", "/B gs /G Do", kGroupResources, {TwoSquaresGroup("/S /Transparency /I true")})},
    // A Multiply inside a group that is not isolated blends with what lies under the group.
    {"MultiplyInsideAGroupAtHalfAlpha",
     TransparencyPage("/Multiply", "/H gs /G Do", kGroupResources,
                      {test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S "
                                        "/Transparency >> /Resources << /ExtGState << /B << /BM /Multiply >> >> >>",
                                        "/B gs 0.2 0.6 0.9 rg 10 10 80 80 re f")})},
    // An isolated group blends with nothing under it, whatever it is painted with: alone, and inside a group that
    // is not isolated, at half alpha.
    {"MultiplyInsideAnIsolatedGroup",
     TransparencyPage("/Multiply", "/G Do", kGroupResources, {IsolatedMultiplyGroup()})},
    {"MultiplyInsideAnIsolatedGroupInsideAGroupAtHalfAlpha",
     TransparencyPage("/Multiply", "/H gs /G Do", kGroupResources,
                      {test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S "
                                        "/Transparency >> /Resources << /XObject << /I 7 0 R >> >>",
                                        "0.1 0.2 0.9 rg 0 40 100 20 re f /I Do"),
                       IsolatedMultiplyGroup()})},
    // A blend mode in a form that is no group, or in a Type 3 glyph, mixes with the page, not with the paper.
    {"DifferenceInAForm",
     TransparencyPage("/Normal", "/G Do", kGroupResources,
                      {test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /ExtGState "
                                        "<< /D << /BM /Difference >> >> >>",
                                        "/D gs 0.3 0.5 0.9 rg 10 10 80 80 re f")})},
    {"DifferenceInAType3Glyph",
     TransparencyPage("/Normal", "BT /T 80 Tf 10 10 Td (a) Tj ET", "/Font << /T 6 0 R >>",
                      {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /CharProcs "
                       "<< /a 7 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1] "
                       "/Resources << /ExtGState << /D << /BM /Difference >> >> >> >>",
                       test::StreamBody("", "1 0 d0 /D gs 0.3 0.5 0.9 rg 0 0 1 1 re f")})},
    {"ImageAtHalfAlpha", TransparencyPage("/Normal", "/H gs 80 0 0 80 10 10 cm /Im Do", kImageResources,
                                          {test::StreamBody("/Type /XObject /Subtype /Image /Width 2 /Height 2 "
                                                            "/BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter "
                                                            "/ASCIIHexDecode",
                                                            kFourPixels + ">")})},
    {"InlineImageAtHalfAlpha", TransparencyPage("/Normal", "/H gs " + kInlineImage)},
    {"StencilMaskAtHalfAlpha",
     TransparencyPage("/Normal", "/H gs 0 0 1 rg 80 0 0 80 10 10 cm BI /W 8 /H 8 /IM true /F /AHx ID "
                                 "0F0F0F0FF0F0F0F0> EI")},
    // The two squares of a group at half alpha overlap as one picture: the overlap is no darker.
    {"GroupAtHalfAlpha", TransparencyPage("/Normal", "/H gs /G Do", kGroupResources, {TwoSquaresGroup()})},
    // A group painted under a soft mask is masked as a whole, an image with a mask of its own in it too.
    {"GroupOfAMaskedImageUnderASoftMask", TransparencyPage("/Normal", "/M gs /G Do", kGroupResources,
                                                           GroupOfMaskedImage())},
    {"GroupOfAMaskedImageUnderASoftMaskAtHalfAlpha",
     TransparencyPage("/Normal", "/M gs /H gs /G Do", kGroupResources, GroupOfMaskedImage())},
    // Drawn directly, an image's own mask takes the place of the graphics state's.
    {"MaskedImageUnderASoftMask",
     TransparencyPage("/Normal", "/M gs 100 0 0 100 0 0 cm /Im Do", kImageResources, MaskedImage())},
    // A wide line through a page stretched ten times more across than down keeps its width across.
    {"PenStretchedWithThePage", TransparencyPage("/Normal", "1 0 0 0.1 0 0 cm 0 0 1 RG 6 w 10 100 m 90 900 l S")},
};

INSTANTIATE_TEST_SUITE_P(Paintings, TransparencyTest, testing::ValuesIn(kPaintingCases),
                         [](const testing::TestParamInfo<TTransparencyCase>& info) { return info.param.Name; });

// The pages that showed the faults: a Multiply group, Darken bands, a Difference group, Screen over shadings
// under soft masks, an image at half alpha, and a radial shading stroked under a matrix that stretches unevenly.
TEST(TransparencyFiles, DrawAsTheNearerPeer) {
  if (!HaveOracles()) GTEST_SKIP() << "an oracle is not installed";
  for (const char* name : {"knockout_blend_multiply.pdf", "issue17679.pdf", "issue17679_2.pdf", "transparency_group.pdf",
                           "issue13520.pdf", "alphatrans.pdf", "issue6769.pdf", "issue6769_no_matrix.pdf"}) {
    // mutool draws the crop box (issue13520.pdf has one), as we do; the peers agree on these pages.
    const double share = test::DifferentShare(test::TestDataPath(std::string("pdfjs/") + name), 1, 72, u"", "", true);
    EXPECT_GE(share, 0) << name;
    EXPECT_LE(share, 0.02) << name;
  }
}

// A smooth picture drawn at half its size on a page 145 points tall, which at 50 DPI is no whole number of
// pixels: it covers the rows its edges reach into, as both peers draw it, whatever fraction of a row the page
// leaves below its bottom edge.
TEST(ImagePlacement, CoversTheRowsItsEdgesReach) {
  if (!HaveOracles()) GTEST_SKIP() << "an oracle is not installed";
  constexpr int kWidth = 240, kHeight = 160;
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (const int level : {128 + (x * 3 + y) % 100, 200 - (y * 2 + x) % 120, 60 + (x + y * 5) % 150}) {
        hex += kDigits[level >> 4];
        hex += kDigits[level & 15];
      }
  test::TPageParts parts("q 120 0 0 80 40 33 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>",
                         {test::StreamBody("/Type /XObject /Subtype /Image /Width " + std::to_string(kWidth) +
                                               " /Height " + std::to_string(kHeight) +
                                               " /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /ASCIIHexDecode",
                                           hex + ">")});
  parts.MediaBox = "[0 0 200 145]";
  test::TTempDir folder;
  const std::string path = folder.File("page.pdf");
  test::WriteFileBytes(path, test::OnePagePdf(parts));
  const double share = test::DifferentShare(path, 1, 50);
  EXPECT_GE(share, 0);
  EXPECT_LE(share, 0.004);
}

// A page of lines of glyphs, each a 5 x 7 picture of a Type 3 font at 5 x 7 pixels, at places a fraction of a
// pixel off the pixel grid.
std::string BitmapGlyphsPage() {
  // Seven rows of five bits each.
  const std::string kGlyphs[] = {"01110100010000101111100011001101101", "10000100001011011001100011100110110",
                                 "00000011101000110000100001000101110"};
  static const char kDigits[] = "0123456789ABCDEF";
  std::vector<std::string> procs;
  for (const std::string& bits : kGlyphs) {
    // One byte a row, the glyph's bits first; a clear bit paints.
    std::string hex;
    for (std::size_t row = 0; row < 7; ++row) {
      int byte = 0xFF;
      for (std::size_t i = 0; i < 5; ++i)
        if (bits[row * 5 + i] == '1') byte &= ~(0x80 >> i);
      hex += kDigits[byte >> 4];
      hex += kDigits[byte & 15];
    }
    procs.push_back(test::StreamBody(
        "", "60 0 0 0 50 70 d1 q 50 0 0 70 0 0 cm BI /W 5 /H 7 /IM true /BPC 1 /F /AHx ID " + hex + "> EI Q"));
  }
  std::string content;
  int line = 0;
  for (double y = 190; y > 10; y -= 16.29, ++line)
    content += "BT /T 10 Tf " + std::to_string(5 + line * 0.37 - static_cast<int>(line * 0.37)) + " " +
               std::to_string(y) + " Td (abcabcabcabcabcabcabcabcabcabcabcabc) Tj ET\n";
  test::TPageParts parts(content, "<< /Font << /T 5 0 R >> >>",
                         {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 50 70] /FontMatrix [0.01 0 0 0.01 0 0] "
                          "/CharProcs << /a 6 0 R /b 7 0 R /c 8 0 R >> /Encoding << /Differences [97 /a /b /c] >> "
                          "/FirstChar 97 /LastChar 99 /Widths [60 60 60] >>",
                          procs[0], procs[1], procs[2]});
  parts.MediaBox = "[0 0 200 200]";
  return test::OnePagePdf(parts);
}

// Pictures of glyphs are drawn where they lie, as the glyph outlines are, and not over every pixel their edges
// reach into: that grew each glyph by up to a pixel each way and painted such a page darker than either peer
// (whose smoothing spreads the glyphs differently, so they are measured by the dark pixels too).
TEST(ImagePlacement, GlyphPicturesLieWhereTheyAre) {
  if (!HaveOracles()) GTEST_SKIP() << "an oracle is not installed";
  test::TTempDir folder;
  const std::string path = folder.File("page.pdf");
  test::WriteFileBytes(path, BitmapGlyphsPage());
  test::TRenderedDocument ours(BitmapGlyphsPage());
  ASSERT_TRUE(ours.Loaded);
  ours.Render();
  const test::TRenderedPage byPdftoppm(path, 1, 72), byMutool(path, 1, 72, true);
  ASSERT_EQ(byPdftoppm.Width, 200);
  ASSERT_EQ(byMutool.Width, 200);
  const auto dark = [](const test::TRenderedPage& page, int x, int y) {
    return page.Channel(x, y, 0) + page.Channel(x, y, 1) + page.Channel(x, y, 2) < 3 * 128;
  };
  int oursDark = 0, pdftoppmDark = 0, mutoolDark = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      const std::uint32_t pixel = ours.Pixel(x, y);
      oursDark += (pixel & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel >> 16) < 3 * 128;
      pdftoppmDark += dark(byPdftoppm, x, y);
      mutoolDark += dark(byMutool, x, y);
    }
  // About as dark as the peers, no darker than the darker one.
  EXPECT_LE(oursDark, std::max(pdftoppmDark, mutoolDark));
  EXPECT_GE(oursDark, std::min(pdftoppmDark, mutoolDark) * 9 / 10);
  // No farther from the nearer peer than the peers are from each other.
  const double peers = test::StronglyDifferentShare(
      200, 200, [&byMutool](int x, int y, int channel) { return byMutool.Channel(x, y, channel); }, byPdftoppm);
  EXPECT_LE(NearerPeerShare(path), peers);
  // A page of a bitmap Type 3 font from the pdf.js suite.
  EXPECT_LE(NearerPeerShare(test::TestDataPath("pdfjs/bug1001080.pdf")), 0.02);
}

// An image whose Flate data does not inflate is left out and named, as pdftoppm leaves it out; the page around
// it is drawn.
TEST(UninflatedImage, IsLeftOutAndNamed) {
  test::TRenderedDocument page(test::TPageParts(
      "0 1 0 rg 0 0 100 100 re f q 100 0 0 100 0 0 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>",
      {test::StreamBody("/Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 8 /ColorSpace "
                        "/DeviceGray /Filter /FlateDecode",
                        "not zlib data at all")}));
  ASSERT_TRUE(page.Loaded);
  page.Render();
  EXPECT_TRUE(test::Near(page.At(50, 50), test::kGreen)) << std::hex << page.At(50, 50);
  ASSERT_EQ(page.Renderer.DroppedContent.size(), 1u);
  EXPECT_EQ(page.Renderer.DroppedContent.front(), "image 5 0 R not drawn: Flate data cannot be inflated");
}

}  // namespace
}  // namespace pvx
