#include "engine/images/gif_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "tests/engine/images/picture_files.h"

namespace pvx {
namespace {

std::string Gif(const TBitmap& bitmap) {
  TPDFGIFWriter writer;
  writer.SetBitmap(bitmap);
  return test::StreamBytes([&](TStream& stream) { EXPECT_TRUE(writer.SaveToStream(stream)); });
}

TEST(GIFWriter, OnePixelFile) {
  TBitmap pixel(1, 1, TPixelFormat::pf24bit);
  pixel.Fill(0x336699);
  std::string expected("GIF87a\x01\x00\x01\x00\x70\x00\x00", 13);
  expected += std::string("\x2C\0\0\0\0\x01\x00\x01\x00\x87", 10);
  std::string palette(768, '\0');
  palette[0] = '\x99';
  palette[1] = '\x66';
  palette[2] = '\x33';
  expected += palette;
  // Minimum code size 8; clear 256, index 0 and end 257 as 9-bit codes, least significant bit first.
  expected += std::string("\x08\x04\x00\x01\x04\x04\x00;", 8);
  EXPECT_EQ(Gif(pixel), expected);
}

TEST(GIFWriter, PaletteHoldsEachColourOnce) {
  const TBitmap bitmap = test::NoiseBitmap(40, 30, 100);
  std::set<std::uint32_t> colors;
  for (std::int32_t y = 0; y < 30; ++y)
    for (std::int32_t x = 0; x < 40; ++x) colors.insert(bitmap.PixelColor(x, y));
  const std::string gif = Gif(bitmap);
  std::set<std::uint32_t> entries;
  for (std::size_t i = 0; i < 256; ++i) {
    const std::size_t at = 23 + 3 * i;
    const std::uint32_t color = static_cast<unsigned char>(gif[at]) | static_cast<unsigned char>(gif[at + 1]) << 8 |
                                static_cast<std::uint32_t>(static_cast<unsigned char>(gif[at + 2])) << 16;
    if (i < colors.size()) {
      EXPECT_TRUE(colors.count(color)) << i;
      entries.insert(color);
    } else {
      EXPECT_EQ(color, 0u) << i;  // past the last colour: black
    }
  }
  EXPECT_EQ(entries, colors);
}

// A page of one colour larger than 2^32 / 255 pixels: its colour sums would overflow 32 bits.
TEST(GIFWriter, LargePagesKeepTheirColour) {
  TBitmap page(4200, 4100, TPixelFormat::pf24bit);
  for (std::int32_t y = 0; y < page.Height(); ++y) std::fill_n(page.ScanLine(y), page.BytesPerLine(), 0xFF);
  TColorQuantizer quantizer(256, 8);
  const TBitmap quantized = quantizer.QuantizeBitmap(page);
  EXPECT_EQ(quantized.Palette().at(0), (TPaletteEntry{255, 255, 255, 0}));
  EXPECT_EQ(quantized.ScanLine(4099)[4199], 0);
}

TEST(GIFWriter, RefusesSidesBeyondGIFsRange) {
  TPDFGIFWriter writer;
  writer.SetBitmap(TBitmap(70000, 1, TPixelFormat::pf24bit));
  TMemoryStream stream;
  EXPECT_FALSE(writer.SaveToStream(stream));
  EXPECT_EQ(stream.Size(), 0);
}

// Pictures of at most 256 colours come back exactly; GIF decoders (giflib, ImageMagick) read every file.
TEST(GIFWriterAcceptance, FewColoursRoundTripExactly) {
  PVX_REQUIRE_TOOLS("giftext convert");
  // Colours that share a 5-5-5 cell keep their own palette entries.
  TBitmap neighbours(6, 2, TPixelFormat::pf24bit);
  const std::uint32_t close[] = {0x000000, 0x010101, 0x070707, 0x080808, 0xFFFFFF, 0xFEFFFF};
  for (std::int32_t x = 0; x < 6; ++x) {
    neighbours.SetPixelColor(x, 0, close[x]);
    neighbours.SetPixelColor(x, 1, close[5 - x]);
  }
  TBitmap palette(50, 20, TPixelFormat::pf8bit);
  palette.SetPalette({{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {12, 34, 56, 0}});
  for (std::int32_t y = 0; y < 20; ++y)
    for (std::int32_t x = 0; x < 50; ++x) palette.ScanLine(y)[x] = static_cast<std::uint8_t>((x / 3 + y) % 4);
  struct TCase {
    const char* Name;
    TBitmap Bitmap;
  };
  // The large noise picture runs the string table full many times, so the clear code is exercised.
  for (const TCase& c : {TCase{"neighbours", neighbours}, TCase{"palette", palette},
                         TCase{"noise 256", test::NoiseBitmap(640, 480, 256)}, TCase{"two", test::NoiseBitmap(33, 9, 2)}}) {
    SCOPED_TRACE(c.Name);
    test::TTempDir folder;
    const std::string path = folder.File("picture.gif");
    test::WriteFileBytes(path, Gif(c.Bitmap));
    const test::TCommandResult text = test::RunCommand("giftext " + test::ShellQuote(path) + " 2>&1");
    EXPECT_EQ(text.Status, 0) << text.Output;
    EXPECT_NE(text.Output.find("GIF file terminated normally"), std::string::npos) << text.Output;
    EXPECT_EQ(test::DifferingPixels(test::PNMFrom("convert " + test::ShellQuote(path) + " ppm:-"), c.Bitmap), 0);
  }
}

TEST(GIFWriterAcceptance, ManyColoursAreQuantizedClosely) {
  PVX_REQUIRE_TOOLS("convert");
  const TBitmap source = test::PatternBitmap(256, 256);
  test::TTempDir folder;
  const std::string path = folder.File("ramps.gif");
  test::WriteFileBytes(path, Gif(source));
  const test::TPNMPicture decoded = test::PNMFrom("convert " + test::ShellQuote(path) + " ppm:-");
  ASSERT_EQ(decoded.Width, 256);
  double error = 0;
  std::set<std::uint32_t> colors;
  for (std::int32_t y = 0; y < 256; ++y)
    for (std::int32_t x = 0; x < 256; ++x) {
      const std::uint32_t a = decoded.Color(x, y), b = source.PixelColor(x, y);
      colors.insert(a);
      for (int shift = 0; shift < 24; shift += 8)
        error += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    }
  EXPECT_LE(colors.size(), 256u);
  EXPECT_LT(error / (256.0 * 256 * 3), 6.0);
}

}  // namespace
}  // namespace pvx
