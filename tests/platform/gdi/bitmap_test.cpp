#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/bitmap.h"

namespace pvx {
namespace {

TEST(BitmapTest, RowsArePaddedAndPixelsKeepTheirColours) {
  const struct {
    TPixelFormat format;
    std::int32_t width;
    std::int32_t bytesPerLine;
  } cases[] = {{TPixelFormat::pf1bit, 33, 8},
               {TPixelFormat::pf4bit, 9, 8},
               {TPixelFormat::pf8bit, 5, 8},
               {TPixelFormat::pf24bit, 5, 16},
               {TPixelFormat::pf32bit, 3, 12}};
  for (const auto& c : cases) EXPECT_EQ(TBitmap(c.width, 2, c.format).BytesPerLine(), c.bytesPerLine);

  TBitmap bitmap(3, 2, TPixelFormat::pf24bit);
  bitmap.SetPixelColor(0, 0, 0x0000FF);  // red
  bitmap.SetPixelColor(2, 1, 0xFF8040);
  EXPECT_EQ(bitmap.ScanLine(0)[2], 0xFF);  // blue, green, red order
  EXPECT_EQ(bitmap.PixelColor(2, 1), 0xFF8040u);
  EXPECT_THROW(TBitmap(1 << 15, 1 << 14, TPixelFormat::pf1bit), std::length_error);
  EXPECT_THROW(TBitmap(-1, 1, TPixelFormat::pf1bit), std::length_error);
}

TEST(BitmapTest, BMPRoundTripsEveryFormat) {
  for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                              TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    TBitmap bitmap(13, 7, format);
    for (std::int32_t y = 0; y < 7; ++y)
      for (std::int32_t i = 0; i < bitmap.BytesPerLine(); ++i) bitmap.ScanLine(y)[i] = static_cast<std::uint8_t>(y * 31 + i * 7);
    if (bitmap.BitsPerPixel() <= 8) bitmap.SetPalette({{255, 0, 0, 0}, {0, 0, 255, 0}});
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    stream.SetPosition(0);
    TBitmap loaded;
    ASSERT_TRUE(loaded.LoadFromStream(stream));
    ASSERT_EQ(loaded.PixelFormat(), format);
    ASSERT_EQ(loaded.Width(), 13);
    ASSERT_EQ(loaded.Height(), 7);
    for (std::int32_t y = 0; y < 7; ++y)
      EXPECT_EQ(0, std::memcmp(loaded.ScanLine(y), bitmap.ScanLine(y), static_cast<std::size_t>(bitmap.BytesPerLine())));
    EXPECT_EQ(loaded.Palette().size(), bitmap.BitsPerPixel() <= 8 ? 2u : 0u);
  }
  TMemoryStream garbage(std::string("BM") + std::string(60, '\xFF'));
  TBitmap bitmap;
  EXPECT_FALSE(bitmap.LoadFromStream(garbage));
  EXPECT_TRUE(bitmap.Empty());
  // A header promising 16000 x 16000 pixels over a few bytes is refused before any memory is taken for them.
  TBitmap small(2, 2, TPixelFormat::pf24bit);
  std::string truncated = small.SaveToBytes();
  for (int at : {18, 22}) {
    truncated[static_cast<std::size_t>(at)] = '\x80';
    truncated[static_cast<std::size_t>(at) + 1] = '\x3E';
  }
  EXPECT_FALSE(bitmap.LoadFromBytes(truncated));
  EXPECT_TRUE(bitmap.Empty());
}

TEST(BitmapTest, ChangingTheDepthConvertsPixels) {
  TBitmap palette(4, 1, TPixelFormat::pf8bit);
  palette.SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
  palette.ScanLine(0)[1] = 1;
  palette.ScanLine(0)[3] = 1;
  palette.SetPixelFormat(TPixelFormat::pf1bit);  // indexes fit: kept with the palette
  EXPECT_EQ(palette.ScanLine(0)[0], 0x50);
  EXPECT_EQ(palette.Palette().size(), 2u);
  palette.SetPixelFormat(TPixelFormat::pf24bit);
  EXPECT_EQ(palette.PixelColor(1, 0), 0xFFFFFFu);
  EXPECT_EQ(palette.PixelColor(2, 0), 0u);

  TBitmap color(2, 1, TPixelFormat::pf24bit);
  color.SetPixelColor(0, 0, 0xFFFFFF);
  color.SetPixelFormat(TPixelFormat::pf8bit);  // gray levels
  EXPECT_EQ(color.ScanLine(0)[0], 255);
  EXPECT_EQ(color.ScanLine(0)[1], 0);
  color.SetPixelFormat(TPixelFormat::pf32bit);
  EXPECT_EQ(color.PixelColor(0, 0), 0xFFFFFFu);
}

// Rows converted in bulk must give every pixel the colour PixelColor gives it, whatever the depths, padding
// and palette (indexes beyond a short palette read as gray levels).
TEST(BitmapTest, RowConversionsKeepEveryPixel) {
  const TPixelFormat formats[] = {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                                  TPixelFormat::pf24bit, TPixelFormat::pf32bit};
  for (const TPixelFormat from : formats) {
    for (const TPixelFormat to : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
      TBitmap bitmap(13, 5, from);
      for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t i = 0; i < bitmap.BytesPerLine(); ++i)
          bitmap.ScanLine(y)[i] = static_cast<std::uint8_t>(y * 53 + i * 29 + 7);
      if (bitmap.BitsPerPixel() <= 8) bitmap.SetPalette({{255, 0, 0, 0}, {0, 128, 255, 0}, {9, 8, 7, 0}});
      std::vector<std::uint32_t> row(13);
      for (std::int32_t y = 0; y < 5; ++y) {
        bitmap.ReadRowColors(y, row.data());
        for (std::int32_t x = 0; x < 13; ++x) ASSERT_EQ(row[static_cast<std::size_t>(x)], bitmap.PixelColor(x, y));
      }
      if (from == to) continue;  // nothing to convert
      TBitmap converted = bitmap;
      converted.SetPixelFormat(to);
      ASSERT_EQ(converted.PixelFormat(), to);
      for (std::int32_t y = 0; y < 5; ++y) {
        for (std::int32_t x = 0; x < 13; ++x) ASSERT_EQ(converted.PixelColor(x, y), bitmap.PixelColor(x, y));
        // Padding and a 24-bit source's fourth byte are zero.
        const std::uint8_t* line = converted.ScanLine(y);
        for (std::int32_t i = 13 * converted.BitsPerPixel() / 8; i < converted.BytesPerLine(); ++i) {
          EXPECT_EQ(line[i], 0);
        }
        if (to == TPixelFormat::pf32bit && from != TPixelFormat::pf32bit) {
          for (std::int32_t x = 0; x < 13; ++x) EXPECT_EQ(line[x * 4 + 3], 0);
        }
      }
      // The file written from the converted bitmap is the one written from a bitmap filled pixel by pixel.
      TBitmap expected(13, 5, to);
      for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 13; ++x) expected.SetPixelColor(x, y, bitmap.PixelColor(x, y));
      if (to == TPixelFormat::pf24bit) {
        EXPECT_EQ(converted.SaveToBytes(), expected.SaveToBytes());
      }
    }
  }
}

TEST(BitmapTest, AMovedFromBitmapIsEmptyAndCanBeDrawnOnAgain) {
  TBitmap source(40, 30, TPixelFormat::pf32bit);
  TBitmap taken(std::move(source));
  EXPECT_TRUE(source.Empty());
  EXPECT_EQ(source.Width(), 0);
  TBitmap assigned;
  assigned = std::move(taken);
  EXPECT_TRUE(taken.Empty());
  EXPECT_EQ(assigned.Width(), 40);
  // Back to the size it had: new pixels to draw on, not a size without them.
  taken.SetSize(40, 30);
  taken.Fill(0x00FF00);
  EXPECT_EQ(taken.PixelColor(39, 29), 0x00FF00u);
}

TEST(BitmapTest, SavingToAStreamWritesTheBytesOfSaveToBytes) {
  // Rows go out in blocks: a bitmap of several blocks must come out whole and in order.
  TBitmap bitmap(700, 1200, TPixelFormat::pf24bit);
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) bitmap.ScanLine(y)[y % 2100] = static_cast<std::uint8_t>(y);
  TMemoryStream stream;
  bitmap.SaveToStream(stream);
  EXPECT_EQ(stream.Data(), bitmap.SaveToBytes());
  bitmap.Fill(0x123456);
  EXPECT_EQ(bitmap.PixelColor(699, 1199), 0x123456u);
}

// Writing or copying at 24 bits without converting the bitmap first must give what converting gives, for every
// depth, at a width with row padding and at a page size whose pixels are mapped memory and span many blocks.
TEST(BitmapTest, TwentyFourBitOutputsMatchConvertingFirst) {
  const struct {
    TPixelFormat format;
    std::int32_t width;
    std::int32_t height;
  } cases[] = {{TPixelFormat::pf1bit, 13, 5},  {TPixelFormat::pf8bit, 13, 5}, {TPixelFormat::pf24bit, 13, 5},
               {TPixelFormat::pf32bit, 13, 5}, {TPixelFormat::pf32bit, 1501, 1003}};
  TBitmap reused;  // one target for every case, as pages reuse it
  for (const auto& c : cases) {
    TBitmap bitmap(c.width, c.height, c.format);
    for (std::int32_t y = 0; y < c.height; ++y)
      for (std::int32_t i = 0; i < bitmap.BytesPerLine(); ++i)
        bitmap.ScanLine(y)[i] = static_cast<std::uint8_t>(y * 53 + i * 29 + 7);
    if (bitmap.BitsPerPixel() <= 8) bitmap.SetPalette({{255, 0, 0, 0}, {0, 128, 255, 0}, {9, 8, 7, 0}});
    TBitmap converted = bitmap;
    converted.SetPixelFormat(TPixelFormat::pf24bit);
    const std::string expected = converted.SaveToBytes();

    TMemoryStream stream;
    bitmap.SaveToStreamAs24Bits(stream);
    EXPECT_EQ(stream.Data(), expected) << c.width;
    EXPECT_EQ(bitmap.PixelFormat(), c.format);

    reused.AssignAs24Bits(bitmap);
    EXPECT_EQ(reused.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(reused.SaveToBytes(), expected) << c.width;
    reused.AssignAs24Bits(bitmap);  // again, into its own memory
    EXPECT_EQ(reused.SaveToBytes(), expected) << c.width;
  }
}

TEST(BitmapTest, PageSizedPixelsStartZeroAndSurviveCopiesAndResizing) {
  TBitmap page(1500, 1000, TPixelFormat::pf32bit);  // 6 MB: mapped memory rather than the heap
  for (std::int32_t y : {0, 999})
    for (std::int32_t i = 0; i < page.BytesPerLine(); ++i) ASSERT_EQ(page.ScanLine(y)[i], 0);
  page.SetPixelColor(1499, 999, 0x345678);
  TBitmap copy = page;
  EXPECT_EQ(copy.PixelColor(1499, 999), 0x345678u);
  copy.SetSize(1600, 1100);
  EXPECT_EQ(copy.PixelColor(1499, 999), 0x345678u);
  EXPECT_EQ(copy.PixelColor(1599, 1099), 0u);
  EXPECT_EQ(page.PixelColor(1499, 999), 0x345678u);
  page.SetPixelFormat(TPixelFormat::pf24bit);
  EXPECT_EQ(page.PixelColor(1499, 999), 0x345678u);
  EXPECT_EQ(page.SaveToBytes().size(), 54u + 4500u * 1000u);
}

// The last band of a page drawn in bands is shorter than the others and keeps their memory: its top rows are
// kept, and rows grown back afterwards are blank, not the pixels the shorter bitmap no longer had.
TEST(BitmapTest, FewerRowsKeepTheTopRowsAndRowsGrownBackStartBlank) {
  for (const std::int32_t width : {7, 1500}) {  // heap and mapped memory
    SCOPED_TRACE(width);
    TBitmap band(width, 1000, TPixelFormat::pf32bit);
    band.SetPixelColor(width - 1, 0, 0x102030);
    band.SetPixelColor(0, 599, 0x405060);
    band.SetPixelColor(0, 600, 0x708090);
    band.SetSize(width, 600);
    EXPECT_EQ(band.Height(), 600);
    EXPECT_EQ(band.PixelColor(width - 1, 0), 0x102030u);
    EXPECT_EQ(band.PixelColor(0, 599), 0x405060u);
    EXPECT_EQ(band.SaveToBytes().size(), 54u + static_cast<std::size_t>(band.BytesPerLine()) * 600u);
    band.SetSize(width, 1000);
    EXPECT_EQ(band.PixelColor(0, 599), 0x405060u);
    EXPECT_EQ(band.PixelColor(0, 600), 0u);
  }
}

}  // namespace
}  // namespace pvx
