// Pages of real files written as EPS through the render entry points, painted by Ghostscript and compared
// with pdftoppm's rendering of the PDF page. The measure is the share of pixels whose colour differs
// strongly (a channel off by more than 96 of 255); each page has its own ceiling a little above what was
// measured, so that a lost image, a wrong colour, a missing glyph run or a misplaced clip exceeds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/page_tree.h"
#include "engine/core/text_strings.h"
#include "engine/render/page_render.h"
#include "platform/os/stream.h"
#include "tests/engine/images/outside_tools.h"
#include "tests/engine/render/render_test_support.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

constexpr int kDPI = 50;

bool HaveOracles() { return test::HaveTool("pdftoppm") && test::HaveTool("gs"); }

// The EPS file turned into a one-page PDF cropped to its bounding box, then painted like the original.
std::unique_ptr<test::TRenderedPage> PaintEPS(const std::string& epsPath, std::string& messages) {
  const std::string pdfPath = epsPath + ".pdf";
  const test::TCommandResult result =
      test::RunCommand("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -dEPSCrop -sOutputFile=" +
                       test::ShellQuote(pdfPath) + " " + test::ShellQuote(epsPath) + " 2>&1");
  messages = result.Output;
  if (result.Status != 0) return nullptr;
  return std::make_unique<test::TRenderedPage>(pdfPath, 1, kDPI);
}

// The share of the pixels that differ strongly; -1 when the sizes differ by more than a rounding.
double DifferentShare(const test::TRenderedPage& ours, const test::TRenderedPage& theirs) {
  if (ours.Width == 0 || std::abs(ours.Width - theirs.Width) > 1 || std::abs(ours.Height - theirs.Height) > 1)
    return -1;
  return test::StronglyDifferentShare(
      std::min(ours.Width, theirs.Width), std::min(ours.Height, theirs.Height),
      [&ours](int x, int y, int channel) { return ours.Channel(x, y, channel); }, theirs);
}

struct TEPSCase {
  const char* File;
  std::int32_t Page;
  double MaxDifferent;
};

std::ostream& operator<<(std::ostream& out, const TEPSCase& c) { return out << c.File << " page " << c.Page; }

class EPSPagesTest : public testing::TestWithParam<TEPSCase> {};

// One page written into a stream, as the engine interface asks for it.
TEST_P(EPSPagesTest, GhostscriptPaintsWhatPdftoppmPaints) {
  if (!HaveOracles()) GTEST_SKIP() << "pdftoppm or gs is not installed";
  const TEPSCase& c = GetParam();
  const std::string path = test::TestDataPath(std::string("pdf/") + c.File);
  test::TRenderedDocument document("");
  ASSERT_EQ(document.Document.LoadFromString(test::ReadFileBytes(path), u""), TPDFDocument::kLoaded);
  TMemoryStream stream;
  std::string errorText = "stale";
  EXPECT_EQ(RenderPageToStream(document.Document.PageTree(), c.Page, kFormatEPS, 300, 0,
                               DefaultGDIPlusSettings(), stream, errorText, 2, {}),
            1);
  EXPECT_EQ(errorText, "");
  ASSERT_TRUE(stream.Data().starts_with("%!PS-Adobe-3.0 EPSF-3.0\r\n"));
  EXPECT_TRUE(stream.Data().ends_with("%%EOF\r\n"));

  test::TTempDir folder;
  test::WriteFileBytes(folder.File("page.eps"), stream.Data());
  std::string messages;
  const std::unique_ptr<test::TRenderedPage> ours = PaintEPS(folder.File("page.eps"), messages);
  ASSERT_TRUE(ours) << messages;
  EXPECT_EQ(messages, "");
  const double share = DifferentShare(*ours, test::TRenderedPage(path, c.Page, kDPI));
  std::printf("%s page %d: %.4f of the pixels differ\n", c.File, c.Page, share);
  EXPECT_GE(share, 0);
  EXPECT_LE(share, c.MaxDifferent);
}

// Ceilings about half again above the shares measured when they were set: 0.0044 and 0.0082 for the
// Type 1 text of tex-manual.pdf, 0.0059 for the forms of tex-form.pdf, 0.0100 for the CFF text of
// gs-manpage.pdf, 0 for the plain images and 0.0026 for the image with an alpha mask. Shadings have no EPS
// form, so pages that show one are not among them.
const TEPSCase kEPSCases[] = {
    {"tex-manual.pdf", 1, 0.007}, {"tex-manual.pdf", 5, 0.012}, {"tex-form.pdf", 3, 0.009},
    {"gs-manpage.pdf", 1, 0.015}, {"img-dct.pdf", 1, 0.001},    {"img-flate.pdf", 1, 0.001},
    {"img-ccitt.pdf", 1, 0.001},  {"img-alpha.pdf", 1, 0.004},
};

INSTANTIATE_TEST_SUITE_P(Files, EPSPagesTest, testing::ValuesIn(kEPSCases));

// A range written to files: each page is a whole EPS file of its own, with its own bounding box and none of
// the images or colours of the page before it.
TEST(EPSPages, RangeWritesOneWholeFilePerPage) {
  if (!HaveOracles()) GTEST_SKIP() << "pdftoppm or gs is not installed";
  const std::string path = test::TestDataPath("pdf/tex-manual.pdf");
  test::TRenderedDocument document("");
  ASSERT_EQ(document.Document.LoadFromString(test::ReadFileBytes(path), u""), TPDFDocument::kLoaded);
  test::TTempDir folder;
  std::string errorText;
  EXPECT_EQ(RenderPagesToFiles(document.Document.PageTree(), 1, 2, 72, kFormatEPS, 0,
                               UTF8ToWide(folder.File("page%p.eps")), DefaultGDIPlusSettings(), errorText, {}),
            1);
  EXPECT_EQ(errorText, "");
  // Ceilings as above: measured 0.0044 and 0.0142.
  const double ceilings[] = {0.007, 0.021};
  for (int page : {1, 2}) {
    const std::string eps = test::ReadFileBytes(folder.File("page" + std::to_string(page) + ".eps"));
    EXPECT_TRUE(eps.starts_with("%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: "));
    EXPECT_EQ(std::count(eps.begin(), eps.end(), '\n'), std::count(eps.begin(), eps.end(), '\r'));
    EXPECT_TRUE(eps.ends_with("%%EOF\r\n"));
    std::string messages;
    const std::unique_ptr<test::TRenderedPage> ours = PaintEPS(folder.File("page" + std::to_string(page) + ".eps"), messages);
    ASSERT_TRUE(ours) << messages;
    const double share = DifferentShare(*ours, test::TRenderedPage(path, page, kDPI));
    std::printf("range page %d: %.4f of the pixels differ\n", page, share);
    EXPECT_GE(share, 0);
    EXPECT_LE(share, ceilings[page - 1]);
  }
}

}  // namespace
}  // namespace pvx
