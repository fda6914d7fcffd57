// Pictures whose samples pass the pixel budget of a picture held whole (hundreds of megabytes decoded): a grey
// Flate picture of 16,400 x 16,400 pixels, and one of 280,000 x 960, are drawn as their samples say, on pages
// drawn whole and in the bands of the preview's bitmaps; pictures that cannot be decoded so are left out with
// the reason in the page's error text, and the rest of the page is drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/pdf_document.h"
#include "engine/core/text_strings.h"
#include "engine/render/page_render.h"
#include "platform/gdi/bitmap.h"
#include "platform/os/stream.h"
#include "tests/engine/render/render_test_support.h"
#include "tests/support/ramp_pictures.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

// The page as a bitmap at the resolution given, through the entry point of the preview and of recognition
// (in bands when it is large), with the page's error text.
TBitmap RenderedBitmap(TPDFDocument& document, double dpi, std::string& errorText) {
  TMemoryStream stream;
  EXPECT_EQ(RenderPageToStream(document.PageTree(), 1, kFormatBMP, dpi, 0, DefaultGDIPlusSettings(), stream,
                               errorText, 2, {}),
            1);
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.LoadFromBytes(stream.Data()));
  return bitmap;
}

// The ramp's level at a share of the page's width, the bar black, the square red.
void ExpectRampPage(const TBitmap& page) {
  const std::int32_t side = page.Width();
  ASSERT_EQ(page.Height(), side);
  const auto at = [&](double x, double y) {
    return page.PixelColor(static_cast<std::int32_t>(x * side), static_cast<std::int32_t>(y * side)) & 0xFFFFFF;
  };
  for (const double x : {0.05, 0.3, 0.5, 0.7, 0.95}) {
    SCOPED_TRACE(x);
    const std::uint32_t level = test::RampLevel(x);
    EXPECT_TRUE(test::Near(at(x, 0.2), level * 0x010101u, 12)) << std::hex << at(x, 0.2);
    EXPECT_TRUE(test::Near(at(x, 0.75), level * 0x010101u, 12)) << std::hex << at(x, 0.75);
    EXPECT_TRUE(test::Near(at(x, 0.5), test::kBlack, 12)) << std::hex << at(x, 0.5);
  }
  EXPECT_EQ(at(0.05, 0.95), test::kRed);
}

TEST(LargePicturesTest, PicturesPastThePixelBudgetAreDrawnFromTheirSamples) {
  const struct {
    std::int32_t Width, Height;
    double Dpi;  // the banded resolution: 1,111 x 1,111 pixels, two bands
  } cases[] = {{16400, 16400, 0}, {280000, 960, 800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
    ASSERT_GT(std::int64_t{c.Width} * c.Height, std::int64_t{1} << 28);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(test::RampPicturesPdf({{c.Width, c.Height}}), u""), TPDFDocument::kLoaded);
    std::string errorText;
    ExpectRampPage(RenderedBitmap(document, 72, errorText));
    EXPECT_EQ(errorText, "");
    // The range render, as PDF to Image writes pages.
    test::TTempDir folder;
    RenderPagesToFiles(document.PageTree(), 1, 1, 36, kFormatBMP, 0, UTF8ToWide(folder.File("p%p.bmp")),
                       DefaultGDIPlusSettings(), errorText, {});
    EXPECT_EQ(errorText, "");
    TBitmap written;
    ASSERT_TRUE(written.LoadFromBytes(test::ReadFileBytes(folder.File("p1.bmp"))));
    ExpectRampPage(written);
    // In bands, each band drawing the picture again. (Only the wide picture: a band after the first decodes it
    // at no more than the bitmap side, which for the square one is as large as this machine's budget allows.)
    if (c.Dpi == 0) continue;
    const TBitmap banded = RenderedBitmap(document, c.Dpi, errorText);
    ASSERT_GT(std::int64_t{banded.Width()} * banded.Height() * 4, 4 << 20);
    ExpectRampPage(banded);
    EXPECT_EQ(errorText, "");
  }
}

// A picture past the budget whose samples are not inflated last (run-length coded), and one whose samples
// would take too long to go through (70,000 x 70,000, 4.9 GB, of which the data holds a few rows), are left
// out and named, not drawn white with nothing said; the rest of the page is drawn.
TEST(LargePicturesTest, PicturesTooLargeToDecodeAreLeftOutAndNamed) {
  const test::TRampPicture cases[] = {{16400, 16400, test::TRampCoding::RunLength},
                                      {70000, 70000, test::TRampCoding::Flate, 16}};
  for (const test::TRampPicture& c : cases) {
    SCOPED_TRACE(c.Width);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(test::RampPicturesPdf({c}), u""), TPDFDocument::kLoaded);
    std::string errorText;
    const TBitmap page = RenderedBitmap(document, 72, errorText);
    EXPECT_EQ(errorText, "image 5 0 R not drawn: its " + std::to_string(c.Width) + " x " + std::to_string(c.Height) +
                             " pixels are more than this program decodes");
    EXPECT_EQ(page.PixelColor(50, 50) & 0xFFFFFF, test::kWhite);
    EXPECT_EQ(page.PixelColor(5, 95) & 0xFFFFFF, test::kRed);
    // A range names the page it happened on.
    test::TTempDir folder;
    errorText.clear();
    RenderPagesToFiles(document.PageTree(), 1, 1, 36, kFormatPNG, 0, UTF8ToWide(folder.File("p%p.png")),
                       DefaultGDIPlusSettings(), errorText, {});
    EXPECT_EQ(errorText.rfind("Page 1: image 5 0 R not drawn: its ", 0), 0u) << errorText;
  }
}

}  // namespace
}  // namespace pvx
