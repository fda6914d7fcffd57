// Rendering through the engine interface: every picture format read back by outside tools, pixels compared
// with pdftoppm, page ranges with their file names, single pages into a stream, failures and the selected
// page, and the print-options code.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>

#include "engine/api/parvix.h"
#include "engine/core/wide_file_stream.h"
#include "engine/render/page_render.h"
#include "tests/engine/api/api_test_support.h"
#include "tests/engine/images/outside_tools.h"
#include "tests/support/pdf_builder.h"

namespace pvx {
namespace {

// The pixel size of a side at a resolution: the ceiling of the exact size.
int Pixels(double points, int dpi) { return static_cast<int>(std::ceil(points * dpi / 72 - 1e-9)); }

// identify's "format width height" of a picture file.
std::string Identify(const std::string& file) {
  return test::RunCommand("identify -format '%m %w %h\\n' " + test::ShellQuote(file) + " 2>&1").Output;
}

bool FileExists(const std::string& file) { return WideFileExists(test::Wide(file)); }

struct TFormatCase {
  std::string name;
  std::int32_t Format;
  const char* Extension;
  // identify's name of the format, or empty for the formats identify cannot read: then file's description.
  const char* IdentifyName;
  const char* FileDescription;
};

std::ostream& operator<<(std::ostream& out, const TFormatCase& c) { return out << c.name; }

class ParvixRenderFormats : public testing::TestWithParam<TFormatCase> {};

TEST_P(ParvixRenderFormats, EveryPageOfTheRangeIsAPictureOfThePage) {
  if (!test::HaveTool("identify") || !test::HaveTool("file")) GTEST_SKIP() << "identify or file is missing";
  const TFormatCase& c = GetParam();
  TParvix parvix;
  ASSERT_EQ(parvix.LoadFromFile(test::SharedPdf("gs-manpage.pdf"), u""), 1);
  test::TTempDir folder;
  constexpr int kDpi = 30;
  ASSERT_EQ(parvix.RenderPagesToFiles(kDpi, 1, 2, c.Format, test::Wide(folder.File(std::string("page%p") + c.Extension))),
            1);
  EXPECT_EQ(parvix.RenderError(), "");
  for (const char* page : {"1", "2"}) {
    const std::string file = folder.File(std::string("page") + page + c.Extension);
    ASSERT_TRUE(FileExists(file)) << file;
    if (*c.IdentifyName) {
      // An A4 page.
      EXPECT_EQ(Identify(file), std::string(c.IdentifyName) + " " + std::to_string(Pixels(595, kDpi)) + " " +
                                    std::to_string(Pixels(842, kDpi)) + "\n");
    } else {
      const std::string description = test::RunCommand("file -b " + test::ShellQuote(file)).Output;
      EXPECT_NE(description.find(c.FileDescription), std::string::npos) << description;
    }
  }
  EXPECT_FALSE(FileExists(folder.File(std::string("page3") + c.Extension)));
}

const TFormatCase kFormatCases[] = {
    {"bmp", kFormatBMP, ".bmp", "BMP3", ""},
    {"jpeg", kFormatJPEG, ".jpg", "JPEG", ""},
    {"png", kFormatPNG, ".png", "PNG", ""},
    {"gif", kFormatGIF, ".gif", "GIF", ""},
    {"tiff", kFormatTIFF, ".tif", "TIFF", ""},
    {"bilevel_tiff", kFormatBilevelTIFF, ".tif", "TIFF", ""},
    {"wmf", kFormatWMF, ".wmf", "", "Windows metafile"},
    {"emf", kFormatEMF, ".emf", "", "Windows Enhanced Metafile"},
    {"emf_plus", kFormatEMFPlus, ".emf", "", "Windows Enhanced Metafile"},
    {"html", kFormatHTML, ".html", "", "HTML document"},
    {"eps", kFormatEPS, ".eps", "", "type EPS"},
};
INSTANTIATE_TEST_SUITE_P(Formats, ParvixRenderFormats, testing::ValuesIn(kFormatCases), test::CaseName<TFormatCase>);

TEST(ParvixRendering, PicturesCarryResolutionAndQuality) {
  if (!test::HaveTool("pngcheck") || !test::HaveTool("identify")) GTEST_SKIP() << "pngcheck or identify is missing";
  TParvix parvix;
  ASSERT_EQ(parvix.LoadFromFile(test::SharedPdf("rl-truetype.pdf"), u""), 1);
  test::TTempDir folder;
  ASSERT_EQ(parvix.RenderPagesToFiles(45, 1, 1, kFormatPNG, test::Wide(folder.File("page.png"))), 1);
  const std::string png = folder.File("page1.png");
  EXPECT_EQ(test::RunCommand("pngcheck -q " + test::ShellQuote(png)).Status, 0);
  const std::string density =
      test::RunCommand("identify -units PixelsPerInch -format '%x' " + test::ShellQuote(png)).Output;
  EXPECT_EQ(std::lround(std::stod(density)), 45) << density;
  // Every JPEG is written at quality 75.
  ASSERT_EQ(parvix.RenderPagesToFiles(45, 1, 1, kFormatJPEG, test::Wide(folder.File("page.jpg"))), 1);
  EXPECT_EQ(test::RunCommand("identify -format '%Q' " + test::ShellQuote(folder.File("page1.jpg"))).Output, "75");
}

struct TPixelCase {
  std::string name;
  const char* File;
  std::int32_t Page;
  std::int32_t Format;
  const char* Extension;
  const char16_t* Password;
  const char* PlainFile;
  double MaxDifferent;
};

std::ostream& operator<<(std::ostream& out, const TPixelCase& c) { return out << c.name; }

class ParvixRenderPixels : public testing::TestWithParam<TPixelCase> {};

// The share of pixels with a channel off by more than 38 percent, measured against pdftoppm's page scaled
// to our size; glyph edges differ between any two renderers, a lost image, colour or text run does not fit
// under the ceilings.
TEST_P(ParvixRenderPixels, MatchesPdftoppm) {
  if (!test::HaveTool("pdftoppm") || !test::HaveTool("compare")) GTEST_SKIP() << "pdftoppm or compare is missing";
  const TPixelCase& c = GetParam();
  constexpr int kDpi = 50;
  TParvix parvix;
  ASSERT_EQ(parvix.LoadFromFile(test::SharedPdf(c.File), c.Password), 1);
  test::TTempDir folder;
  ASSERT_EQ(parvix.RenderPagesToFiles(kDpi, c.Page, c.Page, c.Format,
                                      test::Wide(folder.File(std::string("ours") + c.Extension))),
            1);
  const std::string ourFile = folder.File("ours" + std::to_string(c.Page) + c.Extension);
  EXPECT_EQ(parvix.RenderError(), "");
  std::istringstream size(Identify(ourFile));
  std::string format;
  int width = 0, height = 0;
  size >> format >> width >> height;
  ASSERT_GT(width, 0);
  const std::string reference = test::TestDataPath(std::string("pdf/") + (*c.PlainFile ? c.PlainFile : c.File));
  const std::string page = std::to_string(c.Page);
  ASSERT_EQ(test::RunCommand("pdftoppm -png -r " + std::to_string(kDpi) + " -f " + page + " -l " + page +
                             " -scale-to-x " + std::to_string(width) + " -scale-to-y " + std::to_string(height) +
                             " -singlefile " + test::ShellQuote(reference) + " " + test::ShellQuote(folder.File("theirs")))
                .Status,
            0);
  const std::string different = test::RunCommand("compare -metric AE -fuzz 38% " + test::ShellQuote(ourFile) + " " +
                                                  test::ShellQuote(folder.File("theirs.png")) + " null: 2>&1")
                                    .Output;
  const double share = std::stod(different) / (static_cast<double>(width) * height);
  std::printf("%s: %.4f of the pixels differ\n", c.name.c_str(), share);
  EXPECT_LE(share, c.MaxDifferent);
}

// The ceilings lie about half again above the shares measured when they were set (0.005 for rl-truetype.pdf
// and the JPEG image, 0.008 for the text of tex-manual.pdf, none for the Flate image); a page left blank
// differs in 1.4 (text only) to 72 percent (the shading of rl-truetype.pdf) of its pixels.
const TPixelCase kPixelCases[] = {
    {"truetype_png", "rl-truetype.pdf", 1, kFormatPNG, ".png", u"", "", 0.0075},
    {"manual_png", "tex-manual.pdf", 5, kFormatPNG, ".png", u"", "", 0.012},
    {"image_bmp", "img-dct.pdf", 1, kFormatBMP, ".bmp", u"", "", 0.0075},
    {"truetype_jpeg", "rl-truetype.pdf", 3, kFormatJPEG, ".jpg", u"", "", 0.0075},
    {"flate_tiff", "img-flate.pdf", 1, kFormatTIFF, ".tif", u"", "", 0.002},
    {"encrypted_png", "enc-aes-256.pdf", 1, kFormatPNG, ".png", u"user1", "rl-truetype.pdf", 0.0075},
};
INSTANTIATE_TEST_SUITE_P(Files, ParvixRenderPixels, testing::ValuesIn(kPixelCases), test::CaseName<TPixelCase>);

TEST(ParvixRendering, RangesAreOrderedAndClippedAndNamedByPattern) {
  TParvix parvix;
  ASSERT_EQ(parvix.LoadFromFile(test::SharedPdf("gs-manpage.pdf"), u""), 1);
  test::TTempDir folder;
  const struct {
    std::int32_t First, Last;
    std::string Pattern;
    std::vector<std::string> Written;
    std::vector<std::string> NotWritten;
  } cases[] = {
      {5, 3, "r%p.png", {"r3.png", "r4.png"}, {"r2.png", "r5.png"}},
      {-2, 1, "plain.png", {"plain1.png"}, {"plain0.png", "plain.png"}},
      {2, 2, "a%p-b%p.png", {"a2-b2.png"}, {}},
      {2, 2, "dots.v1.png", {"dots.v12.png"}, {"dots.v1.png"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parvix.RenderPagesToFiles(10, c.First, c.Last, kFormatPNG, test::Wide(folder.File(c.Pattern))), 1);
    for (const std::string& name : c.Written) EXPECT_TRUE(FileExists(folder.File(name))) << name;
    for (const std::string& name : c.NotWritten) EXPECT_FALSE(FileExists(folder.File(name))) << name;
  }
}

// Pages of 100 x 100, 200 x 50 and 30 x 60 points, each filled red.
std::string ThreeSizesPdf() {
  return test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Resources << >> >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 6 0 R >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] /Contents 6 0 R >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 30 60] /CropBox [0 0 30 40] /Contents 6 0 R >>",
                         test::StreamBody("", "1 0 0 rg 0 0 500 500 re f")});
}

// Width and height of a BMP.
std::pair<std::int32_t, std::int32_t> BitmapSize(const std::string& bytes) {
  std::int32_t size[2] = {0, 0};
  if (bytes.size() >= 26) std::memcpy(size, bytes.data() + 18, sizeof size);
  return {size[0], size[1]};
}

TEST(ParvixRendering, SinglePagesAreClippedAndKeepTheSelectedPage) {
  TParvix parvix;
  ASSERT_EQ(parvix.LoadFromString(ThreeSizesPdf(), u""), 1);
  ASSERT_EQ(parvix.SelectPage(2), 1);
  const struct {
    std::int32_t Page;
    std::pair<std::int32_t, std::int32_t> Size;
  } cases[] = {{0, {100, 100}}, {-5, {100, 100}}, {2, {200, 50}}, {1000, {30, 40}}};
  for (const auto& c : cases) {
    TMemoryStream stream;
    EXPECT_EQ(parvix.RenderPageToStream(72, c.Page, kFormatBMP, stream), 1);
    EXPECT_EQ(BitmapSize(stream.Data()), c.Size) << c.Page;
    EXPECT_EQ(parvix.SelectedPage(), 2);
  }
  // The resolution goes into the bitmap header as pixels per metre.
  TMemoryStream stream;
  ASSERT_EQ(parvix.RenderPageToStream(96, 1, kFormatBMP, stream), 1);
  std::int32_t perMetre[2] = {0, 0};
  ASSERT_GE(stream.Data().size(), 46u);
  std::memcpy(perMetre, stream.Data().data() + 38, sizeof perMetre);
  EXPECT_EQ(perMetre[0], 3779);
  EXPECT_EQ(perMetre[1], 3779);
}

// A bitmap stops within its content once its caller no longer wants it, drawn in bands or in one: recognition's
// Cancel does not wait for the page at reading resolution, nor for a band of it.
TEST(ParvixRendering, ACancelledBitmapStopsWithinItsContent) {
  const struct {
    const char* name;
    std::string bytes;
    std::pair<std::int32_t, std::int32_t> size;
  } kCases[] = {
      {"in bands", test::ReadFileBytes(test::TestDataPath("pdf/gs-manpage.pdf")), {2480, 3509}},
      {"in one band", test::OnePagePdf("<< >>", "0 0 1 rg 10 10 100 100 re f"), {834, 834}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TParvix parvix;
    ASSERT_EQ(parvix.LoadFromString(c.bytes, u""), 1);
    std::atomic<bool> cancelled{true};
    TMemoryStream stopped;
    EXPECT_EQ(parvix.RenderPageToStream(300, 1, kFormatBMP, stopped, &cancelled), 0);
    EXPECT_EQ(stopped.Size(), 0);
    cancelled = false;
    TMemoryStream whole;
    ASSERT_EQ(parvix.RenderPageToStream(300, 1, kFormatBMP, whole, &cancelled), 1);
    EXPECT_EQ(BitmapSize(whole.Data()), c.size);
  }
}

TEST(ParvixRendering, FailuresAreReportedAndKeepTheSelectedPage) {
  TParvix parvix;
  ASSERT_EQ(parvix.LoadFromString(ThreeSizesPdf(), u""), 1);
  ASSERT_EQ(parvix.SelectPage(3), 1);
  // A folder that does not exist: no file, result 0, the reason in the error text.
  EXPECT_EQ(parvix.RenderPagesToFiles(72, 1, 2, kFormatPNG, u"/nonexistent/folder/p%p.png"), 0);
  EXPECT_NE(parvix.RenderError(), "");
  EXPECT_EQ(parvix.SelectedPage(), 3);
  // A page far beyond any pixel budget.
  TMemoryStream stream;
  EXPECT_EQ(parvix.RenderPageToStream(1000000, 1, kFormatPNG, stream), 0);
  EXPECT_NE(parvix.RenderError(), "");
  EXPECT_EQ(parvix.SelectedPage(), 3);
  EXPECT_EQ(parvix.RenderPageToStream(-72, 1, kFormatPNG, stream), 0);
  // A clean render empties the error text.
  EXPECT_EQ(parvix.RenderPageToStream(72, 1, kFormatPNG, stream), 1);
  EXPECT_EQ(parvix.RenderError(), "");
}

TEST(ParvixRendering, ContentFailuresLeaveTheirTextButDoNotFail) {
  // A form that runs itself: the renderer stops it and reports the nesting.
  const std::string pdf = test::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /Self 5 0 R >> >> "
       "/Contents 4 0 R >>",
       test::StreamBody("", "/Self Do"),
       test::StreamBody("/Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Self 5 0 R >> >>", "/Self Do")});
  TParvix parvix;
  ASSERT_EQ(parvix.LoadFromString(pdf, u""), 1);
  TMemoryStream stream;
  EXPECT_EQ(parvix.RenderPageToStream(72, 1, kFormatPNG, stream), 1);
  EXPECT_EQ(parvix.RenderError().rfind("Rendering exception: ", 0), 0u) << parvix.RenderError();
  EXPECT_GT(stream.Size(), 0);
}

TEST(ParvixRendering, PrintOptionsCarryScalingRotationAndTitle) {
  TParvix parvix;
  const struct {
    std::int32_t Scaling, AutoRotate;
    std::int32_t Code;
  } cases[] = {
      {0, 1, 16 + 450 * 256},
      {7, 2, 7 + 451 * 256},
      {0x13, 0, 3 + 452 * 256},
      {-1, 1, 15 + 16 + 453 * 256},
  };
  // The same title again is registered again.
  for (const auto& c : cases) EXPECT_EQ(parvix.BuildPrintOptions(c.Scaling, c.AutoRotate, u"Job"), c.Code);
}

}  // namespace
}  // namespace pvx
