// Indexed colour spaces of the colour operators: the entry an index names, held to the palette, scaled to
// the base space's ranges.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/images/indexed_color_space.h"

namespace pvx {
namespace {

struct TIndexCase {
  const char* Name;
  double Index;
  std::vector<double> Expected;
};

std::ostream& operator<<(std::ostream& out, const TIndexCase& c) { return out << c.Name; }

class IndexedColorSpaceTest : public testing::TestWithParam<TIndexCase> {};

// Three RGB entries, the last one cut short by the end of the table.
const TPDFIndexedColorSpace kSpace(nullptr, "DeviceRGB", {{0, 1}, {0, 1}, {0, 1}}, 2,
                                   std::string("\xFF\x00\x00\x00\x80\xFF\x33", 7));

TEST_P(IndexedColorSpaceTest, LooksTheIndexUp) {
  const std::vector<double> components = kSpace.Components(GetParam().Index);
  ASSERT_EQ(components.size(), GetParam().Expected.size());
  for (std::size_t k = 0; k < components.size(); ++k) EXPECT_NEAR(components[k], GetParam().Expected[k], 1e-9) << k;
}

const TIndexCase kIndexCases[] = {
    {"First", 0, {1, 0, 0}},
    {"Second", 1, {0, 128 / 255.0, 1}},
    {"RoundedToTheNearest", 0.6, {0, 128 / 255.0, 1}},
    {"BeyondHivalHeldToTheLast", 9, {0.2, 0, 0}},
    {"NegativeHeldToTheFirst", -4, {1, 0, 0}},
    {"NotANumberReadsAsTheFirst", std::numeric_limits<double>::quiet_NaN(), {1, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Entries, IndexedColorSpaceTest, testing::ValuesIn(kIndexCases),
                         [](const testing::TestParamInfo<TIndexCase>& info) { return info.param.Name; });

TEST(IndexedColorSpace, BytesScaleToTheBaseRanges) {
  const TPDFIndexedColorSpace lab(nullptr, "Lab0", {{0, 100}, {-128, 127}, {-100, 100}}, 0, std::string("\xFF\x00\x80", 3));
  const std::vector<double> components = lab.Components(0);
  ASSERT_EQ(components.size(), 3u);
  EXPECT_NEAR(components[0], 100, 1e-9);
  EXPECT_NEAR(components[1], -128, 1e-9);
  EXPECT_NEAR(components[2], -100 + 128 / 255.0 * 200, 1e-9);
  EXPECT_EQ(lab.Base(), "Lab0");
}

}  // namespace
}  // namespace pvx
