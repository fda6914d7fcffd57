// Pages that once rendered wrong (content clipped away, glyphs missing or mis-sized, image colours off),
// each built small and compared with pdftoppm's rendering: at most 1 % of the pixels may differ strongly.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "tests/engine/render/pdftoppm_share.h"

namespace pvx {
namespace {

constexpr double kMaxDifferent = 0.01;

// The share of strongly different pixels of page 1 of the file, rendered at 72 DPI.
double BuiltPageShare(const std::string& pdf, bool byMutool) {
  test::TTempDir folder;
  const std::string path = folder.File("page.pdf");
  test::WriteFileBytes(path, pdf);
  return test::DifferentShare(path, 1, 72, u"", "", byMutool);
}

struct TFaultCase {
  const char* Name;
  // Builds the file; empty when a tool it needs is missing.
  std::function<std::string()> Pdf;
  // pdftoppm draws the page wrong itself (it ignores a JPEG 2000 image's own opacity, and decodes typical
  // prediction of JBIG2 template 3 with another context than jbig2dec does): mutool is the oracle.
  bool ByMutool = false;
};

std::ostream& operator<<(std::ostream& out, const TFaultCase& c) { return out << c.Name; }

class RenderFaultsTest : public testing::TestWithParam<TFaultCase> {};

TEST_P(RenderFaultsTest, MatchesPdftoppm) {
  if (!test::HaveRenderOracles() || !test::HaveTool("mutool")) GTEST_SKIP() << "an oracle is not installed";
  const std::string pdf = GetParam().Pdf();
  if (pdf.empty()) GTEST_SKIP() << "a tool that makes the page is missing";
  const double share = BuiltPageShare(pdf, GetParam().ByMutool);
  EXPECT_GE(share, 0);
  EXPECT_LE(share, kMaxDifferent);
}

std::string PagePdf(const test::TPageParts& parts) { return test::OnePagePdf(parts); }

// A red square that lies outside a clip set and dropped again, after something was painted.
const std::string kAfterClip = "1 0 0 rg 0 0 50 50 re f";

// A form clipped to its box in the upper right, which paints a blue square there.
const std::string kClippingForm =
    test::StreamBody("/Type /XObject /Subtype /Form /BBox [50 50 100 100]", "0 0 1 rg 60 60 20 20 re f");

std::string AnnotatedPage() {
  test::TPageParts parts("0 0 1 rg 90 90 10 10 re f");
  parts.PageEntries = "/Annots [5 0 R 6 0 R]";
  const auto annotation = [](const char* rect, int appearance) {
    return "<< /Type /Annot /Subtype /Square /Rect " + std::string(rect) + " /AP << /N " +
           std::to_string(appearance) + " 0 R >> >>";
  };
  const auto appearance = [](const char* colour) {
    return test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 30 30]",
                            std::string(colour) + " rg 0 0 30 30 re f");
  };
  parts.Extra = {annotation("[10 10 40 40]", 7), annotation("[60 10 90 40]", 8), appearance("1 0 0"),
                 appearance("0 1 0")};
  return PagePdf(parts);
}

const TFaultCase kFaultCases[] = {
    {"QRestoresTheClipAfterAFill",
     [] { return PagePdf(test::TPageParts("0 0 1 rg 90 90 10 10 re f q 50 50 50 50 re W n Q " + kAfterClip)); }},
    {"ContentAfterAClippingForm",
     [] {
       return PagePdf(test::TPageParts("0 0 1 rg 90 0 10 10 re f /F Do " + kAfterClip, "<< /XObject << /F 5 0 R >> >>",
                                       {kClippingForm}));
     }},
    {"EveryAnnotationDrawn", AnnotatedPage},
};

INSTANTIATE_TEST_SUITE_P(Faults, RenderFaultsTest, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<TFaultCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace pvx
