// Pages of real files made by other producers, rendered by us and by pdftoppm at the same resolution and
// compared pixel by pixel. Glyph edges and anti-aliasing differ between any two renderers, so the measure
// is the share of pixels whose colour differs strongly (a channel off by more than 96 of 255); each page has
// its own ceiling, set a little above what we measure, so that a regression in any operator family (a lost
// image, a wrong colour, a missing glyph run) exceeds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/engine/images/outside_tools.h"
#include "tests/engine/render/render_test_support.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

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

constexpr int kDpi = 50;

TEST_P(RenderFilesTest, MatchesPdftoppm) {
  if (!test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const TFileCase& c = GetParam();
  const std::string path = test::TestDataPath(std::string("pdf/") + c.File);
  test::TRenderedDocument ours(test::ReadFileBytes(path));
  if (*c.Password) {
    ASSERT_EQ(ours.Document.LoadFromString(test::ReadFileBytes(path), u"user1"), TPDFDocument::kLoaded);
    ours.Document.GetOCGStates(ours.Renderer.OCGStates);
  } else {
    ASSERT_TRUE(ours.Loaded);
  }
  ours.Render(c.Page, kDpi);
  EXPECT_EQ(ours.Renderer.LastError, "");
  const test::TRenderedPage reference(*c.PlainFile ? test::TestDataPath(std::string("pdf/") + c.PlainFile) : path,
                                      c.Page, kDpi);
  ASSERT_GT(reference.Width, 0);
  const TBitmap& bitmap = *ours.Renderer.Bitmap;
  // pdftoppm rounds the page size; we take its ceiling.
  ASSERT_NEAR(bitmap.Width(), reference.Width, 1);
  ASSERT_NEAR(bitmap.Height(), reference.Height, 1);
  const int width = std::min(bitmap.Width(), reference.Width);
  const int height = std::min(bitmap.Height(), reference.Height);
  std::int64_t different = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t color = ours.Pixel(x, y);
      for (int channel = 0; channel < 3; ++channel)
        if (std::abs(static_cast<int>((color >> (8 * channel)) & 0xFF) - reference.Channel(x, y, channel)) > 96) {
          ++different;
          break;
        }
    }
  const double share = static_cast<double>(different) / (static_cast<double>(width) * height);
  std::printf("%s page %d: %.4f of the pixels differ\n", c.File, c.Page, share);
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
