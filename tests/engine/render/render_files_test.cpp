// Pages of real files made by other producers, rendered by us and by pdftoppm at the same resolution and
// compared pixel by pixel. Glyph edges and anti-aliasing differ between any two renderers, so the measure
// is the share of pixels whose colour differs strongly (a channel off by more than 96 of 255); each page has
// its own ceiling, set a little above what we measure, so that a regression in any operator family (a lost
// image, a wrong colour, a missing glyph run) exceeds it.
#include <gtest/gtest.h>

#include "engine/core/text_strings.h"
#include "tests/engine/render/pdftoppm_share.h"

namespace pvx {
namespace {

using test::DifferentShare;

bool HaveOracles() { return test::HaveRenderOracles(); }

struct TFileCase {
  const char* File;
  std::int32_t Page;
  double MaxDifferent;  // share of strongly different pixels allowed
  // An encrypted file is compared with pdftoppm's rendering of the plain file it was made from.
  const char* Password = "";
  const char* PlainFile = "";
};

std::ostream& operator<<(std::ostream& out, const TFileCase& c) { return out << c.File << " page " << c.Page; }

class RenderFilesTest : public testing::TestWithParam<TFileCase> {};

TEST_P(RenderFilesTest, MatchesPdftoppm) {
  if (!HaveOracles()) GTEST_SKIP() << "pdftoppm, ps2pdf or pdftocairo is not installed";
  const TFileCase& c = GetParam();
  const double share =
      DifferentShare(test::TestDataPath(std::string("pdf/") + c.File), c.Page, 50, UTF8ToWide(c.Password),
                     *c.PlainFile ? test::TestDataPath(std::string("pdf/") + c.PlainFile) : "");
  EXPECT_GE(share, 0);
  EXPECT_LE(share, c.MaxDifferent);
}

// The ceilings lie about half again above the shares measured when they were set (0.0024 for the shading
// and image pages of rl-truetype.pdf, 0.004 to 0.008 for the Type 1 text of the TeX files, 0.012 for the
// CFF text of gs-manpage.pdf, 0.002 to 0.006 for the images). A page left blank would differ in 1.4 (the
// title page of tex-manual.pdf) to 72 percent (the shading of rl-truetype.pdf).
const TFileCase kFileCases[] = {
    {"rl-truetype.pdf", 1, 0.004},  {"rl-truetype.pdf", 3, 0.004},  {"tex-manual.pdf", 1, 0.006},
    {"tex-manual.pdf", 5, 0.012},   {"tex-objstm.pdf", 1, 0.008},   {"tex-form.pdf", 3, 0.011},
    {"tex-links.pdf", 2, 0.006},    {"gs-manpage.pdf", 1, 0.018},   {"img-dct.pdf", 1, 0.007},
    {"img-flate.pdf", 1, 0.001},    {"img-ccitt.pdf", 1, 0.008},    {"img-alpha.pdf", 1, 0.003},
    {"xref-stream.pdf", 2, 0.013},  {"linearized.pdf", 2, 0.016},
    {"enc-aes-256.pdf", 1, 0.004, "user1", "rl-truetype.pdf"},
};

INSTANTIATE_TEST_SUITE_P(Files, RenderFilesTest, testing::ValuesIn(kFileCases));

}  // namespace
}  // namespace pvx

namespace pvx {
namespace {

// Paintings that Ghostscript turns into PDF (embedded TrueType and Type 1C fonts, sampled images and stencil
// masks, even-odd clips, dashes and curves, an axial shading pattern under a scaled matrix, a Type 3 font,
// Separation and CMYK colours, stroked glyph outlines, form XObjects clipped to their boxes), rendered at
// 72 DPI and compared as above. Ceilings as above: measured 0.0035, 0, 0.0095 (the edges of the stretched
// samples), 0.0017, 0, 0.0002 and 0.
struct TPaintingCase {
  const char* Name;
  const char* PostScript;
  double MaxDifferent;
};

class RenderPaintingsTest : public testing::TestWithParam<TPaintingCase> {};

TEST_P(RenderPaintingsTest, MatchesPdftoppm) {
  if (!HaveOracles()) GTEST_SKIP() << "pdftoppm, ps2pdf or pdftocairo is not installed";
  const TPaintingCase& c = GetParam();
  test::TTempDir folder;
  const std::string path = folder.File("painting.pdf");
  ASSERT_TRUE(test::PostScriptToPdf(c.PostScript, path));
  const double share = DifferentShare(path, 1, 72);
  EXPECT_GE(share, 0);
  EXPECT_LE(share, c.MaxDifferent);
}

const TPaintingCase kPaintingCases[] = {
    {"TrueType",
     "/DejaVuSans findfont 36 scalefont setfont 10 40 moveto (Hagel Wq) show "
     "/DejaVuSerif-Bold findfont 20 scalefont setfont 10 10 moveto (TrueType 42) show",
     0.006},
    {"Type1C",
     "/NimbusRoman-Regular findfont 30 scalefont setfont 10 50 moveto (Nimbus Roman text) show "
     "/NimbusMonoPS-Bold findfont 24 scalefont setfont 10 15 moveto (Nimbus Mono Bold) show",
     0.003},
    {"Images",
     "gsave 20 10 translate 80 80 scale 4 4 8 [4 0 0 -4 0 4] {<00ff40c080ff0020ff00ff0010203040>} image grestore "
     "gsave 120 10 translate 80 80 scale 2 2 8 [2 0 0 -2 0 2] {<ff000000ff000000ffffff00>} false 3 colorimage "
     "grestore 1 0 0 setrgbcolor gsave 220 10 translate 80 80 scale 8 8 true [8 0 0 -8 0 8] "
     "{<0f0f0f0ff0f0f0f0>} imagemask grestore",
     0.015},
    {"ClipsDashesCurves",
     "gsave newpath 200 50 45 0 360 arc 200 50 20 0 360 arc eoclip 1 0 0 setrgbcolor 0 0 400 100 rectfill "
     "grestore 0 0 1 setrgbcolor 4 setlinewidth [10 5] 0 setdash 1 setlinecap newpath 20 90 moveto 100 10 lineto "
     "200 90 300 90 380 10 curveto stroke",
     0.004},
    {"AxialShading",
     "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 400 0] /Function << /FunctionType 2 /Domain [0 1] "
     "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> shfill",
     0.002},
    {"Type3SeparationCMYKOutlines",
     "/T3 << /FontType 3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000] "
     "/Encoding 256 array dup 97 /a put /BuildChar { pop pop 1000 0 0 0 800 800 setcachedevice "
     "0 0 moveto 800 0 lineto 400 800 lineto closepath fill } >> definefont pop "
     "/T3 findfont 40 scalefont setfont 10 20 moveto (aaa) show "
     "[/Separation (Spot) /DeviceCMYK { dup 0.2 mul exch 0 exch 0 } ] setcolorspace 0.8 setcolor "
     "150 10 60 80 rectfill /DeviceCMYK setcolorspace 0 1 1 0 setcolor 220 10 40 40 rectfill "
     "gsave 300 50 translate 30 rotate /NimbusSans-Bold findfont 30 scalefont setfont 0 0 moveto (Rot) true "
     "charpath 1 setlinewidth 0 0 1 setrgbcolor stroke grestore",
     0.002},
    {"Forms",
     "/F << /FormType 1 /BBox [0 0 50 50] /Matrix [1 0 0 1 0 0] /PaintProc { pop 1 0 0 setrgbcolor "
     "0 0 100 100 rectfill 0 0 1 setrgbcolor 10 10 20 20 rectfill } >> def "
     "gsave 20 20 translate F execform 100 0 translate 0.5 0.5 scale F execform grestore",
     0.002},
};

INSTANTIATE_TEST_SUITE_P(Paintings, RenderPaintingsTest, testing::ValuesIn(kPaintingCases),
                         [](const testing::TestParamInfo<TPaintingCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace pvx

namespace pvx {
namespace {

// gs-manpage.pdf rewritten by cairo, whose fonts become composite (CID Type 0C, Identity-H): drawn through
// CIDs and glyph indexes, it must look as the original does (measured 0.0123, 0.0142).
TEST(RenderComposite, CairoRewriteMatchesPdftoppm) {
  if (!HaveOracles()) GTEST_SKIP() << "pdftoppm, ps2pdf or pdftocairo is not installed";
  test::TTempDir folder;
  const std::string path = folder.File("cairo.pdf");
  ASSERT_EQ(test::RunCommand("pdftocairo -pdf " + test::ShellQuote(test::TestDataPath("pdf/gs-manpage.pdf")) + " " +
                             test::ShellQuote(path))
                .Status,
            0);
  for (const std::int32_t page : {1, 3}) {
    const double share = DifferentShare(path, page, 50);
    EXPECT_GE(share, 0);
    EXPECT_LE(share, 0.02) << "page " << page;
  }
}

}  // namespace
}  // namespace pvx
