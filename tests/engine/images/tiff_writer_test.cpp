#include "engine/images/tiff_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/images/ccitt_encoder.h"
#include "tests/engine/images/picture_files.h"

namespace pvx {
namespace {

std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

struct TEntry {
  std::uint16_t Type = 0;
  std::uint32_t Count = 0;
  std::uint32_t Field = 0;                // the raw value-or-offset field
  std::vector<std::uint32_t> Values;      // resolved; a rational gives numerator and denominator
};

// The first IFD of a little-endian TIFF, by tag.
struct TDirectory {
  std::uint32_t Offset = 0;
  std::map<std::uint16_t, TEntry> Entries;

  std::uint32_t Value(std::uint16_t tag, std::size_t index = 0) const {
    const auto entry = Entries.find(tag);
    return entry == Entries.end() || index >= entry->second.Values.size() ? 0 : entry->second.Values[index];
  }
  bool Has(std::uint16_t tag) const { return Entries.count(tag) > 0; }
};

TDirectory ReadDirectory(const std::string& tiff) {
  TDirectory directory;
  if (tiff.size() < 8 || tiff.compare(0, 4, std::string("II*\0", 4)) != 0) return directory;
  directory.Offset = LittleEndian(tiff, 4, 4);
  const std::uint32_t count = LittleEndian(tiff, directory.Offset, 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = directory.Offset + 2 + 12 * i;
    TEntry entry{static_cast<std::uint16_t>(LittleEndian(tiff, at + 2, 2)), LittleEndian(tiff, at + 4, 4),
                 LittleEndian(tiff, at + 8, 4), {}};
    const int size = entry.Type == 3 ? 2 : entry.Type == 5 ? 8 : 4;
    const std::size_t values = entry.Count * size <= 4 ? at + 8 : entry.Field;
    for (std::uint32_t k = 0; k < entry.Count; ++k) {
      if (entry.Type == 5) {
        entry.Values.push_back(LittleEndian(tiff, values + 8 * k, 4));
        entry.Values.push_back(LittleEndian(tiff, values + 8 * k + 4, 4));
      } else {
        entry.Values.push_back(LittleEndian(tiff, values + static_cast<std::size_t>(size) * k, size));
      }
    }
    directory.Entries[static_cast<std::uint16_t>(LittleEndian(tiff, at, 2))] = entry;
  }
  return directory;
}

std::string MakerFile(TPDFTIFFMaker& maker) {
  return test::StreamBytes([&](TStream& stream) { maker.SaveToStream(stream); });
}

TEST(TIFFMaker, LaysOutAGroup4Strip) {
  TPDFTIFFMaker maker;
  maker.Data = std::string(1000, 'x');
  maker.Width = 1728;
  maker.Height = 2200;
  maker.CompressionKind = TPDFTIFFMaker::kGroup4;
  const std::string file = MakerFile(maker);
  ASSERT_EQ(file.size(), 1390u);
  EXPECT_EQ(file.substr(128, 1000), maker.Data);
  const TDirectory directory = ReadDirectory(file);
  EXPECT_EQ(directory.Offset, 1216u);
  EXPECT_EQ(directory.Entries.size(), 14u);
  EXPECT_EQ(maker.Entries.size(), 14u);
  const std::map<std::uint16_t, std::vector<std::uint32_t>> expected = {
      {256, {1728}}, {257, {2200}}, {258, {1}},     {259, {4}},       {262, {0}},       {266, {1}}, {273, {128}},
      {277, {1}},    {278, {2200}}, {279, {1000}}, {282, {96, 1}},  {283, {96, 1}}, {293, {0}}, {296, {2}}};
  for (const auto& [tag, values] : expected) EXPECT_EQ(directory.Entries.at(tag).Values, values) << tag;
  EXPECT_EQ(directory.Entries.at(282).Field, 1152u);
  EXPECT_EQ(directory.Entries.at(283).Field, 1160u);
}

TEST(TIFFMaker, EntriesFollowKindResolutionAndFlags) {
  struct TCase {
    std::uint8_t Kind;
    bool Photometric, ByteAligned;
    std::int32_t XResolution;
    std::int32_t Compression;  // -1: no entry
    std::int32_t T4Options;    // -1: no entry
  };
  for (const TCase& c : {TCase{TPDFTIFFMaker::kLZW, true, false, 96, 5, -1},
                         TCase{TPDFTIFFMaker::kGroup3OneD, false, true, 96, 3, 4},
                         TCase{TPDFTIFFMaker::kGroup3TwoD, false, true, 0, 3, 5},
                         TCase{TPDFTIFFMaker::kGroup3TwoD, false, false, 96, 3, 1}, TCase{2, false, false, 96, -1, -1}}) {
    SCOPED_TRACE(static_cast<int>(c.Kind));
    TPDFTIFFMaker maker;
    maker.Data = std::string(10, 'd');
    maker.CompressionKind = c.Kind;
    maker.Photometric = c.Photometric;
    maker.ByteAligned = c.ByteAligned;
    maker.XResolution = c.XResolution;
    const TDirectory directory = ReadDirectory(MakerFile(maker));
    EXPECT_EQ(directory.Has(259), c.Compression >= 0);
    if (c.Compression >= 0) {
      EXPECT_EQ(directory.Value(259), static_cast<std::uint32_t>(c.Compression));
    }
    EXPECT_EQ(directory.Has(292), c.T4Options >= 0);
    if (c.T4Options >= 0) {
      EXPECT_EQ(directory.Value(292), static_cast<std::uint32_t>(c.T4Options));
    }
    EXPECT_FALSE(directory.Has(293));
    EXPECT_EQ(directory.Value(262), c.Photometric ? 1u : 0u);
    const bool resolution = c.XResolution > 0;
    EXPECT_EQ(directory.Has(282) && directory.Has(283) && directory.Has(296), resolution);
    // Without rationals the IFD follows the strip directly: (128 + 10 rounded to 32) + 32.
    if (!resolution) {
      EXPECT_EQ(directory.Offset, 192u);
    }
  }
}

TEST(TIFFMaker, FilledStripLength) {
  EXPECT_EQ(MakeFilledStrip(7), "\xFF");
  EXPECT_EQ(MakeFilledStrip(8), "\xFF\xFF");
  EXPECT_EQ(MakeFilledStrip(0), "\xFF");
}

// The pixels of an uncompressed TIFF as tiffcp leaves it: one bit per pixel, 1 black (white is zero).
std::vector<bool> UncompressedBilevel(const std::string& tiff, std::int32_t& width, std::int32_t& height) {
  const TDirectory directory = ReadDirectory(tiff);
  width = static_cast<std::int32_t>(directory.Value(256));
  height = static_cast<std::int32_t>(directory.Value(257));
  EXPECT_EQ(directory.Value(259), 1u);
  EXPECT_EQ(directory.Value(258), 1u);
  const bool blackIsOne = directory.Value(262) == 0;
  const std::uint32_t rowsPerStrip = directory.Has(278) ? directory.Value(278) : static_cast<std::uint32_t>(height);
  const std::size_t stride = static_cast<std::size_t>(width + 7) / 8;
  std::vector<bool> black;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::size_t strip = static_cast<std::size_t>(y) / rowsPerStrip;
    const std::size_t row = directory.Value(273, strip) + (y % rowsPerStrip) * stride;
    for (std::int32_t x = 0; x < width; ++x)
      black.push_back((((static_cast<unsigned char>(tiff[row + x / 8]) >> (7 - x % 8)) & 1) != 0) == blackIsOne);
  }
  return black;
}

TEST(TIFFMakerAcceptance, LibtiffDecodesAWrappedGroup4Strip) {
  PVX_REQUIRE_TOOLS("tiffcp tiffinfo");
  const std::int32_t width = 203, height = 77;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>((width + 7) / 8) * height, 0);
  std::vector<bool> expected;
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const bool black = (x * x + 3 * y * y) % 97 < 30 || x == y;
      expected.push_back(black);
      if (black) rows[static_cast<std::size_t>(y * ((width + 7) / 8) + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  TPDFTIFFMaker maker;
  maker.Data = EncodeCCITTGroup4(rows, width, height, (width + 7) / 8);
  maker.Width = width;
  maker.Height = height;
  maker.CompressionKind = TPDFTIFFMaker::kGroup4;
  test::TTempDir folder;
  test::WriteFileBytes(folder.File("g4.tif"), MakerFile(maker));
  const std::string info = test::RunCommand("tiffinfo " + test::ShellQuote(folder.File("g4.tif")) + " 2>&1").Output;
  for (const char* line : {"Image Width: 203 Image Length: 77", "Resolution: 96, 96 pixels/inch", "Bits/Sample: 1",
                           "Compression Scheme: CCITT Group 4", "Photometric Interpretation: min-is-white",
                           "FillOrder: msb-to-lsb", "Samples/Pixel: 1", "Rows/Strip: 77", "Group 4 Options: (0 = 0x0)"})
    EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
  ASSERT_TRUE(test::Succeeds("tiffcp -c none " + test::ShellQuote(folder.File("g4.tif")) + " " +
                             test::ShellQuote(folder.File("plain.tif"))));
  std::int32_t decodedWidth = 0, decodedHeight = 0;
  EXPECT_EQ(UncompressedBilevel(test::ReadFileBytes(folder.File("plain.tif")), decodedWidth, decodedHeight), expected);
  EXPECT_EQ(decodedWidth, width);
  EXPECT_EQ(decodedHeight, height);
}

TEST(TIFFSaversAcceptance, ColourTIFFKeepsEveryPixel) {
  PVX_REQUIRE_TOOLS("tiffinfo convert compare");
  test::TTempDir folder;
  TBitmap palette(40, 30, TPixelFormat::pf8bit);
  palette.SetPalette({{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 128, 255, 0}});
  for (std::int32_t y = 0; y < 30; ++y)
    for (std::int32_t x = 0; x < 40; ++x) palette.ScanLine(y)[x] = static_cast<std::uint8_t>((x + y) % 3);
  struct TCase {
    const char* Name;
    TBitmap Bitmap;
    double Dpi;
  };
  // The noise fills the LZW table of each strip many times over, and spans several strips.
  for (const TCase& c : {TCase{"pattern", test::PatternBitmap(211, 150), 300}, TCase{"palette", palette, 0},
                         TCase{"noise", test::NoiseBitmap(700, 300, 0), 96}}) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder.File(std::string(c.Name) + ".tif");
    const std::string tiff = test::StreamBytes([&](TStream& stream) { EXPECT_TRUE(SaveBitmapAsTIFF(c.Bitmap, stream, c.Dpi)); });
    test::WriteFileBytes(path, tiff);
    const std::string info = test::RunCommand("tiffinfo " + test::ShellQuote(path) + " 2>&1").Output;
    EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos) << info;
    EXPECT_NE(info.find("Photometric Interpretation: RGB color"), std::string::npos) << info;
    EXPECT_NE(info.find("Samples/Pixel: 3"), std::string::npos) << info;
    EXPECT_EQ(info.find("Resolution: 300, 300 pixels/inch") != std::string::npos, c.Dpi == 300) << info;
    EXPECT_EQ(ReadDirectory(tiff).Has(282), c.Dpi > 0);
    const test::TPNMPicture decoded = test::PNMFrom("convert " + test::ShellQuote(path) + " ppm:-");
    EXPECT_EQ(test::DifferingPixels(decoded, c.Bitmap), 0);
  }
}

TEST(TIFFSaversAcceptance, Group4OutputIsTheThresholdedInput) {
  PVX_REQUIRE_TOOLS("tiffinfo tiffcp");
  test::TTempDir folder;
  const TBitmap source = test::PatternBitmap(301, 120);
  const std::string path = folder.File("page.g4.tif");
  test::WriteFileBytes(path, test::StreamBytes([&](TStream& stream) {
                         EXPECT_TRUE(SaveBitmapAsBilevelTIFF(source, stream, 600));
                       }));
  const std::string info = test::RunCommand("tiffinfo " + test::ShellQuote(path) + " 2>&1").Output;
  for (const char* line : {"Compression Scheme: CCITT Group 4", "Bits/Sample: 1", "Resolution: 600, 600 pixels/inch",
                           "Image Width: 301 Image Length: 120"})
    EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;

  ASSERT_TRUE(test::Succeeds("tiffcp -c none " + test::ShellQuote(path) + " " + test::ShellQuote(folder.File("plain.tif"))));
  std::int32_t width = 0, height = 0;
  const std::vector<bool> black = UncompressedBilevel(test::ReadFileBytes(folder.File("plain.tif")), width, height);
  ASSERT_EQ(width, 301);
  ASSERT_EQ(height, 120);
  std::int64_t differing = 0, blackCount = 0;
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t color = source.PixelColor(x, y);
      const std::uint32_t weighted = 77 * (color & 0xFF) + 150 * ((color >> 8) & 0xFF) + 29 * (color >> 16);
      const bool expected = weighted <= 127 * 256;
      blackCount += expected;
      differing += black[static_cast<std::size_t>(y * width + x)] != expected;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(blackCount, 1000);  // the picture is not trivially one colour
}

// A save that cannot be made is reported, not dropped.
TEST(TIFFSavers, ReportFailure) {
  const TBitmap empty;
  TMemoryStream memory;
  EXPECT_FALSE(SaveBitmapAsTIFF(empty, memory, 96));
  EXPECT_FALSE(SaveBitmapAsBilevelTIFF(empty, memory, 96));
  EXPECT_EQ(memory.Size(), 0);
  // A stream that takes no bytes.
  const std::string nothing;
  TByteViewStream readOnly(nothing);
  const TBitmap bitmap = test::PatternBitmap(8, 8);
  EXPECT_FALSE(SaveBitmapAsTIFF(bitmap, readOnly, 96));
  EXPECT_FALSE(SaveBitmapAsBilevelTIFF(bitmap, readOnly, 96));
  EXPECT_TRUE(SaveBitmapAsTIFF(bitmap, memory, 96));
}

}  // namespace
}  // namespace pvx
