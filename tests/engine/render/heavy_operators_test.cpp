// Pages whose cost lies in one operator (a mesh of thousands of triangles, a fill with a fine tiling turned, a
// large picture drawn turned) are drawn piece by piece when their render may be cancelled, so that a cancel
// ends it within the operator: drawn so, with the flag never raised, each is the page drawn at once (to a
// level or three of rounding).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/core/flate.h"
#include "engine/core/pdf_document.h"
#include "engine/render/page_render.h"
#include "platform/gdi/bitmap.h"
#include "platform/os/stream.h"
#include "tests/engine/render/render_test_support.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

// A lattice of n x n squares over the 200 x 200 point page, two triangles each, in colours that change across it.
std::string MeshPage(int n) {
  std::string data;
  const auto vertex = [&](int i, int j) {
    const int x = i * 65535 / n, y = j * 65535 / n;
    for (const int byte : {0, x >> 8, x & 255, y >> 8, y & 255, i * 255 / n, j * 255 / n, (i * 7 + j * 13) % 256})
      data += static_cast<char>(byte);
  };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      vertex(i, j), vertex(i + 1, j), vertex(i, j + 1);
      vertex(i + 1, j), vertex(i + 1, j + 1), vertex(i, j + 1);
    }
  test::TPageParts parts("/Sh sh", "<< /Shading << /Sh 5 0 R >> >>",
                         {test::StreamBody("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 "
                                           "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 200 0 200 0 1 0 1 0 1]",
                                           data)});
  parts.MediaBox = "[0 0 200 200]";
  return test::OnePagePdf(parts);
}

// A tiling of 0.5 point steps turned by 30 degrees, a dot and a bar in each, filling the page.
std::string PatternPage() {
  test::TPageParts parts(
      "/Pattern cs /P scn 0 0 200 200 re f", "<< /Pattern << /P 5 0 R >> >>",
      {test::StreamBody("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 0.5 0.5] /XStep 0.5 "
                        "/YStep 0.5 /Matrix [0.866 0.5 -0.5 0.866 0 0] /Resources << >>",
                        "0.8 0.1 0.1 rg 0 0 0.25 0.25 re f 0.1 0.2 0.8 rg 0.25 0.1 0.25 0.1 re f")});
  parts.MediaBox = "[0 0 200 200]";
  return test::OnePagePdf(parts);
}

// A picture of 900 x 900 colours drawn turned over most of the page, smooth enough that the back-end's other
// rounding of where a strip samples it moves no level by more than one or two.
std::string PicturePage() {
  std::string samples;
  for (int y = 0; y < 900; ++y)
    for (int x = 0; x < 900; ++x)
      samples += {static_cast<char>(x * 255 / 900), static_cast<char>(y * 255 / 900), static_cast<char>((x + y) * 255 / 1800)};
  test::TPageParts parts("q 150 60 -60 150 60 10 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>",
                         {test::StreamBody("/Type /XObject /Subtype /Image /Width 900 /Height 900 /ColorSpace "
                                           "/DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                                           FlateCompressText(samples))});
  parts.MediaBox = "[0 0 200 200]";
  return test::OnePagePdf(parts);
}

TEST(HeavyOperatorsTest, PagesDrawnSoThatACancelStopsWithinAnOperatorAreThePagesDrawnAtOnce) {
  const struct {
    const char* Name;
    std::string Pdf;
  } cases[] = {{"mesh", MeshPage(40)}, {"pattern", PatternPage()}, {"picture", PicturePage()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(c.Pdf, u""), TPDFDocument::kLoaded);
    // 556 x 556 pixels: enough for the long paintings to be cut into pieces.
    TMemoryStream atOnce, inPieces;
    std::string errorText;
    ASSERT_EQ(RenderPageToStream(document.PageTree(), 1, kFormatBMP, 200, 0, DefaultGDIPlusSettings(), atOnce,
                                 errorText, 2, {}),
              1);
    const std::atomic<bool> cancelled{false};
    ASSERT_EQ(RenderPageToStream(document.PageTree(), 1, kFormatBMP, 200, 0, DefaultGDIPlusSettings(), inPieces,
                                 errorText, 2, {}, &cancelled),
              1);
    EXPECT_EQ(errorText, "");
    TBitmap whole, pieced;
    ASSERT_TRUE(whole.LoadFromBytes(atOnce.Data()));
    ASSERT_TRUE(pieced.LoadFromBytes(inPieces.Data()));
    ASSERT_EQ(pieced.Width(), 556);
    ASSERT_EQ(pieced.Height(), 556);
    // Cutting the painting up can round a level or three the other way where cairo takes another way to the
    // same pixels: nothing more.
    std::int32_t differing = 0;
    for (std::int32_t y = 0; y < 556; ++y)
      for (std::int32_t x = 0; x < 556; ++x)
        if (!test::Near(whole.PixelColor(x, y), pieced.PixelColor(x, y), 3)) ++differing;
    EXPECT_EQ(differing, 0);
    // Something was drawn in the page's middle.
    EXPECT_NE(pieced.PixelColor(278, 278) & 0xFFFFFF, test::kWhite);
  }
}

}  // namespace
}  // namespace pvx
