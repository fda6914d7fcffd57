#include "engine/images/png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/flate.h"
#include "tests/engine/images/picture_files.h"

namespace pvx {
namespace {

using TChunks = std::vector<std::pair<std::string, std::string>>;

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The chunks after the signature, each checked against its CRC.
TChunks Chunks(const std::string& png) {
  TChunks chunks;
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = BigEndian(png, at);
    const std::string type = png.substr(at + 4, 4);
    const std::string data = png.substr(at + 8, length);
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
    EXPECT_EQ(BigEndian(png, at + 8 + length), crc) << type;
    chunks.emplace_back(type, data);
    at += 12 + length;
  }
  return chunks;
}

std::vector<std::string> Types(const TChunks& chunks) {
  std::vector<std::string> types;
  for (const auto& chunk : chunks) types.push_back(chunk.first);
  return types;
}

// The data of the chunks of that type, joined (image data may come in several chunks).
std::string ChunkData(const TChunks& chunks, const std::string& type) {
  std::string data;
  for (const auto& chunk : chunks)
    if (chunk.first == type) data += chunk.second;
  return data;
}

std::string Png(const TPNGWriter& writer) {
  return test::StreamBytes([&](TStream& stream) { writer.SaveToStream(stream); });
}

TBitmap GrayMask(std::int32_t width, std::int32_t height, std::uint8_t step) {
  TBitmap mask(width, height, TPixelFormat::pf24bit);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t level = static_cast<std::uint32_t>((y * width + x + 1) * step) & 0xFF;
      mask.SetPixelColor(x, y, level * 0x010101u);
    }
  return mask;
}

TEST(PNGWriter, OneWhitePixelAt72Dpi) {
  TBitmap white(1, 1, TPixelFormat::pf24bit);
  white.Fill(0xFFFFFF);
  TPNGWriter writer(white);
  writer.SetDPI(72);
  const TChunks chunks = Chunks(Png(writer));
  EXPECT_EQ(Types(chunks), (std::vector<std::string>{"IHDR", "pHYs", "IDAT", "IEND"}));
  EXPECT_EQ(ChunkData(chunks, "IHDR"), std::string("\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 13));
  EXPECT_EQ(ChunkData(chunks, "pHYs"), std::string("\0\0\x0B\x13\0\0\x0B\x13\x01", 9));  // 2835 per metre
  EXPECT_EQ(FlateDecompressText(ChunkData(chunks, "IDAT")), std::string("\0\xFF\xFF\xFF", 4));
}

// Without a resolution the file says nothing about one (rather than claiming 1 pixel per metre).
TEST(PNGWriter, NoResolutionWritesNoPhysChunk) {
  TPNGWriter writer(test::PatternBitmap(5, 3));
  EXPECT_EQ(Types(Chunks(Png(writer))), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

TEST(PNGWriter, RowsAreRedGreenBlueAfterAFilterByte) {
  TBitmap bitmap(2, 2, TPixelFormat::pf8bit);
  bitmap.SetPalette({{10, 20, 30, 0}, {200, 100, 50, 0}});
  bitmap.ScanLine(0)[1] = 1;
  bitmap.ScanLine(1)[0] = 1;
  const std::string rows = FlateDecompressText(ChunkData(Chunks(Png(TPNGWriter(bitmap))), "IDAT"));
  EXPECT_EQ(rows, std::string("\0\x0A\x14\x1E\xC8\x64\x32"
                              "\0\xC8\x64\x32\x0A\x14\x1E", 14));
}

// Stored image data holds the same rows, in deflate's uncompressed blocks.
TEST(PNGWriter, StoredImageDataHoldsTheSameRows) {
  const TBitmap pattern = test::PatternBitmap(300, 200);
  TPNGWriter compressed(pattern);
  TPNGWriter stored(pattern);
  stored.SetStoredImageData();
  const std::string compressedData = ChunkData(Chunks(Png(compressed)), "IDAT");
  const std::string storedData = ChunkData(Chunks(Png(stored)), "IDAT");
  EXPECT_EQ(FlateDecompressText(storedData), FlateDecompressText(compressedData));
  EXPECT_GT(storedData.size(), 200u * (300 * 3 + 1));
}

// The image data of png, all its chunks joined, must inflate (check value and all) to the rows that stored
// image data holds, and standard tools must read the file as the picture.
void ExpectRowsOf(const TBitmap& picture, const std::string& png) {
  TPNGWriter stored(picture);
  stored.SetStoredImageData();
  const std::string expected = FlateDecompressText(ChunkData(Chunks(Png(stored)), "IDAT"));
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(picture.Height()) * (picture.Width() * 3 + 1));
  const std::string data = ChunkData(Chunks(png), "IDAT");
  std::string rows(expected.size(), '\0');
  uLongf size = rows.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(rows.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                       data.size()),
            Z_OK);
  EXPECT_EQ(size, expected.size());
  EXPECT_TRUE(rows == expected);

  if (!test::HaveTools("pngcheck compare")) return;
  test::TTempDir folder;
  const std::string path = folder.File("page.png"), sourcePath = folder.File("page.ppm");
  test::WriteFileBytes(path, png);
  test::WriteFileBytes(sourcePath, test::PPMBytes(picture));
  EXPECT_EQ(test::RunCommand("pngcheck " + test::ShellQuote(path)).Status, 0);
  EXPECT_EQ(test::RunCommand("compare -metric AE " + test::ShellQuote(sourcePath) + " " + test::ShellQuote(path) +
                             " null: 2>&1")
                .Output,
            "0");
}

std::string SavedPage(const TBitmap& picture) {
  TBitmap page = picture;
  page.SetPixelFormat(TPixelFormat::pf32bit);
  return test::StreamBytes([&](TStream& stream) { TPNGWriter::SaveBitmap(page, 150, stream); });
}

// A page-sized picture is compressed in strips on several threads and joined into one zlib stream.
TEST(PNGWriter, APagePictureCompressedInStripsReadsBackWhole) {
  const TBitmap pattern = test::PatternBitmap(900, 500);  // 1.3 MB of rows: compressed in strips
  ExpectRowsOf(pattern, SavedPage(pattern));
}

// A smaller picture is compressed on one thread and written a chunk at a time as it is compressed, so that its
// compressed data is never held whole.
TEST(PNGWriter, ImageDataIsWrittenInChunksAsItIsCompressed) {
  TBitmap noise(400, 300, TPixelFormat::pf24bit);  // 360 KB of rows that do not compress
  std::uint32_t seed = 1;
  for (std::int32_t y = 0; y < noise.Height(); ++y) {
    std::uint8_t* row = noise.ScanLine(y);
    for (std::int32_t i = 0; i < noise.Width() * 3; ++i) {
      seed = seed * 1103515245u + 12345u;
      row[i] = static_cast<std::uint8_t>(seed >> 16);
    }
  }
  const std::string png = SavedPage(noise);
  std::size_t chunks = 0;
  for (const auto& [type, data] : Chunks(png)) {
    if (type != "IDAT") continue;
    ++chunks;
    EXPECT_LE(data.size(), 65536u);
  }
  EXPECT_GE(chunks, 5u);
  EXPECT_EQ(Types(Chunks(png)).back(), "IEND");
  ExpectRowsOf(noise, png);
}

TEST(PNGWriter, TransparentColorChunk) {
  TPNGWriter writer(test::PatternBitmap(3, 3));
  writer.SetTransparentColor(255);
  EXPECT_EQ(ChunkData(Chunks(Png(writer)), "tRNS"), std::string("\0\xFF\0\0\0\0", 6));
}

TEST(PNGWriter, AlphaMaskIsSampledToTheImageSize) {
  const TBitmap mask = GrayMask(2, 2, 10);  // alpha 10, 20 / 30, 40
  for (const bool invert : {false, true}) {
    TPNGWriter writer(test::PatternBitmap(4, 4));
    writer.SetAlphaMask(&mask, invert);
    const TChunks chunks = Chunks(Png(writer));
    EXPECT_EQ(static_cast<unsigned char>(ChunkData(chunks, "IHDR")[9]), 6);
    const std::string rows = FlateDecompressText(ChunkData(chunks, "IDAT"));
    ASSERT_EQ(rows.size(), 4u * (1 + 4 * 4));
    const auto alpha = [&](int x, int y) { return static_cast<unsigned char>(rows[y * 17 + 1 + x * 4 + 3]); };
    const auto expected = [&](int level) { return invert ? 255 - level : level; };
    EXPECT_EQ(alpha(3, 3), expected(40));  // mask (1, 1)
    EXPECT_EQ(alpha(1, 1), expected(10));  // mask (0, 0)
    EXPECT_EQ(alpha(3, 0), expected(20));
    EXPECT_EQ(alpha(0, 3), expected(30));
  }
  // No mask changes nothing.
  TPNGWriter writer(test::PatternBitmap(4, 4));
  writer.SetAlphaMask(nullptr, false);
  EXPECT_EQ(static_cast<unsigned char>(ChunkData(Chunks(Png(writer)), "IHDR")[9]), 2);
}

TEST(PNGWriter, ProfileIsCompressedUnderItsName) {
  const std::string profile(300, 'p');
  TPNGWriter writer(test::PatternBitmap(2, 2));
  writer.SetICCProfile(profile);
  const std::string data = ChunkData(Chunks(Png(writer)), "iCCP");
  ASSERT_EQ(data.substr(0, 12), std::string("PVXProfile\0\0", 12));
  EXPECT_EQ(FlateDecompressText(data.substr(12)), profile);
}

// The outputs the page output and the image decoder make, checked by pngcheck and ImageMagick.
TEST(PNGWriterAcceptance, StandardToolsReadEveryKind) {
  PVX_REQUIRE_TOOLS("pngcheck convert compare identify");
  const std::string profilePath = "/usr/share/color/icc/ghostscript/srgb.icc";
  const std::string profile = test::ReadFileBytes(profilePath);
  test::TTempDir folder;
  const TBitmap source = test::PatternBitmap(61, 37);
  const std::string sourcePath = folder.File("source.ppm");
  test::WriteFileBytes(sourcePath, test::PPMBytes(source));
  const TBitmap mask = GrayMask(61, 37, 7);

  struct TCase {
    const char* Name;
    bool Alpha, Transparent, Profile;
  };
  for (const TCase& kind : {TCase{"rgb", false, false, false}, TCase{"rgba", true, false, false},
                            TCase{"trns", false, true, false}, TCase{"iccp", false, false, true}}) {
    SCOPED_TRACE(kind.Name);
    if (kind.Profile && profile.empty()) continue;
    TPNGWriter writer(source);
    writer.SetDPI(96);
    if (kind.Alpha) writer.SetAlphaMask(&mask, false);
    if (kind.Transparent) writer.SetTransparentColor(0x123456);
    if (kind.Profile) writer.SetICCProfile(profile);
    const std::string path = folder.File(std::string(kind.Name) + ".png");
    test::WriteFileBytes(path, Png(writer));
    const test::TCommandResult check = test::RunCommand("pngcheck -v " + test::ShellQuote(path));
    EXPECT_EQ(check.Status, 0) << check.Output;
    EXPECT_NE(check.Output.find("No errors detected"), std::string::npos) << check.Output;
    const std::string dpi =
        test::RunCommand("identify -units PixelsPerInch -format %x " + test::ShellQuote(path)).Output;
    EXPECT_NEAR(std::stod(dpi), 96.0, 0.05) << dpi;
    EXPECT_EQ(test::RunCommand("compare -metric AE " + test::ShellQuote(sourcePath) + " \\( " +
                               test::ShellQuote(path) + " -alpha off \\) null: 2>&1")
                  .Output,
              "0");
    if (kind.Alpha) {
      const test::TPNMPicture alpha = test::PNMFrom("convert " + test::ShellQuote(path) + " -alpha extract pgm:-");
      EXPECT_EQ(test::DifferingPixels(alpha, mask), 0);
    }
    if (kind.Profile) {
      ASSERT_TRUE(test::Succeeds("convert " + test::ShellQuote(path) + " " + test::ShellQuote(folder.File("out.icc"))));
      EXPECT_EQ(test::ReadFileBytes(folder.File("out.icc")), profile);
    }
  }
}

TEST(PNGReader, FindsPaletteTransparencyAndImageData) {
  PVX_REQUIRE_TOOLS("convert");
  test::TTempDir folder;
  const std::string path = folder.File("two.png");
  ASSERT_TRUE(test::Succeeds("convert -size 6x4 xc:white -fill black -draw 'point 1 1' -transparent white "
                             "-define png:bit-depth=1 png8:" + test::ShellQuote(path)));
  const std::string png = "prefix" + test::ReadFileBytes(path);
  for (const bool scanOnly : {true, false}) {
    TMemoryStream stream(png);
    stream.SetPosition(6);
    TPNGReader reader;
    reader.ScanOnly = scanOnly;
    reader.LoadFromStream(stream);
    EXPECT_EQ(reader.Width, 6u);
    EXPECT_EQ(reader.Height, 4u);
    EXPECT_EQ(reader.ColorType, 3);
    EXPECT_EQ(reader.PaletteCount, 2u);
    ASSERT_GT(reader.PalettePosition, 0);
    EXPECT_EQ(png.substr(static_cast<std::size_t>(reader.PalettePosition), 6), reader.Palette);
    ASSERT_GT(reader.TransparencyPosition, 0);
    EXPECT_EQ(png.substr(static_cast<std::size_t>(reader.TransparencyPosition) + 4, 4), "tRNS");
    ASSERT_GT(reader.ImageDataPosition, 0);
    EXPECT_EQ(png.substr(static_cast<std::size_t>(reader.ImageDataPosition) + 4, 4), "IDAT");
    EXPECT_EQ(reader.ImageData.empty(), scanOnly);
  }
}

TEST(PNGReader, ReadsTheResolutionBack) {
  for (const auto& [dpi, expected] : {std::pair{0, 96u}, std::pair{72, 72u}, std::pair{300, 300u}}) {
    TPNGWriter writer(test::PatternBitmap(3, 2));
    writer.SetDPI(dpi);
    TMemoryStream stream(Png(writer));
    TPNGReader reader;
    reader.LoadFromStream(stream);
    EXPECT_EQ(reader.ResolutionX, expected);
    EXPECT_EQ(reader.ResolutionY, expected);
    EXPECT_EQ(reader.ImageData, ChunkData(Chunks(stream.Data()), "IDAT"));
  }
}

TEST(PNGReader, StopsQuietlyOnDamagedData) {
  TPNGWriter writer(test::PatternBitmap(20, 10));
  writer.SetTransparentColor(1);
  const std::string png = Png(writer);
  for (const std::string& copy : test::DamagedCopies(png, 200)) {
    TMemoryStream stream(copy);
    TPNGReader reader;
    reader.LoadFromStream(stream);
    EXPECT_LE(reader.ImageData.size(), copy.size());
  }
  // Not a PNG: nothing is found.
  TMemoryStream text(std::string("not a png at all"));
  TPNGReader reader;
  reader.LoadFromStream(text);
  EXPECT_EQ(reader.Width, 0u);
  EXPECT_EQ(reader.ImageDataPosition, 0);
  EXPECT_EQ(reader.ResolutionX, 96u);
}

}  // namespace
}  // namespace pvx
