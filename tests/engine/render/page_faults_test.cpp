// Pages that drew wrong beside the peers, built small: empty page boxes, one-bit pictures (faxes and Flate
// samples, gray and stencils) drawn far smaller than they are, text rise in a Type 3 font. Each is drawn within 2 % of the nearer of pdftoppm and mutool (the share of
// strongly different pixels at 72 DPI), and the shared files that show the fault likewise.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <vector>

#include "engine/core/flate.h"
#include "engine/images/ccitt_encoder.h"
#include "tests/engine/render/pdftoppm_share.h"

namespace pvx {
namespace {

constexpr double kMaxDifferent = 0.02;

// The share of strongly different pixels of the page against the nearer peer.
double NearerPeerShare(const std::string& path, std::int32_t page = 1, int dpi = 72) {
  const double pdftoppm = test::DifferentShare(path, page, dpi, u"", "", false);
  const double mutool = test::DifferentShare(path, page, dpi, u"", "", true);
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

// The forms of a one-bit picture: a gray fax, a fax stencil, Flate samples gray and a Flate stencil.
enum class TBilevelForm { FaxGray, FaxStencil, FlateGray, FlateStencil };

// A one-bit picture of 1600 x 1600 pixels drawn 100 points square: a disc, hatching of lines two pixels wide
// every six, a band of single-pixel dots and lines of strokes one pixel wide like the letters of a scan,
// averaged to a few levels a drawn pixel. A stencil is filled dark blue.
std::string SmallBilevelPage(TBilevelForm form) {
  constexpr int kSide = 1600, kStride = kSide / 8;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(kStride) * kSide, 0);
  const auto set = [&](int x, int y) { rows[static_cast<std::size_t>(y * kStride + x / 8)] |= 0x80 >> (x % 8); };
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int dx = x - 500, dy = y - 500;
      if (dx * dx + dy * dy < 350 * 350) set(x, y);
      else if (x > 900 && y < 800 && (x + y) % 6 < 2) set(x, y);
      else if (y > 1000 && y < 1400 && x < 800 && x % 3 == 0 && y % 3 == 0) set(x, y);
      else if (y > 1000 && x > 900 && y % 40 < 24 && (x % 9 == 0 || (y % 40 == 0 && x % 30 < 20))) set(x, y);
    }
  const bool fax = form == TBilevelForm::FaxGray || form == TBilevelForm::FaxStencil;
  const bool stencil = form == TBilevelForm::FaxStencil || form == TBilevelForm::FlateStencil;
  std::string data;
  if (fax) {
    data = EncodeCCITTGroup4(rows, kSide, kSide, kStride);
  } else {
    // Set bits are black, sample 0.
    data.assign(rows.begin(), rows.end());
    for (char& byte : data) byte = static_cast<char>(~byte);
    data = FlateCompressText(data);
  }
  const std::string entries = std::string("/Type /XObject /Subtype /Image /Width 1600 /Height 1600 ") +
                              (stencil ? "/ImageMask true " : "/ColorSpace /DeviceGray /BitsPerComponent 1 ") +
                              (fax ? "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 1600 >>"
                                   : "/Filter /FlateDecode");
  return test::OnePagePdf(test::TPageParts(std::string(stencil ? "0.1 0.1 0.5 rg " : "") +
                                               "q 100 0 0 100 0 0 cm /Im Do Q",
                                           "<< /XObject << /Im 5 0 R >> >>", {test::StreamBody(entries, data)}));
}

// A Type 3 square of half its em, shown on one baseline at rises of 0, 30 and -20 points, in a font whose
// glyph space is 1000 units to the em and in one of 10.
std::string Type3RisePage(const char* fontMatrix, int em) {
  const std::string side = std::to_string(em / 2);
  return test::OnePagePdf(test::TPageParts(
      "BT /T3 20 Tf 10 40 Td (a) Tj 30 Ts (a) Tj -20 Ts (a) Tj ET", "<< /Font << /T3 5 0 R >> >>",
      {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 " + std::to_string(em) + " " + std::to_string(em) +
           "] /FontMatrix " + fontMatrix +
           " /CharProcs << /a 6 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [" +
           std::to_string(em) + "] >>",
       test::StreamBody("", std::to_string(em) + " 0 0 0 " + side + " " + side + " d1 0 0 " + side + " " + side +
                                " re f")}));
}

std::vector<TPeerCase> PeerCases() {
  return {
      {"EmptyMediaBox", [] { return BoxesPage("[0 0 0 0]", ""); }},
      {"EmptyCropBox", [] { return BoxesPage("[0 0 400 300]", "/CropBox [0 0 0 0]"); }},
      {"EmptyMediaAndCropBoxes", [] { return BoxesPage("[0 0 0 0]", "/CropBox [0 0 0 0]"); }},
      {"FaxDrawnFarSmaller", [] { return SmallBilevelPage(TBilevelForm::FaxGray); }},
      {"Type3Rise", [] { return Type3RisePage("[0.001 0 0 0.001 0 0]", 1000); }},
      {"Type3RiseInATenUnitEm", [] { return Type3RisePage("[0.1 0 0 0.1 0 0]", 10); }},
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

// One-bit pictures of every form drawn far smaller than they are, at thumbnail and page-fitting sizes: each
// lies no farther from the nearer peer than the peers lie from each other (strokes and dots averaged into
// levels, as they smooth them, not picked as the nearest bits).
TEST(PageFaults, BilevelPicturesDrawnFarSmallerLieAmongThePeers) {
  if (!test::HaveRenderOracles() || !test::HaveTool("mutool")) GTEST_SKIP() << "an oracle is not installed";
  for (const auto& [name, form] : {std::pair{"fax gray", TBilevelForm::FaxGray}, {"fax stencil", TBilevelForm::FaxStencil},
                                   {"Flate gray", TBilevelForm::FlateGray},
                                   {"Flate stencil", TBilevelForm::FlateStencil}}) {
    test::TTempDir folder;
    const std::string path = folder.File("page.pdf");
    test::WriteFileBytes(path, SmallBilevelPage(form));
    for (const int dpi : {36, 72}) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(dpi) + " DPI");
      const test::TRenderedPage byPdftoppm(path, 1, dpi), byMutool(path, 1, dpi, true);
      ASSERT_GT(byPdftoppm.Width, 0);
      ASSERT_EQ(byMutool.Width, byPdftoppm.Width);
      ASSERT_EQ(byMutool.Height, byPdftoppm.Height);
      const double peers = test::StronglyDifferentShare(
          byMutool.Width, byMutool.Height,
          [&byMutool](int x, int y, int channel) { return byMutool.Channel(x, y, channel); }, byPdftoppm);
      const double ours = NearerPeerShare(path, 1, dpi);
      EXPECT_GE(ours, 0);
      EXPECT_LE(ours, peers + 0.005) << "the peers lie " << peers << " apart";
    }
  }
}

// Scanned pages of one fax each, 5100 x 6600 pixels on a letter page (two pages each), and 2480 x 1748 under
// text: the fax is averaged at the drawn size.
TEST(PageFaults, LargeFaxPagesMatchTheNearerPeer) {
  if (!test::HaveRenderOracles() || !test::HaveTool("mutool")) GTEST_SKIP() << "an oracle is not installed";
  const struct {
    const char* File;
    std::int32_t Pages;
  } files[] = {{"qpdf-suite/numeric-and-string-1.pdf", 2}, {"qpdf-suite/numeric-and-string-2.pdf", 2},
               {"pdfjs/issue5747.pdf", 1}};
  for (const auto& file : files) {
    const std::string path = test::TestDataPath(file.File);
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is missing";
    for (std::int32_t page = 1; page <= file.Pages; ++page) {
      SCOPED_TRACE(std::string(file.File) + " page " + std::to_string(page));
      const double share = NearerPeerShare(path, page);
      EXPECT_GE(share, 0);
      EXPECT_LE(share, kMaxDifferent);
    }
  }
}

}  // namespace
}  // namespace pvx
