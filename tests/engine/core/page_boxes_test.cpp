// Page boxes with their fall-backs: an empty or unusable box counts as missing, through the box lookup and
// the page size the page tree reports.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/page_boxes.h"
#include "engine/core/pdf_document.h"
#include "tests/support/pdf_builder.h"

namespace pvx {
namespace {

TEST(PageBoxes, EmptyAndUnusableBoxesFallBack) {
  const struct {
    const char* MediaBox;  // nullptr: missing
    const char* CropBox;
    const char* TrimBox;
    const char* Name;
    TPageBox Expected;
  } cases[] = {
      {"[0 0 200 100]", nullptr, nullptr, "MediaBox", {0, 0, 200, 100}},
      {"[200 100 0 0]", nullptr, nullptr, "MediaBox", {0, 0, 200, 100}},  // corners put in order
      {"[0 0 0 0]", nullptr, nullptr, "MediaBox", {0, 0, 612, 792}},      // empty: US Letter
      {"[10 10 10 500]", nullptr, nullptr, "MediaBox", {0, 0, 612, 792}},  // no width
      {"[0 0 200 (x)]", nullptr, nullptr, "MediaBox", {0, 0, 612, 792}},   // not four numbers
      {nullptr, nullptr, nullptr, "MediaBox", {0, 0, 612, 792}},
      {nullptr, "[0 0 50 50]", nullptr, "MediaBox", {0, 0, 612, 792}},     // the media box takes no other
      {"[0 0 200 100]", "[0 0 0 0]", nullptr, "CropBox", {0, 0, 200, 100}},
      {"[0 0 200 100]", "[50 50 50 80]", nullptr, "CropBox", {0, 0, 200, 100}},
      {"[0 0 200 100]", "[10 10 50 50]", nullptr, "CropBox", {10, 10, 50, 50}},
      {"[0 0 0 0]", "[0 0 0 0]", nullptr, "CropBox", {0, 0, 612, 792}},
      {"[0 0 200 100]", "[10 10 50 50]", "[0 0 0 0]", "TrimBox", {10, 10, 50, 50}},
      {"[0 0 200 100]", "[0 0 0 0]", "[0 0 0 0]", "TrimBox", {0, 0, 200, 100}},
      {"[0 0 200 100]", nullptr, "[5 5 20 20]", "TrimBox", {5, 5, 20, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " of media " + (c.MediaBox ? c.MediaBox : "-") + " crop " +
                 (c.CropBox ? c.CropBox : "-") + " trim " + (c.TrimBox ? c.TrimBox : "-"));
    TPDFStructure structure;
    std::map<std::string, TPDFObject*, std::less<>> values;
    if (c.MediaBox) values["MediaBox"] = structure.ParseObject(c.MediaBox);
    if (c.CropBox) values["CropBox"] = structure.ParseObject(c.CropBox);
    if (c.TrimBox) values["TrimBox"] = structure.ParseObject(c.TrimBox);
    const TPageBox box = ResolvePageBox(
        [&](std::string_view key) -> TPDFObject* {
          const auto found = values.find(key);
          return found == values.end() ? nullptr : found->second;
        },
        c.Name);
    EXPECT_EQ(box.Left, c.Expected.Left);
    EXPECT_EQ(box.Bottom, c.Expected.Bottom);
    EXPECT_EQ(box.Right, c.Expected.Right);
    EXPECT_EQ(box.Top, c.Expected.Top);
  }
}

TEST(PageBoxes, AnEmptyMediaBoxReportsTheDefaultPageSize) {
  // Page 1 has an empty box of its own; page 2 inherits an empty one.
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(
                test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 2 /MediaBox [ 0 0 0 0 ] >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 0 0 ] >>",
                                "<< /Type /Page /Parent 2 0 R >>"}),
                u""),
            0);
  for (const std::int32_t page : {1, 2}) {
    document.PageTree().SelectPage(page);
    EXPECT_EQ(document.PageTree().PageWidth(), 612) << page;
    EXPECT_EQ(document.PageTree().PageHeight(), 792) << page;
  }
}

}  // namespace
}  // namespace pvx
