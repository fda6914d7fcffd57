// Rendering a page of the selected document into a stream through the API object.
#include <gtest/gtest.h>

#include "engine/api/parvix.h"
#include "engine/render/page_render.h"
#include "platform/os/stream.h"
#include "tests/engine/api/api_test_support.h"

namespace pvx {
namespace {

using test::SharedPdf;

std::string Render(TParvix& pdf, std::int32_t dpi, std::int32_t page, std::int32_t format = kFormatBMP) {
  TMemoryStream stream;
  EXPECT_EQ(pdf.RenderPageToStream(dpi, page, format, stream), 1);
  return stream.Data();
}

std::int32_t LittleEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return static_cast<std::int32_t>(value);
}

TEST(ParvixRendering, BitmapHasThePageSizeAtTheDpi) {
  TParvix pdf;
  ASSERT_EQ(pdf.LoadFromFile(SharedPdf("rl-truetype.pdf"), u""), 1);
  pdf.SelectPage(1);
  const double width = pdf.PageWidth();
  const double height = pdf.PageHeight();
  for (std::int32_t dpi : {36, 90}) {
    SCOPED_TRACE(dpi);
    const std::string bitmap = Render(pdf, dpi, 1);
    ASSERT_GE(bitmap.size(), 54u);
    EXPECT_EQ(bitmap.substr(0, 2), "BM");
    EXPECT_NEAR(LittleEndian32(bitmap, 18), width * dpi / 72, 1);
    EXPECT_NEAR(std::abs(LittleEndian32(bitmap, 22)), height * dpi / 72, 1);
    EXPECT_TRUE(pdf.RenderError().empty()) << pdf.RenderError();
  }
  const std::string png = Render(pdf, 36, 1, kFormatPNG);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST(ParvixRendering, PageIsClippedAndTheSelectedPageKept) {
  TParvix pdf;
  ASSERT_EQ(pdf.LoadFromFile(SharedPdf("gs-manpage.pdf"), u""), 1);
  ASSERT_EQ(pdf.PageCount(), 4);
  pdf.SelectPage(2);
  // Bitmaps are compared as a whole; a failure must not print them.
  const std::string first = Render(pdf, 30, 1);
  const std::string last = Render(pdf, 30, 4);
  EXPECT_TRUE(first != last);
  EXPECT_TRUE(Render(pdf, 30, 0) == first);
  EXPECT_TRUE(Render(pdf, 30, -5) == first);
  EXPECT_TRUE(Render(pdf, 30, 1000) == last);
  EXPECT_EQ(pdf.SelectedPage(), 2);
}

TEST(ParvixRendering, ABitmapBeyondTheBudgetRaisesAndKeepsTheSelectedPage) {
  TParvix pdf;
  ASSERT_EQ(pdf.LoadFromFile(SharedPdf("gs-manpage.pdf"), u""), 1);
  pdf.SelectPage(3);
  TMemoryStream stream;
  EXPECT_ANY_THROW(pdf.RenderPageToStream(1000000, 1, kFormatPNG, stream));
  EXPECT_EQ(pdf.SelectedPage(), 3);
}

}  // namespace
}  // namespace pvx
