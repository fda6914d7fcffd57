// Pages that drew wrong beside the peers, built small: empty page boxes. Each is drawn within 2 % of the
// nearer of pdftoppm and mutool (the share of strongly different pixels at 72 DPI).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

#include "tests/engine/render/pdftoppm_share.h"

namespace pvx {
namespace {

constexpr double kMaxDifferent = 0.02;

// The share of strongly different pixels of the page against the nearer peer.
double NearerPeerShare(const std::string& path, std::int32_t page = 1) {
  const double pdftoppm = test::DifferentShare(path, page, 72, u"", "", false);
  const double mutool = test::DifferentShare(path, page, 72, u"", "", true);
  if (pdftoppm < 0 || mutool < 0) return std::max(pdftoppm, mutool);
  return std::min(pdftoppm, mutool);
}

struct TPeerCase {
  const char* Name;
  std::function<std::string()> Pdf;
};

std::ostream& operator<<(std::ostream& out, const TPeerCase& c) { return out << c.Name; }

// Red and blue squares at the lower left and, on a letter page, the upper right.
const char* const kSquares = "1 0 0 rg 50 50 100 100 re f 0 0 1 rg 300 600 100 100 re f";

std::string BoxesPage(const char* mediaBox, const char* pageEntries) {
  test::TPageParts parts(kSquares);
  parts.MediaBox = mediaBox;
  parts.PageEntries = pageEntries;
  return test::OnePagePdf(parts);
}

std::vector<TPeerCase> PeerCases() {
  return {
      {"EmptyMediaBox", [] { return BoxesPage("[0 0 0 0]", ""); }},
      {"EmptyCropBox", [] { return BoxesPage("[0 0 400 300]", "/CropBox [0 0 0 0]"); }},
      {"EmptyMediaAndCropBoxes", [] { return BoxesPage("[0 0 0 0]", "/CropBox [0 0 0 0]"); }},
  };
}

class PageFaultsTest : public testing::TestWithParam<TPeerCase> {};

TEST_P(PageFaultsTest, MatchesTheNearerPeer) {
  if (!test::HaveRenderOracles() || !test::HaveTool("mutool")) GTEST_SKIP() << "an oracle is not installed";
  test::TTempDir folder;
  const std::string path = folder.File("page.pdf");
  test::WriteFileBytes(path, GetParam().Pdf());
  const double share = NearerPeerShare(path);
  EXPECT_GE(share, 0);
  EXPECT_LE(share, kMaxDifferent);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageFaultsTest, testing::ValuesIn(PeerCases()),
                         [](const testing::TestParamInfo<TPeerCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace pvx
