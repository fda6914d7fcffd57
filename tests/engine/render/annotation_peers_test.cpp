// Pages of annotations and Type 3 text built small (annotation_fixtures.h), each drawn as the nearer of
// pdftoppm and mutool draws it over the area where its fault shows: at most 2 % of that area may differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/engine/images/outside_tools.h"
#include "tests/engine/render/annotation_fixtures.h"

namespace pvx {
namespace {

constexpr double kMaxDifferent = 0.02;

// The share of the fixture's area in which a channel of ours differs from theirs by more than 96 of 255.
double AreaShare(const test::TRenderedDocument& ours, const test::TRenderedPage& theirs,
                 const test::TAnnotationFixture& fixture) {
  const auto channel = [&](int x, int y, int index) {
    return static_cast<int>((ours.Pixel(x, y) >> (8 * index)) & 0xFF);
  };
  return test::StronglyDifferentShare(fixture.Width, fixture.Height, channel, theirs, 96, fixture.X, fixture.Y);
}

class AnnotationPeersTest : public testing::TestWithParam<test::TAnnotationFixture> {};

TEST_P(AnnotationPeersTest, DrawnAsTheNearerPeerDrawsIt) {
  if (!test::HaveTool("pdftoppm") || !test::HaveTool("mutool")) GTEST_SKIP() << "an oracle is not installed";
  const test::TAnnotationFixture& fixture = GetParam();
  test::TTempDir folder;
  const std::string path = folder.File("page.pdf");
  test::WriteFileBytes(path, fixture.Pdf);
  test::TRenderedDocument ours(fixture.Pdf);
  ASSERT_TRUE(ours.Loaded);
  ours.Render();
  ASSERT_EQ(ours.Renderer.LastError, "");
  const test::TRenderedPage pdftoppm(path, 1, 72), mutool(path, 1, 72, true);
  ASSERT_EQ(pdftoppm.Width, 200);
  ASSERT_EQ(mutool.Width, 200);
  const double byPdftoppm = AreaShare(ours, pdftoppm, fixture), byMutool = AreaShare(ours, mutool, fixture);
  std::printf("%s: %.4f of the area differs from pdftoppm, %.4f from mutool\n", fixture.Name, byPdftoppm, byMutool);
  EXPECT_LE(std::min(byPdftoppm, byMutool), kMaxDifferent);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AnnotationPeersTest, testing::ValuesIn(test::AnnotationFixtures()),
                         [](const testing::TestParamInfo<test::TAnnotationFixture>& info) { return info.param.Name; });

}  // namespace
}  // namespace pvx
