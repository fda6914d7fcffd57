// Tiling pattern cells: how large their pictures are drawn and how many copies of the content they hold,
// whatever the steps; fills whose steps are far larger than the box, painted in place or through a picture;
// and pages whose cells are below a pixel or paint with themselves.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/tiling_pattern.h"
#include "tests/engine/render/pdftoppm_share.h"
#include "tests/engine/render/render_test_support.h"

namespace pvx {
namespace {

std::string PatternStream(const std::string& entries, const std::string& cell) {
  return test::StreamBody("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 " + entries, cell);
}

// A page filled with pattern P (object 5), optionally with a second pattern Q (object 6).
test::TPageParts PatternPage(const std::string& pattern, const std::string& second = "") {
  test::TPageParts parts("/Pattern cs /P scn 0 0 100 100 re f", "<< /Pattern << /P 5 0 R >> >>", {pattern});
  if (!second.empty()) parts.Extra.push_back(second);
  return parts;
}

// The stream of the page's pattern P.
TPDFStream* PatternP(test::TRenderedDocument& page) {
  const auto resolved = [](TPDFObject* object) { return LookupObject(object, {}); };
  const auto* resources = pdf_cast<TPDFDictionary>(resolved(page.Document.PageTree().GetPage(1)->GetValue("Resources")));
  const auto* patterns = resources ? pdf_cast<TPDFDictionary>(resolved(resources->GetValue("Pattern"))) : nullptr;
  return patterns ? pdf_cast<TPDFStream>(resolved(patterns->GetValue("P"))) : nullptr;
}

struct TGeometryCase {
  const char* Name;
  const char* Entries;
  double Scale;  // device pixels per pattern unit
  bool Sparse;
  std::int32_t Width, Height, RepeatX;
};

std::ostream& operator<<(std::ostream& out, const TGeometryCase& c) { return out << c.Name; }

class TilingGeometryTest : public testing::TestWithParam<TGeometryCase> {};

TEST_P(TilingGeometryTest, PictureSizeIsBounded) {
  const TGeometryCase& c = GetParam();
  test::TRenderedDocument page(PatternPage(PatternStream(c.Entries, "0 g 0 0 1 1 re f")));
  ASSERT_TRUE(page.Loaded);
  TPDFStream* stream = PatternP(page);
  ASSERT_NE(stream, nullptr);
  TPDFTilingPattern pattern;
  ASSERT_TRUE(pattern.Load(stream, nullptr, {}));
  // A page of 1,000 x 1,000 pixels.
  const TTileGeometry g = pattern.Geometry({c.Scale, 0, 0, -c.Scale, 0, 1000}, 1e6);
  EXPECT_EQ(g.Sparse, c.Sparse);
  EXPECT_EQ(g.Width, c.Width);
  EXPECT_EQ(g.Height, c.Height);
  EXPECT_EQ(g.RepeatX, c.RepeatX);
  EXPECT_LE(std::int64_t{g.Width} * g.Height, kMaxTileCellPixels);
  // Copies of the content: every step the picture holds, and at most a few more that overlap into it.
  EXPECT_GE(g.LastX - g.FirstX + 1, g.RepeatX);
  EXPECT_LE(g.LastX - g.FirstX + 1, g.RepeatX + kMaxTileOverlaps);
}

const TGeometryCase kGeometryCases[] = {
    {"OneStepAtDeviceResolution", "/BBox [0 0 10 10] /XStep 10 /YStep 10", 2, false, 20, 20, 1},
    // Steps of 0.1 pixel are drawn 2 pixels wide, four to a picture.
    {"StepsBelowAPixelDrawnFiner", "/BBox [0 0 0.1 0.1] /XStep 0.1 /YStep 0.1", 1, false, 8, 8, 4},
    {"SmallStepsSeveralToAPicture", "/BBox [0 0 3 3] /XStep 3 /YStep 5", 1, false, 9, 10, 3},
    // A box of 20 units in steps of 100,000: the box alone, painted where steps show.
    {"StepsFarLargerThanTheBox", "/BBox [0 0 20 20] /XStep 100000 /YStep 100000", 1, true, 20, 20, 1},
    // Steps of 1,500 pixels (a picture within bounds) cover the whole page: the box alone, as it shows.
    {"StepsCoveringThePage", "/BBox [0 0 100 50] /XStep 1500 /YStep 1500", 1, true, 100, 50, 1},
    // Steps as large as their box cannot be left out: the picture is drawn coarser.
    {"LargeStepsAndBoxDrawnCoarser", "/BBox [0 0 5000 5000] /XStep 5000 /YStep 5000", 1, false, 2048, 2048, 1},
    // A box of 2,000 steps each way: the copies that overlap into the picture are limited.
    {"ContentFarLargerThanItsSteps", "/BBox [-1000 -1000 1000 1000] /XStep 10 /YStep 10", 1, false, 10, 10, 1},
};

INSTANTIATE_TEST_SUITE_P(Cells, TilingGeometryTest, testing::ValuesIn(kGeometryCases),
                         [](const testing::TestParamInfo<TGeometryCase>& info) { return info.param.Name; });

// A box of a page in steps far larger than it, painted through a small clip (the device area given): the
// picture holds the part of the box that shows there, in any step, at the device's resolution.
TEST(TilingPartTest, SparsePicturesHoldWhatShowsThroughTheClip) {
  test::TRenderedDocument page(PatternPage(PatternStream("/BBox [0 0 600 800] /XStep 3000 /YStep 3000", "")));
  ASSERT_TRUE(page.Loaded);
  TPDFStream* stream = PatternP(page);
  ASSERT_NE(stream, nullptr);
  TPDFTilingPattern pattern;
  ASSERT_TRUE(pattern.Load(stream, nullptr, {}));
  // Two pixels a unit, upside down as a page is; the second step's copy lies 6,000 pixels to the right.
  const TPDFMatrix space{2, 0, 0, -2, 0, 1600};
  EXPECT_TRUE(pattern.Geometry(space, 1e6).Sparse);
  for (const double shift : {0.0, 6000.0}) {
    SCOPED_TRACE(shift);
    const std::array<double, 4> part = pattern.ShownPart(space, {100 + shift, 100, 140 + shift, 160});
    EXPECT_NEAR(part[0], 50, 1e-9);
    EXPECT_NEAR(part[1], 720, 1e-9);
    EXPECT_NEAR(part[2], 70, 1e-9);
    EXPECT_NEAR(part[3], 750, 1e-9);
    const TTileGeometry g = pattern.Geometry(space, 1e6, &part);
    EXPECT_TRUE(g.Sparse);
    EXPECT_EQ(g.Width, 40);
    EXPECT_EQ(g.Height, 60);
    // The one step that shows there: what lies in step 0 moves by the shift.
    const std::vector<TPDFMatrix> copies = pattern.SparseCopies(space, space, {100 + shift, 100, 140 + shift, 160});
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NEAR(copies[0].e, shift, 1e-9);
    EXPECT_NEAR(copies[0].f, 1600, 1e-9);
  }
  // An area no step reaches leaves the whole box.
  EXPECT_EQ(pattern.ShownPart(space, {-3000, 100, -2000, 160}), pattern.BBox());
}

// Cells of 0.1 point, half red and half blue, come out as their average rather than vanish between pixels.
TEST(TilingPatternPages, CellsBelowAPixelPaintTheirAverage) {
  test::TRenderedDocument page(PatternPage(PatternStream(
      "/BBox [0 0 0.1 0.1] /XStep 0.1 /YStep 0.1 /Resources << >>", "1 0 0 rg 0 0 0.05 0.1 re f 0 0 1 rg 0.05 0 0.05 0.1 re f")));
  page.Render();
  EXPECT_EQ(page.Renderer.LastError, "");
  EXPECT_TRUE(test::Near(page.At(50, 50), 0x800080, 12)) << std::hex << page.At(50, 50);
}

// A page painting with a box, blue on the left and red on the right, in steps far larger than the page.
test::TPageParts SparseBoxPage(const std::string& content) {
  return test::TPageParts(content, "<< /Pattern << /P 5 0 R >> /ExtGState << /Half << /ca 0.5 >> >> >>",
                          {PatternStream("/BBox [0 0 100 100] /XStep 5000 /YStep 5000 /Resources << >>",
                                         "0 0 1 rg 0 0 50 100 re f 1 0 0 rg 50 0 50 100 re f")});
}

// A box painted once (its steps are far larger than the page) through a clip across its two halves: the
// part drawn for the clip lands where the whole box would.
TEST(TilingPatternPages, SparseBoxesPaintThroughAClipWhereTheyLie) {
  test::TRenderedDocument page(SparseBoxPage("q 40 40 20 20 re W n /Pattern cs /P scn 0 0 100 100 re f Q"));
  page.Render();
  EXPECT_EQ(page.Renderer.LastError, "");
  EXPECT_EQ(page.At(45.5, 50.5), test::kBlue);
  EXPECT_EQ(page.At(54.5, 50.5), test::kRed);
  EXPECT_EQ(page.At(30.5, 50.5), test::kWhite);
}

struct TSparseFillCase {
  const char* Name;
  const char* Content;
  // Whether the content runs straight onto the page, no picture of the box drawn.
  bool InPlace;
  // Points (in page units) and the colours they take.
  std::vector<std::pair<std::array<double, 2>, std::uint32_t>> Points;
};

std::ostream& operator<<(std::ostream& out, const TSparseFillCase& c) { return out << c.Name; }

class SparseFillTest : public testing::TestWithParam<TSparseFillCase> {};

// Fills with a box of steps far larger than the page: a plain fill runs the pattern's content inside the
// path, keeping its fill rule and a clip marked with it; a fill with an alpha, or one the path's stroke
// follows, paints a picture of the box.
TEST_P(SparseFillTest, PaintsWhereTheBoxLies) {
  const TSparseFillCase& c = GetParam();
  test::TRenderedDocument page(SparseBoxPage(c.Content));
  page.Render();
  EXPECT_EQ(page.Renderer.LastError, "");
  EXPECT_EQ(page.Renderer.TilePixelsDrawn() == 0, c.InPlace) << page.Renderer.TilePixelsDrawn();
  for (const auto& [point, colour] : c.Points)
    EXPECT_TRUE(test::Near(page.At(point[0], point[1]), colour, 2))
        << point[0] << "," << point[1] << ": " << std::hex << page.At(point[0], point[1]);
}

const TSparseFillCase kSparseFillCases[] = {
    {"FillInPlace",
     "/Pattern cs /P scn 20 20 60 60 re f",
     true,
     {{{30.5, 50.5}, test::kBlue}, {{70.5, 50.5}, test::kRed}, {{10.5, 50.5}, test::kWhite}}},
    {"EvenOddLeavesItsHole",
     "/Pattern cs /P scn 10 10 80 80 re 30 30 40 40 re f*",
     true,
     {{{20.5, 50.5}, test::kBlue}, {{50.5, 50.5}, test::kWhite}, {{80.5, 50.5}, test::kRed}}},
    // The clip marked with the fill holds what follows; without one, the clip before the fill comes back.
    {"ClipMarkedWithTheFillStays",
     "/Pattern cs /P scn 60 20 20 20 re W f 0 1 0 rg 0 0 100 100 re f",
     true,
     {{{70.5, 30.5}, test::kGreen}, {{30.5, 30.5}, test::kWhite}}},
    {"ClipBeforeTheFillComesBack",
     "/Pattern cs /P scn 60 20 20 20 re f 0 1 0 rg 0 0 10 10 re f",
     true,
     {{{70.5, 30.5}, test::kRed}, {{5.5, 5.5}, test::kGreen}}},
    // A fill with no path paints nothing, and leaves no clip to the next path.
    {"NoPathPaintsNothing",
     "/Pattern cs /P scn f 0 1 0 rg 10 10 10 10 re f 0 0 100 5 re f",
     false,
     {{{50.5, 50.5}, test::kWhite}, {{15.5, 15.5}, test::kGreen}, {{50.5, 2.5}, test::kGreen}}},
    // Half the pattern's opacity over white.
    {"FillAlphaPaintsAPicture",
     "/Half gs /Pattern cs /P scn 20 20 60 60 re f",
     false,
     {{{30.5, 50.5}, 0xFF8080}, {{70.5, 50.5}, 0x8080FF}, {{10.5, 50.5}, test::kWhite}}},
    {"FillThenStrokePaintsAPicture",
     "/Pattern cs /P scn 0 1 0 RG 4 w 20 20 60 60 re B",
     false,
     {{{30.5, 50.5}, test::kBlue}, {{70.5, 50.5}, test::kRed}, {{20.5, 50.5}, test::kGreen}}},
};

INSTANTIATE_TEST_SUITE_P(Fills, SparseFillTest, testing::ValuesIn(kSparseFillCases),
                         [](const testing::TestParamInfo<TSparseFillCase>& info) { return info.param.Name; });

// The real page of 63 patterns, each a page-sized box in steps of 2,876 points painted through a small clip:
// at thumbnail sizes as at print sizes no picture of a box or of a step is drawn, and the page still lands
// as pdftoppm draws it.
TEST(TilingPatternPages, PageSizedBoxesPaintInPlace) {
  const std::string path = test::TestDataPath("real-faults/tiling-pattern-box.pdf");
  for (const double dpi : {36.0, 51.0, 72.0, 150.0}) {
    SCOPED_TRACE(dpi);
    test::TRenderedDocument page("");
    ASSERT_EQ(page.Document.LoadFromString(test::ReadFileBytes(path), u""), TPDFDocument::kLoaded);
    page.Render(1, dpi);
    EXPECT_EQ(page.Renderer.LastError, "");
    EXPECT_EQ(page.Renderer.TilePixelsDrawn(), 0);
  }
  if (!test::HaveRenderOracles()) GTEST_SKIP() << "pdftoppm is not installed";
  const double share = test::DifferentShare(path, 1, 72);
  EXPECT_GE(share, 0);
  EXPECT_LE(share, 0.002);
}

// P paints a quarter with Q and a quarter with itself; Q paints red and again with P. The page ends, the
// quarters that paint nothing further keep their red, and no error is left.
TEST(TilingPatternPages, PatternsPaintingWithThemselvesEnd) {
  test::TRenderedDocument page(PatternPage(
      PatternStream("/BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << /Pattern << /P 5 0 R /Q 6 0 R >> >>",
                    "/Pattern cs /Q scn 0 0 5 5 re f /P scn 5 5 5 5 re f"),
      PatternStream("/BBox [0 0 2 2] /XStep 2 /YStep 2 /Resources << /Pattern << /P 5 0 R >> >>",
                    "1 0 0 rg 0 0 2 2 re f /Pattern cs /P scn 0 0 1 1 re f")));
  page.Render();
  EXPECT_EQ(page.Renderer.LastError, "");
  EXPECT_EQ(page.At(1.5, 1.5), test::kRed);
  EXPECT_EQ(page.At(7.5, 2.5), test::kWhite);
}

// The stroke paints with A while the fill's pattern B draws its overlapping copies with A in as many pattern
// spaces, more than A keeps cells for: the stroke's cell must outlive them.
TEST(TilingPatternPages, AStrokeCellOutlivesTheCellsItsFillDraws) {
  test::TRenderedDocument page(test::TPageParts(
      "/Pattern CS /A SCN /Pattern cs /B scn 8 w 20 20 60 60 re B",
      "<< /Pattern << /A 5 0 R /B 6 0 R >> >>",
      {PatternStream("/BBox [0 0 4 4] /XStep 4 /YStep 4 /Resources << >>", "1 0 0 rg 0 0 2 4 re f"),
       PatternStream("/BBox [-10 -10 20 20] /XStep 10 /YStep 10 /Resources << /Pattern << /A 5 0 R >> >>",
                     "/Pattern cs /A scn 0 0 5 5 re f")}));
  page.Render();
  EXPECT_EQ(page.Renderer.LastError, "");
  // The stroke along x = 20 shows A's red half at 20..22 (of every 4 units) and nothing at 22..24.
  EXPECT_EQ(page.At(20.5, 50.5), test::kRed);
  EXPECT_EQ(page.At(22.5, 50.5), test::kWhite);
}

}  // namespace
}  // namespace pvx
