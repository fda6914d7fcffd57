#include "engine/fonts/cid_vertical_metrics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/pdf_object.h"
#include "tests/engine/fonts/font_objects_test_support.h"

namespace pvx {
namespace {

struct TExpected {
  std::uint16_t CID;
  double Width;  // the horizontal width, of which the default origin takes half
  TCIDVerticalMetric Metric;
};

TEST(TCIDVerticalMetrics, ReadsW2AndDW2) {
  struct TCase {
    const char* Font;
    std::vector<TExpected> Expected;
  };
  const TCase cases[] = {
      // Without both entries: an em down, the origin half the width across and 880 up.
      {"<< >>", {{1, 1000, {-1000, 500, 880}}, {7, 600, {-1000, 300, 880}}}},
      {"<< /DW2 [900 -1100] >>", {{1, 1000, {-1100, 500, 900}}}},
      // The list form gives consecutive CIDs their triples; the range form one triple to every CID.
      {"<< /W2 [10 [-500 250 772 -600 300 800] 20 22 -900 400 700] >>",
       {{10, 1000, {-500, 250, 772}}, {11, 1000, {-600, 300, 800}}, {12, 1000, {-1000, 500, 880}},
        {20, 1000, {-900, 400, 700}}, {22, 1000, {-900, 400, 700}}, {23, 800, {-1000, 400, 880}}}},
      // An item of another kind ends the array; what came before stays.
      {"<< /W2 [1 [-500 0 800] /x 2 2 -1 1 1] /DW2 [1 2 3] >>", {{1, 0, {-500, 0, 800}}, {2, 0, {2, 0, 1}}}},
      // A list with an incomplete last triple, and a range short of its triple.
      {"<< /W2 [1 [-500 0 800 -7] 5 6 -900] >>", {{1, 0, {-500, 0, 800}}, {2, 0, {-1000, 0, 880}}, {5, 0, {-1000, 0, 880}}}},
      // A reference to the array resolves; CIDs outside 0..65535 are not listed.
      {"<< /W2 9 0 R >>", {{0, 0, {-1, 0, 2}}, {65535, 0, {-1, 0, 2}}}},
  };
  for (const TCase& c : cases) {
    test::TFontObjects objects;
    objects.Add(9, "[-5 0 -1 0 2 65535 70000 -1 0 2]");
    TCIDVerticalMetrics metrics;
    metrics.Read(*objects.Dictionary(c.Font), objects.Lookup());
    for (const TExpected& e : c.Expected) {
      const TCIDVerticalMetric metric = metrics.Metric(e.CID, e.Width);
      EXPECT_EQ(metric.Advance, e.Metric.Advance) << c.Font << " CID " << e.CID;
      EXPECT_EQ(metric.OriginX, e.Metric.OriginX) << c.Font << " CID " << e.CID;
      EXPECT_EQ(metric.OriginY, e.Metric.OriginY) << c.Font << " CID " << e.CID;
    }
  }
}

}  // namespace
}  // namespace pvx
