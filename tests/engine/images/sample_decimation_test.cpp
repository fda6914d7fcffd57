// Thinning raw samples: the nearest pixel of every depth lands in its place, and short data reads as zeros.
#include <gtest/gtest.h>

#include <string>

#include "engine/images/sample_decimation.h"

namespace pvx {
namespace {

TEST(SampleDecimation, PicksTheNearestPixelAtEveryDepth) {
  // 4 x 2 pixels of 8 bits to 2 x 1: pixels 0 and 2 of row 0.
  EXPECT_EQ(DecimateSamples(std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), 4, 2, 8, 2, 1), std::string("\x01\x03", 2));
  // RGB pixels keep their three bytes together.
  EXPECT_EQ(DecimateSamples("abcdefghijkl", 4, 1, 24, 2, 1), "abcghi");
  // One bit a pixel: 8 x 1 pixels 10110010 to 4 x 1 takes pixels 0, 2, 4, 6: 1101, padded.
  EXPECT_EQ(DecimateSamples("\xB2", 8, 1, 1, 4, 1), "\xD0");
  // Four bits a pixel, rows padded to whole bytes: 3 x 2 pixels to 2 x 2 takes pixels 0 and 1.
  EXPECT_EQ(DecimateSamples(std::string("\x12\x30\x45\x60", 4), 3, 2, 4, 2, 2), std::string("\x12\x45", 2));
  // Rows past the data read as zeros.
  EXPECT_EQ(DecimateSamples("\x09", 1, 4, 8, 1, 2), std::string("\x09\x00", 2));
  EXPECT_EQ(DecimateSamples("abc", 0, 1, 8, 1, 1), "");
}

}  // namespace
}  // namespace pvx
