#include "engine/images/dithering.h"

#include <gtest/gtest.h>

namespace pvx {
namespace {

TBitmap Uniform(std::int32_t width, std::int32_t height, std::uint32_t color) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  bitmap.Fill(color);
  return bitmap;
}

std::int64_t WhiteCount(const TBitmap& target) {
  std::int64_t white = 0;
  for (std::int32_t y = 0; y < target.Height(); ++y)
    for (std::int32_t x = 0; x < target.Width(); ++x) white += target.ScanLine(y)[x];
  return white;
}

TEST(Dithering, MonochromeThreshold) {
  const TMonochromeLookup lookup;
  std::int32_t r, g, b;
  EXPECT_EQ(lookup.LookupColor(128, 128, 128, r, g, b), 1);
  EXPECT_EQ(r + g + b, 3 * 255);
  EXPECT_EQ(lookup.LookupColor(127, 127, 127, r, g, b), 0);  // 32512 is not above the threshold
  EXPECT_EQ(r + g + b, 0);
  EXPECT_EQ(lookup.LookupColor(0, 255, 0, r, g, b), 1);
  EXPECT_EQ(lookup.LookupColor(255, 0, 255, r, g, b), 0);
}

// The mean of a dithered gray ramp stays within 2% of the ramp's own.
TEST(Dithering, RampKeepsItsMeanGray) {
  const std::int32_t width = 256, height = 64;
  TBitmap ramp(width, height, TPixelFormat::pf24bit);
  double source = 0;
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      ramp.SetPixelColor(x, y, static_cast<std::uint32_t>(x) * 0x010101u);
      source += x;
    }
  TBitmap target;
  DitherToMonochrome(ramp, target);
  ASSERT_EQ(target.Width(), width);
  ASSERT_EQ(target.Height(), height);
  EXPECT_EQ(target.PixelFormat(), TPixelFormat::pf8bit);
  const double dithered = 255.0 * static_cast<double>(WhiteCount(target));
  EXPECT_NEAR(dithered / source, 1.0, 0.02);
  // Each band of 32 columns keeps its own level too, so the gray is not just balanced over the page.
  for (std::int32_t band = 0; band < width; band += 32) {
    double want = 0, got = 0;
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = band; x < band + 32; ++x) {
        want += x;
        got += 255.0 * target.ScanLine(y)[x];
      }
    EXPECT_NEAR(got / (32.0 * height), want / (32.0 * height), 0.05 * 255) << band;
  }
}

TEST(Dithering, UniformImages) {
  struct TCase {
    std::uint32_t Color;
    int First;       // the first pixel's index
    double White;    // the share of white pixels
  };
  for (const TCase& c : {TCase{0x808080, 1, 0.5}, TCase{0x7F7F7F, 0, 0.5}, TCase{0xFFFFFF, 1, 1.0}, TCase{0x000000, 0, 0.0}}) {
    SCOPED_TRACE(c.Color);
    TBitmap target;
    DitherToMonochrome(Uniform(50, 40, c.Color), target);
    EXPECT_EQ(target.ScanLine(0)[0], c.First);
    EXPECT_NEAR(static_cast<double>(WhiteCount(target)) / (50 * 40), c.White, 0.02);
  }
}

// Rows alternate direction: the error of the first row's last pixel reaches the second row's start.
TEST(Dithering, RowsRunInSerpentineOrder) {
  const TMonochromeLookup lookup;
  TStuckiDitherer ditherer(4, lookup);
  std::int32_t r, g, b;
  EXPECT_EQ(ditherer.Column(), 0);
  for (int i = 0; i < 4; ++i) ditherer.MapPixel(128, 128, 128, r, g, b);
  EXPECT_EQ(ditherer.Column(), 4);
  ditherer.StartRow();
  EXPECT_EQ(ditherer.Direction(), -1);
  EXPECT_EQ(ditherer.Column(), 3);
  ditherer.StartRow();
  EXPECT_EQ(ditherer.Direction(), 1);
  EXPECT_EQ(ditherer.Column(), 0);
}

TEST(Dithering, OnePixelWideColumn) {
  TBitmap target;
  DitherToMonochrome(Uniform(1, 100, 0x808080), target);
  const std::int64_t white = WhiteCount(target);
  EXPECT_GT(white, 30);
  EXPECT_LT(white, 70);
}

TEST(Dithering, PaletteSourcesAreTakenAsColour) {
  TBitmap gray(10, 10, TPixelFormat::pf8bit);
  gray.SetPalette({{255, 255, 255, 0}});
  TBitmap target;
  DitherToMonochrome(gray, target);
  EXPECT_EQ(WhiteCount(target), 100);
  EXPECT_EQ(target.PixelColor(3, 3), 0xFFFFFFu);
}

}  // namespace
}  // namespace pvx
