// Thinning raw samples: the nearest pixel of every depth lands in its place, blocks of 8-bit samples and of
// single bits average, and short data reads as zeros.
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

TEST(SampleDecimation, AveragesTheBlockEachPixelStandsFor) {
  constexpr auto kAverage = TSampleThinner::TMode::Average;
  // 4 x 2 gray pixels to 2 x 1: (1 + 2 + 5 + 6) / 4 and (3 + 4 + 7 + 8) / 4, rounded.
  EXPECT_EQ(DecimateSamples(std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), 4, 2, 8, 2, 1, kAverage),
            std::string("\x04\x06", 2));
  // Each channel of an RGB pixel on its own: two pixels to one.
  EXPECT_EQ(DecimateSamples(std::string("\x00\x10\xFF\x02\x20\xFF", 6), 2, 1, 24, 1, 1, kAverage),
            std::string("\x01\x18\xFF", 3));
  // Blocks of unequal size where the sides do not divide: 3 pixels to 2 are pixel 0, then pixels 1 and 2.
  EXPECT_EQ(DecimateSamples(std::string("\x0A\x14\x1E", 3), 3, 1, 8, 2, 1, kAverage), std::string("\x0A\x19", 2));
  // Data ending inside a block averages the rows that came (the cut row's missing bytes as zeros); blocks it
  // never reaches stay zeros: rows 0-1 (3 and 5), row 2 cut short (8, 0) alone in its block, rows 4-5 missing.
  EXPECT_EQ(DecimateSamples(std::string("\x03\x03\x05\x05\x08", 5), 2, 6, 8, 1, 3, kAverage),
            std::string("\x04\x04\x00", 3));
  // Single bits average to a level a byte each, the share of set bits: 10110010 to 4 x 1 is 1/2, 1, 0, 1/2;
  // 2 x 2 bits of rows 1100 and 1000 to 1 x 1 is 3/4 (round to the nearest level).
  EXPECT_EQ(DecimateSamples("\xB2", 8, 1, 1, 4, 1, kAverage), std::string("\x80\xFF\x00\x80", 4));
  EXPECT_EQ(DecimateSamples(std::string("\xC0\x80", 2), 2, 2, 1, 1, 1, kAverage), "\xBF");
  // Blocks that cross byte boundaries: 20 bits (rows of 3 bytes) to 2, ten bits each, of which 4 and 8 set.
  EXPECT_EQ(DecimateSamples(std::string("\xF0\x3F\xC0", 3), 20, 1, 1, 2, 1, kAverage), std::string("\x66\xCC", 2));
  // Other depths below 8 bits, and sizes that grow, are not averaged: the nearest pixel is taken.
  EXPECT_EQ(DecimateSamples("\x1B", 4, 1, 2, 2, 1, kAverage), "\x20");
  EXPECT_EQ(DecimateSamples("ab", 2, 1, 8, 4, 1, kAverage), "aabb");
}

TEST(SampleDecimation, RowsHandedOverInPiecesThinAsWholeData) {
  // 10 x 7 pixels of 12 bits (rows of 15 bytes, the last row cut short) to 4 x 3, and 13 x 5 one-bit pixels
  // (rows of 2 bytes) to 5 x 9, which picks rows more than once; 11 x 9 RGB pixels (the last row cut short)
  // averaged to 4 x 3, and 29 x 9 bits (rows of 4 bytes, the last cut short) averaged to 6 x 4.
  struct TShape {
    std::int64_t Width, Height;
    std::int32_t Bits;
    std::int64_t NewWidth, NewHeight;
    std::size_t Length;
    TSampleThinner::TMode Mode = TSampleThinner::TMode::Nearest;
  };
  for (const TShape& shape : {TShape{10, 7, 12, 4, 3, 15 * 7 - 4}, TShape{13, 5, 1, 5, 9, 10},
                              TShape{11, 9, 24, 4, 3, 33 * 9 - 5, TSampleThinner::TMode::Average},
                              TShape{29, 9, 1, 6, 4, 4 * 9 - 3, TSampleThinner::TMode::Average}}) {
    std::string data;
    for (std::size_t i = 0; i < shape.Length; ++i) data += static_cast<char>(i * 37 + 11);
    const std::string whole =
        DecimateSamples(data, shape.Width, shape.Height, shape.Bits, shape.NewWidth, shape.NewHeight, shape.Mode);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{16}, data.size()}) {
      SCOPED_TRACE(testing::Message() << shape.Width << " x " << shape.Height << " in pieces of " << piece);
      TSampleThinner thinner(shape.Width, shape.Height, shape.Bits, shape.NewWidth, shape.NewHeight, shape.Mode);
      for (std::size_t at = 0; at < data.size(); at += piece) thinner.Add(std::string_view(data).substr(at, piece));
      EXPECT_EQ(thinner.Finish(), whole);
    }
  }
  // Once the last picked row has come, nothing more is wanted.
  TSampleThinner thinner(1, 10, 8, 1, 2);
  thinner.Add("abcde");
  EXPECT_TRUE(thinner.Wanting());
  thinner.Add("f");
  EXPECT_FALSE(thinner.Wanting());
  thinner.Add("ghij");
  EXPECT_EQ(thinner.Finish(), "af");
}

}  // namespace
}  // namespace pvx
