// Form XObjects, image XObjects and inline images, optional content and annotation appearances, checked
// on the pixels of small built pages (100 x 100 points at 72 DPI).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/images/ccitt_encoder.h"
#include "engine/images/image_decoder.h"
#include "tests/engine/render/render_test_support.h"

namespace pvx {
namespace {

using test::TRenderedDocument;

// Two by two pixels, top row red and green, bottom row blue and white.
const std::string kQuadrants("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);

const char* kResources =
    "<< /XObject << /Box 5 0 R /Fill 6 0 R /Red 7 0 R /Self 8 0 R /Twice 9 0 R /Quad 10 0 R /Masked 11 0 R "
    "/Stencil 13 0 R /Broken 14 0 R /HiddenImage 15 0 R /HiddenForm 16 0 R /AllOnNone 17 0 R "
    "/AnyOnNone 18 0 R >> /Properties << /Off 20 0 R /On 21 0 R >> >>";

std::vector<std::string> Objects() {
  return {
      // 5: a red page-filling form seen through its BBox, moved by its Matrix.
      test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Matrix [1 0 0 1 20 20]",
                       "1 0 0 rg 0 0 100 100 re f"),
      // 6: a fill in the colour it inherits; 7: a form that sets red and leaves it there.
      test::StreamBody("/Subtype /Form /BBox [0 0 100 100]", "0 0 100 100 re f"),
      test::StreamBody("/Subtype /Form /BBox [0 0 100 100]", "1 0 0 rg 0 0 10 10 re f"),
      // 8: a form that runs itself; 9: one that runs itself twice, a binary tree of runs.
      test::StreamBody("/Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Self 8 0 R >> >>",
                       "/Self Do"),
      test::StreamBody("/Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Twice 9 0 R >> >>",
                       "/Twice Do /Twice Do"),
      // 10: the quadrant image; 11: the same with a soft mask that hides its right column.
      test::StreamBody("/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8", kQuadrants),
      test::StreamBody("/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                       "/SMask 12 0 R",
                       kQuadrants),
      test::StreamBody("/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
                       std::string("\xFF\x00\xFF\x00", 4)),
      // 13: a stencil mask of one row, painted where the bits are 0: left half.
      test::StreamBody("/Subtype /Image /Width 8 /Height 1 /ImageMask true /BitsPerComponent 1",
                       std::string("\x0F", 1)),
      // 14: image data that does not inflate.
      test::StreamBody("/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                       "/Filter /FlateDecode",
                       "not deflated at all"),
      // 15, 16: an image and a form in the hidden group.
      test::StreamBody("/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /OC 20 0 R",
                       kQuadrants),
      test::StreamBody("/Subtype /Form /BBox [0 0 100 100] /OC 20 0 R", "1 0 0 rg 0 0 100 100 re f"),
      // 17, 18: forms under membership dictionaries without groups.
      test::StreamBody("/Subtype /Form /BBox [0 0 100 100] /OC 19 0 R", "1 0 0 rg 0 0 100 100 re f"),
      test::StreamBody("/Subtype /Form /BBox [0 0 100 100] /OC 22 0 R", "1 0 0 rg 0 0 100 100 re f"),
      "<< /Type /OCMD /OCGs [] /P /AllOn >>",
      "<< /Type /OCG /Name (Off) >>",
      "<< /Type /OCG /Name (On) >>",
      "<< /Type /OCMD /OCGs [] /P /AnyOn >>",
  };
}

const char* kGroups = "/OCProperties << /OCGs [20 0 R 21 0 R] /D << /OFF [20 0 R] >> >>";

std::unique_ptr<TRenderedDocument> Render(const std::string& content) {
  test::TPageParts parts(content, kResources, Objects());
  parts.CatalogEntries = kGroups;
  auto page = std::make_unique<TRenderedDocument>(parts);
  page->Render();
  return page;
}

struct TXObjectCase {
  const char* Name;
  const char* Content;
  double X, Y;
  std::uint32_t Expected;
};

class XObjectTest : public testing::TestWithParam<TXObjectCase> {};

TEST_P(XObjectTest, PaintsTheExpectedColour) {
  const TXObjectCase& c = GetParam();
  const auto page = Render(c.Content);
  ASSERT_TRUE(page->Loaded);
  EXPECT_TRUE(test::Near(page->At(c.X, c.Y), c.Expected, 40))
      << std::hex << page->At(c.X, c.Y) << " instead of " << c.Expected;
}

const TXObjectCase kXObjectCases[] = {
    {"FormInsideItsBox", "/Box Do", 40, 40, test::kRed},
    {"FormClippedToItsBox", "/Box Do", 80, 80, test::kWhite},
    {"FormMovedByItsMatrix", "/Box Do", 10, 10, test::kWhite},
    {"FormInheritsTheColour", "0 0 1 rg /Fill Do", 50, 50, test::kBlue},
    {"FormStateEndsWithIt", "/Red Do 20 20 10 10 re f", 25, 25, test::kBlack},
    {"SelfRunningFormEnds", "/Self Do 0 1 0 rg 0 0 100 100 re f", 50, 50, test::kGreen},
    {"TwiceSelfRunningFormEnds", "/Twice Do 0 1 0 rg 0 0 100 100 re f", 50, 50, test::kGreen},
    {"ImageTopLeft", "100 0 0 100 0 0 cm /Quad Do", 25, 75, test::kRed},
    {"ImageTopRight", "100 0 0 100 0 0 cm /Quad Do", 75, 75, test::kGreen},
    {"ImageBottomLeft", "100 0 0 100 0 0 cm /Quad Do", 25, 25, test::kBlue},
    {"ImageBottomRight", "100 0 0 100 0 0 cm /Quad Do", 75, 25, test::kWhite},
    {"SoftMaskShows", "0 g 0 0 100 100 re f 100 0 0 100 0 0 cm /Masked Do", 25, 75, test::kRed},
    {"SoftMaskHides", "0 g 0 0 100 100 re f 100 0 0 100 0 0 cm /Masked Do", 75, 75, test::kBlack},
    {"StencilPaintsInTheFillColour", "1 0 0 rg 100 0 0 100 0 0 cm /Stencil Do", 25, 50, test::kRed},
    {"StencilLeavesTheRest", "1 0 0 rg 100 0 0 100 0 0 cm /Stencil Do", 75, 50, test::kWhite},
    {"BrokenImageThenMore", "q 100 0 0 100 0 0 cm /Broken Do Q 0 1 0 rg 0 0 50 50 re f", 25, 25, test::kGreen},
    {"MissingXObject", "/Nothing Do 0 1 0 rg 0 0 50 50 re f", 25, 25, test::kGreen},
    // Sample bytes of 1 rather than 0, since the content is a C string.
    {"InlineImage", "q 100 0 0 100 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /RGB ID \xFF\x01\x01\x01\xFF\x01\x01\x01\xFF\xFF\xFF\xFF EI Q",
     75, 75, test::kGreen},
    {"AfterInlineImage",
     "q 100 0 0 100 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /RGB ID \xFF\x01\x01\x01\xFF\x01\x01\x01\xFF\xFF\xFF\xFF EI Q "
     "0 g 40 40 20 20 re f",
     50, 50, test::kBlack},
    {"HiddenGroup", "/OC /Off BDC 1 0 0 rg 0 0 100 100 re f EMC", 50, 50, test::kWhite},
    {"VisibleGroup", "/OC /On BDC 1 0 0 rg 0 0 100 100 re f EMC", 50, 50, test::kRed},
    {"VisibleInsideHidden", "/OC /Off BDC /OC /On BDC 1 0 0 rg 0 0 100 100 re f EMC EMC", 50, 50, test::kRed},
    {"HiddenAgainAfterInnerEnd", "/OC /Off BDC /OC /On BDC EMC 1 0 0 rg 0 0 100 100 re f EMC", 50, 50,
     test::kWhite},
    {"ExtraEndTurnsPaintingOn", "/OC /Off BDC EMC EMC 1 0 0 rg 0 0 100 100 re f", 50, 50, test::kRed},
    {"OtherMarkedContentKeepsPainting", "/Span << /MCID 0 >> BDC /P BMC 1 0 0 rg 0 0 100 100 re f EMC EMC", 50,
     50, test::kRed},
    {"FormInHiddenSequence", "/OC /Off BDC /Fill Do EMC", 50, 50, test::kWhite},
    {"HiddenImageThenMore", "q 100 0 0 100 0 0 cm /HiddenImage Do Q 0 1 0 rg 0 0 50 50 re f", 25, 75, test::kWhite},
    {"HiddenImageContentGoesOn", "q 100 0 0 100 0 0 cm /HiddenImage Do Q 0 1 0 rg 0 0 50 50 re f", 25, 25,
     test::kGreen},
    {"HiddenForm", "/HiddenForm Do", 50, 50, test::kWhite},
    {"AllOnWithoutGroupsIsVisible", "/AllOnNone Do", 50, 50, test::kRed},
    {"AnyOnWithoutGroupsIsHidden", "/AnyOnNone Do", 50, 50, test::kWhite},
};

INSTANTIATE_TEST_SUITE_P(XObjects, XObjectTest, testing::ValuesIn(kXObjectCases),
                         [](const testing::TestParamInfo<TXObjectCase>& info) { return info.param.Name; });

TEST(RendererXObjects, SelfRunningFormsReportTheirNesting) {
  EXPECT_NE(Render("/Self Do")->Renderer.LastError.find("Rendering exception: "), std::string::npos);
  EXPECT_EQ(Render("/Fill Do")->Renderer.LastError, "");
}

// An image is kept for the renderer's later pages once it is drawn a second time; one drawn once only (a
// scanned page) is freed as soon as it is drawn.
TEST(RendererXObjects, ImagesDrawnAgainAreKept) {
  test::TPageParts once("q 50 0 0 50 0 0 cm /Quad Do Q", kResources, Objects());
  TRenderedDocument single(once);
  single.Render();
  EXPECT_TRUE(single.Renderer.ImageCache.empty());
  single.Render();
  ASSERT_EQ(single.Renderer.ImageCache.size(), 1u);

  test::TPageParts twice("q 50 0 0 50 0 0 cm /Quad Do Q q 50 0 0 50 50 50 cm /Quad Do Q", kResources, Objects());
  TRenderedDocument page(twice);
  page.Render();
  ASSERT_EQ(page.Renderer.ImageCache.size(), 1u);
  const TPDFImageDecoder* kept = page.Renderer.ImageCache[0].Decoder.get();
  page.Render();
  ASSERT_EQ(page.Renderer.ImageCache.size(), 1u);
  EXPECT_EQ(page.Renderer.ImageCache[0].Decoder.get(), kept);
  EXPECT_EQ(page.Renderer.ImageCache[0].Key, 10u);
  EXPECT_GT(page.Renderer.ImageCacheBytes, 0u);
}

// A Group 4 fax of 1600 x 1600 pixels: a disc, hatching of lines two pixels wide every six, and dots.
std::string HatchedFax(const char* entries) {
  constexpr std::int32_t kSide = 1600, kStride = kSide / 8;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(kStride) * kSide, 0);
  for (std::int32_t y = 0; y < kSide; ++y)
    for (std::int32_t x = 0; x < kSide; ++x) {
      const std::int32_t dx = x - 500, dy = y - 500;
      if (dx * dx + dy * dy < 350 * 350 || (x > 900 && y < 800 && (x + y) % 6 < 2) ||
          (y > 1000 && x % 3 == 0 && y % 3 == 0))
        rows[static_cast<std::size_t>(y * kStride + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  return test::StreamBody(std::string("/Subtype /Image /Width 1600 /Height 1600 ") + entries +
                              " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 1600 >>",
                          EncodeCCITTGroup4(rows, kSide, kSide, kStride));
}

// Pages that draw one picture (a gray fax, and a fax stencil), far smaller than it is, rendered one after
// another by one renderer, as a range is: each page is drawn as when it is rendered alone, the second
// drawing included, and a page that draws the picture at two sizes too. What the renderer keeps is the
// pictures at their drawn sizes, never a whole picture.
TEST(RendererXObjects, APictureDrawnAgainIsDrawnAsTheFirstTime) {
  const std::string placements[] = {
      "q 100 0 0 100 0 0 cm /Im Do Q 1 0 0 rg 0 0 10 10 re f",
      "q 100 0 0 100 0 0 cm /Im Do Q 0 0 1 rg 90 90 10 10 re f",
      "q 100 0 0 100 0 0 cm /Im Do Q q 40 0 0 40 60 0 cm /Im Do Q",
  };
  for (const char* entries : {"/ColorSpace /DeviceGray /BitsPerComponent 1", "/ImageMask true"}) {
    SCOPED_TRACE(entries);
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 100 100] >>"};
    for (std::int32_t page = 0; page < 3; ++page)
      bodies.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(6 + page) +
                       " 0 R /Resources << /XObject << /Im 9 0 R >> >> >>");
    for (const std::string& content : placements) bodies.push_back(test::StreamBody("", "0 0 0.6 rg " + content));
    bodies.push_back(HatchedFax(entries));
    const std::string pdf = test::BuildPdf(bodies);
    TRenderedDocument range(pdf);
    ASSERT_TRUE(range.Loaded);
    for (std::int32_t page = 1; page <= 3; ++page) {
      SCOPED_TRACE(page);
      range.Render(page);
      TRenderedDocument alone(pdf);
      alone.Render(page);
      std::int32_t differing = 0;
      for (std::int32_t y = 0; y < 100; ++y)
        for (std::int32_t x = 0; x < 100; ++x) differing += range.Pixel(x, y) != alone.Pixel(x, y);
      EXPECT_EQ(differing, 0);
      EXPECT_LT(range.Renderer.ImageCacheBytes, 1600u * 1600 / 8 / 4);
    }
    EXPECT_EQ(range.Renderer.ImageCache.size(), 2u);
  }
}

// A Group 4 fax of 64 x 4000 pixels in stripes five rows high, a diagonal line crossing them.
std::string StripedFax() {
  constexpr std::int32_t kColumns = 64, kRows = 4000, kStride = kColumns / 8;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(kStride) * kRows, 0);
  for (std::int32_t y = 0; y < kRows; ++y) {
    if (y % 10 < 5) std::fill_n(rows.begin() + y * kStride, kStride / 2, std::uint8_t{0xFF});
    const std::int32_t x = y * kColumns / kRows;
    rows[static_cast<std::size_t>(y * kStride + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  return test::StreamBody(
      "/Subtype /Image /Width 64 /Height 4000 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
      "/DecodeParms << /K -1 /Columns 64 >>",
      EncodeCCITTGroup4(rows, kColumns, kRows, kStride));
}

TEST(RendererXObjects, AFaxIsDecodedOnlyDownToThePageEdge) {
  // Drawn 400 pixels high with its top 10 above the page: the page shows rows 100 to 1100 of 4000. A page
  // three times taller shows it whole, and the same at the top.
  const std::string content = "q 80 0 0 400 10 -290 cm /Fax Do Q";
  test::TPageParts cut(content, "<< /XObject << /Fax 5 0 R >> >>", {StripedFax()});
  test::TPageParts whole = cut;
  whole.MediaBox = "[0 -300 100 100]";
  TRenderedDocument shortPage(cut), tallPage(whole);
  shortPage.Render();
  tallPage.Render();
  for (std::int32_t y = 0; y < 100; ++y)
    for (std::int32_t x = 0; x < 100; x += 3) ASSERT_EQ(shortPage.Pixel(x, y), tallPage.Pixel(x, y)) << x << ", " << y;
}

// ---- Annotations ----

// One annotation whose appearance fills its BBox red with a blue 10 x 10 square at the BBox's lower-left
// corner.
std::unique_ptr<TRenderedDocument> RenderAnnotation(const std::string& annotationEntries, const std::string& bbox,
                                                    const std::string& corner = "0 0") {
  test::TPageParts parts("", "<< >>",
                         {"<< /Type /Annot /Subtype /Square " + annotationEntries + " /AP << /N 6 0 R >> >>",
                          test::StreamBody("/Type /XObject /Subtype /Form /BBox " + bbox,
                                           "1 0 0 rg -1000 -1000 3000 3000 re f 0 0 1 rg " + corner + " 10 10 re f")});
  parts.PageEntries = "/Annots [5 0 R]";
  auto page = std::make_unique<TRenderedDocument>(parts);
  page->Render();
  return page;
}

TEST(RendererAnnotations, AppearanceFillsTheRect) {
  // A BBox of the Rect's size: no scaling; the blue corner lands at the Rect's corner, the fill stays inside.
  const auto unscaled = RenderAnnotation("/Rect [10 10 60 35]", "[0 0 50 25]");
  EXPECT_TRUE(test::Near(unscaled->At(15, 15), test::kBlue));
  EXPECT_TRUE(test::Near(unscaled->At(40, 30), test::kRed));
  EXPECT_EQ(unscaled->At(65, 30), test::kWhite);
  // Twice the BBox: scaled by 2, the corner 20 x 20.
  const auto scaled = RenderAnnotation("/Rect [10 10 110 60]", "[0 0 50 25]");
  EXPECT_TRUE(test::Near(scaled->At(25, 25), test::kBlue));
  EXPECT_TRUE(test::Near(scaled->At(35, 35), test::kRed));
  // A BBox that starts at (50, 50): its corner lands on the Rect's corner.
  const auto shifted = RenderAnnotation("/Rect [0 0 100 50]", "[50 50 100 75]", "50 50");
  EXPECT_TRUE(test::Near(shifted->At(10, 10), test::kBlue));
  EXPECT_TRUE(test::Near(shifted->At(30, 30), test::kRed));
}

// The appearance's own Matrix turns it; the box it turns into fills the Rect [10 10 60 90]: the blue corner
// lands where the Matrix takes the BBox's lower-left corner, and the red fill stays inside the Rect.
TEST(RendererAnnotations, AppearanceTurnedByItsMatrix) {
  const struct {
    const char* BoxAndMatrix;
    double CornerX, CornerY;
  } cases[] = {
      {"[0 0 50 80]", 15, 15},
      {"[0 0 80 50] /Matrix [0 1 -1 0 0 0]", 55, 15},
      {"[0 0 50 80] /Matrix [-1 0 0 -1 0 0]", 55, 85},
      {"[0 0 80 50] /Matrix [0 -1 1 0 0 0]", 15, 85},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.BoxAndMatrix);
    const auto page = RenderAnnotation("/Rect [10 10 60 90]", c.BoxAndMatrix);
    EXPECT_TRUE(test::Near(page->At(c.CornerX, c.CornerY), test::kBlue));
    EXPECT_TRUE(test::Near(page->At(35, 50), test::kRed));
    EXPECT_EQ(page->At(65, 50), test::kWhite);
    EXPECT_EQ(page->At(35, 95), test::kWhite);
  }
}

TEST(RendererAnnotations, FlagsDecideWhatIsShown) {
  const struct {
    const char* Flags;
    bool Shown;
  } cases[] = {{"", true}, {"/F 4", true}, {"/F 6", false}, {"/F 32", false}, {"/F 2", false}};
  for (const auto& c : cases) {
    const auto screen = RenderAnnotation(std::string("/Rect [0 0 100 100] ") + c.Flags, "[0 0 100 100]");
    EXPECT_EQ(test::Near(screen->At(50, 50), test::kRed), c.Shown) << c.Flags;
  }
}

TEST(RendererAnnotations, AppearanceStatesAndBrokenEntries) {
  test::TPageParts parts("", "<< >>",
                         {"<< /Subtype /Widget /Rect [0 0 100 100] /AS /On /AP << /N << /On 6 0 R /Off 7 0 R >> >> >>",
                          test::StreamBody("/BBox [0 0 100 100]", "1 0 0 rg 0 0 100 100 re f"),
                          test::StreamBody("/BBox [0 0 100 100]", "0 0 1 rg 0 0 100 100 re f"),
                          "<< /Subtype /Square /Rect [0 0 100] /AP << /N 6 0 R >> >>",
                          "<< /Subtype /Square /Rect [0 0 100 100] /AP << /N 9 0 R >> >>", "(not a stream)"});
  parts.PageEntries = "/Annots [5 0 R 8 0 R 9 0 R 10 0 R 7]";
  TRenderedDocument page(parts);
  page.Render();
  EXPECT_EQ(page.Renderer.LastError, "");
  EXPECT_TRUE(test::Near(page.At(50, 50), test::kRed));
}

}  // namespace
}  // namespace pvx
