#include "engine/images/ccitt_encoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/images/ccitt_decoder.h"

namespace pvx {
namespace {

struct TPattern {
  const char* Name;
  std::int32_t Width;
  std::int32_t Height;
  std::function<bool(std::int32_t x, std::int32_t y)> Black;
};

std::vector<std::uint8_t> Pack(const TPattern& pattern) {
  const std::int32_t stride = (pattern.Width + 7) / 8;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * pattern.Height, 0);
  for (std::int32_t y = 0; y < pattern.Height; ++y)
    for (std::int32_t x = 0; x < pattern.Width; ++x)
      if (pattern.Black(x, y)) rows[static_cast<std::size_t>(y * stride + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  return rows;
}

bool Noise(std::int32_t x, std::int32_t y) { return ((x * 7919u + y * 104729u) * 2654435761u >> 13) % 3 == 0; }

// Every coding mode comes up in these: vertical offsets up to 3 either way, pass modes over short runs,
// horizontal runs that need make-up codes, the extended ones and repeats of the longest.
const TPattern kPatterns[] = {
    {"white", 1728, 4, [](auto, auto) { return false; }},
    {"black", 1728, 4, [](auto, auto) { return true; }},
    {"one column", 1, 9, [](auto, std::int32_t y) { return y % 3 == 1; }},
    {"odd width stripes", 37, 11, [](std::int32_t x, std::int32_t y) { return (x + y) % 5 < 2; }},
    {"slopes", 200, 60, [](std::int32_t x, std::int32_t y) { return x > 20 + y * (y % 7) / 3 && x < 150 - y; }},
    {"dots", 64, 16, [](std::int32_t x, std::int32_t y) { return x % 9 == y % 4; }},
    {"noise", 333, 40, Noise},
    {"long runs", 9000, 3, [](std::int32_t x, std::int32_t y) { return y == 1 ? x >= 2600 && x < 8000 : x < 5200; }},
    {"edge pixels", 16, 3, [](std::int32_t x, auto) { return x == 0 || x == 15; }},
};

class CCITTGroup4Encoding : public testing::TestWithParam<TPattern> {};

TEST_P(CCITTGroup4Encoding, DecodesBackToTheRows) {
  const TPattern& pattern = GetParam();
  const std::vector<std::uint8_t> rows = Pack(pattern);
  const std::string data = EncodeCCITTGroup4(rows, pattern.Width, pattern.Height, (pattern.Width + 7) / 8);
  ASSERT_FALSE(data.empty());
  TPVXCCITTDecoder decoder(pattern.Width, pattern.Height, false);
  TCCITTByteArray decoded;
  ASSERT_TRUE(decoder.DecodeGroup4(decoded, data));
  EXPECT_EQ(decoded, rows);
}

INSTANTIATE_TEST_SUITE_P(Patterns, CCITTGroup4Encoding, testing::ValuesIn(kPatterns),
                         [](const auto& info) {
                           std::string name = info.param.Name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

TEST(CCITTGroup4Encoder, EndsWithTheEndOfFacsimileBlock) {
  // One white row: a single V0 code ("1"), then two end-of-line codes, padded to whole bytes.
  const std::vector<std::uint8_t> row(1, 0);
  EXPECT_EQ(EncodeCCITTGroup4(row, 8, 1, 1), std::string("\x80\x08\x00\x80", 4));
}

TEST(CCITTGroup4Encoder, ReadsRowsAtTheirStride) {
  // Padded rows as a bitmap holds them: the padding is not coded.
  std::vector<std::uint8_t> padded = {0xF0, 0xAA, 0xAA, 0xAA, 0x0F, 0x55, 0x55, 0x55};
  const std::string data = EncodeCCITTGroup4(padded, 8, 2, 4);
  TPVXCCITTDecoder decoder(8, 2, false);
  TCCITTByteArray decoded;
  ASSERT_TRUE(decoder.DecodeGroup4(decoded, data));
  EXPECT_EQ(decoded, (TCCITTByteArray{0xF0, 0x0F}));
}

TEST(CCITTGroup4Encoder, RefusesSizesTheRowsDoNotHold) {
  const std::vector<std::uint8_t> rows(4, 0);
  EXPECT_TRUE(EncodeCCITTGroup4(rows, 0, 1, 1).empty());
  EXPECT_TRUE(EncodeCCITTGroup4(rows, 8, 0, 1).empty());
  EXPECT_TRUE(EncodeCCITTGroup4(rows, 9, 1, 1).empty());  // stride shorter than a row
  EXPECT_TRUE(EncodeCCITTGroup4(rows, 8, 5, 1).empty());  // fewer bytes than rows
}

}  // namespace
}  // namespace pvx
