// The blend modes a page or a group paints in, read from the resources before the content runs: every place
// a graphics state can reach the page from (forms, tiling patterns, Type 3 fonts, annotation appearances, a
// gs's own font), and none it cannot (an isolated group's content, a soft mask's group).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/render/blend_scan.h"
#include "tests/engine/render/render_test_support.h"

namespace pvx {
namespace {

struct TScanCase {
  const char* Name;
  // The page's resources, more objects from 5 on and more page entries.
  std::string Resources;
  std::vector<std::string> Extra;
  std::string PageEntries;
  std::uint8_t Modes;
};

std::ostream& operator<<(std::ostream& out, const TScanCase& c) { return out << c.Name; }

// A form whose own resources hold the graphics state /B in the mode given, with the group entries given.
std::string FormIn(const std::string& mode, const std::string& group = "") {
  return test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 100 100] " + group +
                              " /Resources << /ExtGState << /B << /BM " + mode + " >> >> >>",
                          "/B gs 0 0 50 50 re f");
}

const std::string kIsolated = "/Group << /S /Transparency /I true >>";
const std::string kFormResources = "<< /XObject << /G 5 0 R >> >>";

const TScanCase kCases[] = {
    {"NoBlendMode", "<< /ExtGState << /H << /ca 0.5 >> >> >>", {}, "", 0},
    {"NormalAndCompatible", "<< /ExtGState << /N << /BM /Normal >> /C << /BM /Compatible >> >> >>", {}, "", 0},
    {"Multiply", "<< /ExtGState << /B << /BM /Multiply >> >> >>", {}, "", kBlendsMultiply},
    {"AnArrayTakesItsFirstKnownMode", "<< /ExtGState << /B << /BM [/Unknown /Screen /Normal] >> >> >>", {}, "",
     kBlendsOtherwise},
    {"AStateByReference", "<< /ExtGState 5 0 R >>", {"<< /B 6 0 R >>", "<< /Type /ExtGState /BM /Difference >>"},
     "", kBlendsOtherwise},
    {"ScreenInAForm", kFormResources, {FormIn("/Screen")}, "", kBlendsOtherwise},
    {"ScreenInAGroupThatIsNotIsolated", kFormResources, {FormIn("/Screen", "/Group << /S /Transparency >>")}, "",
     kBlendsOtherwise},
    // An isolated group blends on a layer of its own.
    {"ScreenInAnIsolatedGroup", kFormResources, {FormIn("/Screen", kIsolated)}, "", 0},
    {"ScreenInATilingPattern", "<< /Pattern << /P 5 0 R >> >>",
     {test::StreamBody("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                       "/Resources << /ExtGState << /B << /BM /Screen >> >> >>",
                       "/B gs 0 0 5 5 re f")},
     "", kBlendsOtherwise},
    {"ScreenInAType3Font", "<< /Font << /T 5 0 R >> >>",
     {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /CharProcs << >> "
      "/Encoding << /Differences [] >> /FirstChar 0 /LastChar 0 /Widths [1] "
      "/Resources << /ExtGState << /B << /BM /Screen >> >> >> >>"},
     "", kBlendsOtherwise},
    {"ScreenInAType3FontAGraphicsStateSelects", "<< /ExtGState << /F << /Font [5 0 R 12] >> >> >>",
     {"<< /Type /Font /Subtype /Type3 /Resources << /ExtGState << /B << /BM /Screen >> >> >> >>"}, "",
     kBlendsOtherwise},
    // A soft mask's group is drawn on a picture of its own.
    {"ScreenInASoftMaskGroup", "<< /ExtGState << /M << /SMask << /S /Luminosity /G 5 0 R >> >> >> >>",
     {FormIn("/Screen", "/Group << /S /Transparency >>")}, "", 0},
    // Appearances are drawn straight onto the page, even one that names an isolated group.
    {"ScreenInAnAppearance", "<< >>",
     {"<< /Type /Annot /Subtype /Square /Rect [0 0 50 50] /AP << /N 6 0 R >> >>", FormIn("/Screen", kIsolated)},
     "/Annots [5 0 R]", kBlendsOtherwise},
    // The same isolated group shown by the page, which is passed over, and as an appearance, which is not.
    {"ScreenInAnIsolatedGroupThatIsAlsoAnAppearance", "<< /XObject << /G 6 0 R >> >>",
     {"<< /Type /Annot /Subtype /Square /Rect [0 0 50 50] /AP << /N 6 0 R >> >>", FormIn("/Screen", kIsolated)},
     "/Annots [5 0 R]", kBlendsOtherwise},
    {"ScreenInAnAppearanceWrittenInPlace", "<< >>", {FormIn("/Screen")},
     "/Annots [<< /Type /Annot /Subtype /Square /Rect [0 0 50 50] /AP << /N 5 0 R >> >>]", kBlendsOtherwise},
    {"ScreenInAnAppearanceState", "<< >>",
     {"<< /Type /Annot /Subtype /Widget /Rect [0 0 50 50] /AS /Off /AP << /N << /On 6 0 R /Off 7 0 R >> >> >>",
      FormIn("/Normal"), FormIn("/Screen")},
     "/Annots [5 0 R]", kBlendsOtherwise},
    // Forms that show themselves and each other are each read once.
    {"FormsInACycle", kFormResources,
     {test::StreamBody("/Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /A 5 0 R /B 6 0 R >> >>", "/A Do"),
      test::StreamBody("/Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /A 5 0 R >> /ExtGState << /M << "
                       "/BM /Multiply >> >> >>",
                       "/A Do")},
     "", kBlendsMultiply},
};

class BlendScanTest : public testing::TestWithParam<TScanCase> {};

TEST_P(BlendScanTest, FindsTheModesThePageCanPaintIn) {
  test::TPageParts parts("0 0 1 1 re f", GetParam().Resources, GetParam().Extra);
  parts.PageEntries = GetParam().PageEntries;
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(test::OnePagePdf(parts), u""), TPDFDocument::kLoaded);
  TPDFDictionary* page = document.PageTree().GetPage(1);
  ASSERT_NE(page, nullptr);
  TPDFDictionary* resources = pdf_cast<TPDFDictionary>(page->GetValue("Resources", true));
  EXPECT_EQ(TPDFBlendScan({}).PageModes(page, resources), GetParam().Modes);
}

INSTANTIATE_TEST_SUITE_P(Resources, BlendScanTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TScanCase>& info) { return info.param.Name; });

// Annotations that draw nothing (links without appearances, tens of thousands on a page) leave the scan's
// budget of objects to what is drawn, and the appearance after them is still read.
TEST(BlendScan, AnnotationsWithoutAppearancesCostTheScanNothing) {
  test::TPageParts parts("0 0 1 1 re f", "<< >>",
                         {"<< /Type /Annot /Subtype /Square /Rect [0 0 50 50] /AP << /N 6 0 R >> >>",
                          FormIn("/Multiply")});
  parts.PageEntries = "/Annots [";
  for (int i = 0; i < 25000; ++i) parts.PageEntries += "<< /Subtype /Link /Rect [0 0 1 1] >> ";
  parts.PageEntries += "5 0 R]";
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(test::OnePagePdf(parts), u""), TPDFDocument::kLoaded);
  TPDFDictionary* page = document.PageTree().GetPage(1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TPDFBlendScan({}).PageModes(page, pdf_cast<TPDFDictionary>(page->GetValue("Resources", true))),
            kBlendsMultiply);
}

// A group's own content is read, an isolated group inside it is not; a form without resources draws with
// those it inherits.
TEST(BlendScan, ReadsAGroupsContentButNotTheIsolatedGroupsInIt) {
  test::TPageParts parts(
      "/G Do", "<< /XObject << /G 5 0 R >> /ExtGState << /S << /BM /Screen >> >> >>",
      {test::StreamBody("/Subtype /Form /BBox [0 0 1 1] " + kIsolated +
                            " /Resources << /XObject << /Inner 6 0 R >> /ExtGState << /M << /BM /Multiply >> >> >>",
                        "/M gs /Inner Do"),
       FormIn("/Luminosity", kIsolated), test::StreamBody("/Subtype /Form /BBox [0 0 1 1]", "0 0 1 1 re f")});
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(test::OnePagePdf(parts), u""), TPDFDocument::kLoaded);
  const auto form = [&](std::int32_t number) { return pdf_cast<TPDFStream>(document.OnResolveReference(number)); };
  ASSERT_NE(form(5), nullptr);
  EXPECT_EQ(TPDFBlendScan({}).FormModes(form(5), nullptr), kBlendsMultiply);
  EXPECT_EQ(TPDFBlendScan({}).FormModes(form(6), nullptr), kBlendsOtherwise);
  TPDFDictionary* inherited = pdf_cast<TPDFDictionary>(document.PageTree().GetPage(1)->GetValue("Resources", true));
  EXPECT_EQ(TPDFBlendScan({}).FormModes(form(7), nullptr), 0);
  EXPECT_EQ(TPDFBlendScan({}).FormModes(form(7), inherited), kBlendsOtherwise);
}

}  // namespace
}  // namespace pvx
