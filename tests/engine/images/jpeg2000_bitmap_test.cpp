#include "engine/images/jpeg2000_bitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/images/picture_formats.h"
#include "engine/images/png_writer.h"
#include "tests/engine/images/picture_files.h"

namespace pvx {
namespace {

TBitmap Load(const std::string& bytes) {
  TMemoryStream stream(bytes);
  TJpeg2000Bitmap bitmap;
  bitmap.LoadFromStream(stream);
  return bitmap;
}

std::string Save(const TBitmap& source) {
  TJpeg2000Bitmap bitmap;
  static_cast<TBitmap&>(bitmap) = source;
  return test::StreamBytes([&](TStream& stream) { bitmap.SaveToStream(stream); });
}

std::string ErrorOf(const std::string& bytes) {
  try {
    Load(bytes);
  } catch (const EJpeg2000Error& error) {
    return error.what();
  }
  return "";
}

// A PGM of 16-bit samples with the given maximum.
std::string WidePGM(std::int32_t width, std::int32_t height, std::int32_t maximum, const std::vector<std::int32_t>& samples) {
  std::string out = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n" + std::to_string(maximum) + "\n";
  for (const std::int32_t sample : samples) {
    out += static_cast<char>(sample >> 8);
    out += static_cast<char>(sample & 0xFF);
  }
  return out;
}

// The folder with the pictures opj_compress encodes, each compared with what opj_decompress makes of it.
class JPEG2000Files : public testing::Test {
protected:
  void SetUp() override {
    if (!test::HaveTools("opj_compress opj_decompress")) GTEST_SKIP() << "needs libopenjp2-tools";
  }
  std::string Quoted(const std::string& name) const { return test::ShellQuote(fFolder.File(name)); }
  std::string Compress(const std::string& input, const std::string& inputBytes, const std::string& output,
                       const std::string& options = "") {
    test::WriteFileBytes(fFolder.File(input), inputBytes);
    EXPECT_TRUE(test::Succeeds("opj_compress -i " + Quoted(input) + " -o " + Quoted(output) + " " + options + " >/dev/null"));
    return test::ReadFileBytes(fFolder.File(output));
  }
  test::TPNMPicture Reference(const std::string& file, const std::string& kind) {
    const std::string out = file + "." + kind;
    EXPECT_TRUE(test::Succeeds("opj_decompress -i " + Quoted(file) + " -o " + Quoted(out) + " >/dev/null"));
    return test::ReadPNM(test::ReadFileBytes(fFolder.File(out)));
  }

private:
  test::TTempDir fFolder;
};

TEST_F(JPEG2000Files, LosslessRGBInBothForms) {
  const TBitmap source = test::PatternBitmap(67, 45);
  for (const char* name : {"rgb.jp2", "rgb.j2k"}) {
    SCOPED_TRACE(name);
    const TBitmap bitmap = Load(Compress("rgb.ppm", test::PPMBytes(source), name));
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(test::DifferingPixels(Reference(name, "ppm"), bitmap), 0);
    EXPECT_EQ(test::DifferingPixels(test::ReadPNM(test::PPMBytes(source)), bitmap), 0);
  }
}

// Samples of other precisions are scaled: (s + offset) x 255 div (2^precision - 1), or for 8 bits the low
// byte of s plus the offset.
TEST_F(JPEG2000Files, GrayPrecisionsAndSignedSamples) {
  const std::int32_t width = 50, height = 37;  // opj_compress wants 32 pixels a side for its levels
  struct TCase {
    const char* Name;
    std::int32_t Precision;
    bool Signed;
  };
  for (const TCase& c : {TCase{"gray12.jp2", 12, false}, TCase{"signed8.j2k", 8, true}, TCase{"signed12.j2k", 12, true},
                         TCase{"gray16.j2k", 16, false}}) {
    SCOPED_TRACE(c.Name);
    const std::int32_t range = 1 << c.Precision;
    std::vector<std::int32_t> samples;
    for (std::int32_t i = 0; i < width * height; ++i) samples.push_back((i * 977) % range - (c.Signed ? range / 2 : 0));
    std::string bytes;
    if (!c.Signed) {
      bytes = Compress(std::string(c.Name) + ".pgm", WidePGM(width, height, range - 1, samples), c.Name);
    } else {
      // Raw big-endian samples: one byte each at 8 bits, two above.
      std::string raw;
      for (const std::int32_t sample : samples) {
        if (c.Precision > 8) raw += static_cast<char>((sample >> 8) & 0xFF);
        raw += static_cast<char>(sample & 0xFF);
      }
      bytes = Compress(std::string(c.Name) + ".raw", raw, c.Name,
                       "-F " + std::to_string(width) + "," + std::to_string(height) + ",1," + std::to_string(c.Precision) + ",s");
    }
    const TBitmap bitmap = Load(bytes);
    ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
    // opj_decompress writes the samples with the offset added, at their precision.
    const test::TPNMPicture reference = Reference(c.Name, "pgm");
    ASSERT_EQ(reference.Width, width);
    std::int64_t differing = 0;
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x) {
        const std::int32_t level = reference.Sample(x, y) * 255 / (range - 1);
        differing += bitmap.PixelColor(x, y) != static_cast<std::uint32_t>(level) * 0x010101u;
      }
    EXPECT_EQ(differing, 0);
  }
  // The edge values of the scaling.
  std::vector<std::int32_t> edges = {4095, 2048, 0, 1};
  const TBitmap bitmap = Load(Compress("edges.pgm", WidePGM(4, 1, 4095, edges), "edges.jp2", "-n 1"));
  EXPECT_EQ(bitmap.PixelColor(0, 0), 0xFFFFFFu);
  EXPECT_EQ(bitmap.PixelColor(1, 0), 0x7F7F7Fu);
  EXPECT_EQ(bitmap.PixelColor(2, 0), 0u);
}

// Chroma sampled at half resolution both ways fills every pixel and comes out as RGB. opj_decompress turns
// YCC into RGB with truncated coefficients where the rounded formula is used here, so levels may differ by
// a few steps.
TEST_F(JPEG2000Files, SubsampledYCC) {
  for (const auto& [width, height] : {std::pair{64, 48}, std::pair{65, 47}}) {
    const std::int32_t chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    std::string planes;
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x) planes += static_cast<char>(16 + (x * 3 + y * 2) % 220);
    for (const int shift : {0, 40})
      for (std::int32_t y = 0; y < chromaHeight; ++y)
        for (std::int32_t x = 0; x < chromaWidth; ++x) planes += static_cast<char>(128 + ((x * 5 + y * 7 + shift) % 80) - 40);
    for (const char* name : {"yuv.jp2", "yuv.j2k"}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(width));
      const std::string options = "-F " + std::to_string(width) + "," + std::to_string(height) + ",3,8,u@1x1:2x2:2x2 -mct 0";
      const TBitmap bitmap = Load(Compress("yuv.raw", planes, name, options));
      ASSERT_EQ(bitmap.Width(), width);
      ASSERT_EQ(bitmap.Height(), height);
      EXPECT_EQ(test::DifferingPixels(Reference(name, "ppm"), bitmap, 3), 0);
      // A chroma sample covers its 2 x 2 block: the luma alone makes the difference within a block.
      EXPECT_NE(bitmap.PixelColor(0, 0), bitmap.PixelColor(1, 1));
    }
  }
}

// Four components keep the fourth in the pixel's fourth byte; two components (gray and opacity) give gray
// from the first.
TEST_F(JPEG2000Files, OpacityComponents) {
  const TBitmap source = test::PatternBitmap(40, 33);
  TBitmap mask(40, 33, TPixelFormat::pf24bit);
  for (std::int32_t y = 0; y < 33; ++y)
    for (std::int32_t x = 0; x < 40; ++x) mask.SetPixelColor(x, y, static_cast<std::uint32_t>(x * 5 + y) * 0x010101u);
  TPNGWriter writer(source);
  writer.SetAlphaMask(&mask, false);
  const TBitmap rgba = Load(Compress("rgba.png", test::StreamBytes([&](TStream& s) { writer.SaveToStream(s); }), "rgba.jp2"));
  ASSERT_EQ(rgba.PixelFormat(), TPixelFormat::pf32bit);
  std::int64_t differing = 0;
  for (std::int32_t y = 0; y < 33; ++y)
    for (std::int32_t x = 0; x < 40; ++x) {
      differing += rgba.PixelColor(x, y) != source.PixelColor(x, y);
      differing += rgba.ScanLine(y)[x * 4 + 3] != (mask.PixelColor(x, y) & 0xFF);
    }
  EXPECT_EQ(differing, 0);

  if (!test::HaveTools("convert")) return;
  test::TTempDir folder;
  test::WriteFileBytes(folder.File("rgba.png"), test::StreamBytes([&](TStream& s) { writer.SaveToStream(s); }));
  ASSERT_TRUE(test::Succeeds("convert " + test::ShellQuote(folder.File("rgba.png")) + " -colorspace gray -depth 8 " +
                             test::ShellQuote(folder.File("ga.png"))));
  const TBitmap gray = Load(Compress("ga.png", test::ReadFileBytes(folder.File("ga.png")), "ga.jp2"));
  EXPECT_EQ(gray.PixelFormat(), TPixelFormat::pf8bit);
  // opj_decompress writes the first component alone into a PGM.
  EXPECT_EQ(test::DifferingPixels(Reference("ga.jp2", "pgm"), gray), 0);
}

TEST(JPEG2000Bitmap, SavedFilesDecodeWithOpjDecompress) {
  if (!test::HaveTools("opj_decompress opj_dump")) GTEST_SKIP() << "needs libopenjp2-tools";
  TBitmap palette(40, 40, TPixelFormat::pf8bit);
  palette.SetPalette({{250, 10, 10, 0}, {10, 250, 10, 0}});
  for (std::int32_t y = 0; y < 40; ++y)
    for (std::int32_t x = 0; x < 40; ++x) palette.ScanLine(y)[x] = static_cast<std::uint8_t>(x >= 20);
  TBitmap wide = test::PatternBitmap(200, 130);
  wide.SetPixelFormat(TPixelFormat::pf32bit);
  struct TCase {
    const char* Name;
    TBitmap Bitmap;
    int Components;
    double MeanError;  // per channel, 0..255
  };
  // Tiny pictures get fewer resolution levels than the six a large one has.
  for (const TCase& c : {TCase{"pattern", test::PatternBitmap(300, 180), 3, 8}, TCase{"palette", palette, 3, 8},
                         TCase{"four components", wide, 4, 8}, TCase{"tiny", test::PatternBitmap(5, 3), 3, 40},
                         TCase{"one pixel", test::PatternBitmap(1, 1), 3, 40}}) {
    SCOPED_TRACE(c.Name);
    test::TTempDir folder;
    const std::string path = folder.File("out.jp2");
    const std::string bytes = Save(c.Bitmap);
    test::WriteFileBytes(path, bytes);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\0\0\0\x0CjP  ", 8));
    const std::string dump = test::RunCommand("opj_dump -i " + test::ShellQuote(path) + " 2>/dev/null").Output;
    EXPECT_NE(dump.find("numcomps=" + std::to_string(c.Components)), std::string::npos) << dump;
    ASSERT_TRUE(test::Succeeds("opj_decompress -i " + test::ShellQuote(path) + " -o " +
                               test::ShellQuote(folder.File("out.png")) + " >/dev/null"));
    const test::TPNMPicture decoded = test::PNMFrom("convert " + test::ShellQuote(folder.File("out.png")) + " -alpha off ppm:-");
    ASSERT_EQ(decoded.Width, c.Bitmap.Width());
    ASSERT_EQ(decoded.Height, c.Bitmap.Height());
    double error = 0;
    for (std::int32_t y = 0; y < decoded.Height; ++y)
      for (std::int32_t x = 0; x < decoded.Width; ++x)
        for (int shift = 0; shift < 24; shift += 8)
          error += std::abs(static_cast<int>((decoded.Color(x, y) >> shift) & 0xFF) -
                            static_cast<int>((c.Bitmap.PixelColor(x, y) >> shift) & 0xFF));
    EXPECT_LT(error / (3.0 * decoded.Width * decoded.Height), c.MeanError);
    // Our own decoder reads it the same way.
    EXPECT_EQ(test::DifferingPixels(decoded, Load(bytes)), 0);
  }
  // Saving leaves the bitmap as it was.
  TJpeg2000Bitmap eightBit;
  static_cast<TBitmap&>(eightBit) = palette;
  test::StreamBytes([&](TStream& stream) { eightBit.SaveToStream(stream); });
  EXPECT_EQ(eightBit.PixelFormat(), TPixelFormat::pf8bit);
}

// The three JPEG 2000 extensions are picture formats: files of them load and save as any picture does.
TEST_F(JPEG2000Files, RegisteredAsPictureFormats) {
  const TBitmap source = test::PatternBitmap(67, 45);
  for (const char* name : {"picture.jp2", "picture.j2k", "picture.jpc"}) {
    SCOPED_TRACE(name);
    const std::string extension = std::string(name).substr(std::string(name).find('.'));
    const TPictureFormat* format = FindPictureFormat(extension);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->Description, "JPEG 2000 Image");
    // A file that opj_compress wrote loads through the format (opj_compress calls a bare codestream .j2c).
    const std::string written = extension == ".jpc" ? "opj.j2c" : "opj" + extension;
    const std::string bytes = Compress("picture.ppm", test::PPMBytes(source), written);
    TByteViewStream stream(bytes);
    TBitmap loaded;
    ASSERT_TRUE(format->Load(stream, loaded));
    EXPECT_EQ(test::DifferingPixels(test::ReadPNM(test::PPMBytes(source)), loaded), 0);
    // What the format saves is a JP2 file that loads again.
    const std::string saved = test::StreamBytes([&](TStream& out) { EXPECT_TRUE(format->Save(source, out)); });
    EXPECT_EQ(saved.substr(0, 8), std::string("\0\0\0\x0CjP  ", 8));
    TByteViewStream again(saved);
    TBitmap reloaded;
    EXPECT_TRUE(format->Load(again, reloaded));
    EXPECT_EQ(reloaded.Width(), 67);
  }
  EXPECT_EQ(FindPictureFormat("JP2"), FindPictureFormat("jp2"));
  EXPECT_EQ(FindPictureFormat("jp3"), nullptr);
  TByteViewStream notAPicture("plain text");
  TBitmap none;
  EXPECT_FALSE(FindPictureFormat("jp2")->Load(notAPicture, none));
}

TEST(JPEG2000Bitmap, ReportsUnknownAndBrokenFiles) {
  // Too short to recognise: the stream stays where it was.
  TMemoryStream shortStream(std::string("ab\0\0\0\x0CjP", 8));
  shortStream.SetPosition(2);
  TJpeg2000Bitmap bitmap;
  EXPECT_THROW(bitmap.LoadFromStream(shortStream), EJpeg2000Error);
  EXPECT_EQ(shortStream.Position(), 2);
  EXPECT_EQ(ErrorOf("GIF89a plus some more"), "Unknown JPEG 2000 file type");
  EXPECT_EQ(ErrorOf(std::string("\xFF\x4F\xFF\x51", 4)), "JPEG 2000 image decoding failed");
  EXPECT_EQ(ErrorOf(std::string("\0\0\0\x0CjP  \x0D\x0A\x87\x0A", 12)), "JPEG 2000 image decoding failed");
  // A failed load leaves the bitmap as it was.
  TJpeg2000Bitmap kept;
  static_cast<TBitmap&>(kept) = test::PatternBitmap(3, 3);
  TMemoryStream broken(std::string("\xFF\x4F\xFF\x51\0\0", 6));
  EXPECT_THROW(kept.LoadFromStream(broken), EJpeg2000Error);
  EXPECT_EQ(kept.Width(), 3);
  // The CMYK hint is only kept.
  kept.SetCMYK(true);
  EXPECT_TRUE(kept.CMYK());
}

// OpenJPEG is loaded when the first JPEG 2000 picture is met; where it cannot be, reading and writing one fail
// with the reason (the picture format answers false), and nothing else needs it.
TEST(JPEG2000Bitmap, WithoutOpenJpegPicturesFailWithTheReason) {
  if (!test::InChildWithoutLibrary("libopenjp2.so.7")) return;
  EXPECT_EQ(ErrorOf("GIF89a plus some more"), "Unknown JPEG 2000 file type");
  const std::string loading = ErrorOf(std::string("\xFF\x4F\xFF\x51", 4) + std::string(40, '\0'));
  EXPECT_NE(loading.find("libopenjp2.so.7"), std::string::npos) << loading;
  try {
    Save(test::PatternBitmap(4, 4));
    ADD_FAILURE() << "a JPEG 2000 file was written without OpenJPEG";
  } catch (const EJpeg2000Error& error) {
    EXPECT_NE(std::string(error.what()).find("libopenjp2.so.7"), std::string::npos) << error.what();
  }
  const std::string signature("\0\0\0\x0CjP  \x0D\x0A\x87\x0A", 12);
  TByteViewStream jp2(signature);
  TBitmap none;
  EXPECT_FALSE(FindPictureFormat("jp2")->Load(jp2, none));
}

// A header that claims more pixels than the budget is refused before the decoder allocates them.
TEST(JPEG2000Bitmap, RefusesSizesBeyondThePixelBudget) {
  std::string bytes = Save(test::PatternBitmap(64, 64));
  const std::size_t size = bytes.find("\xFF\x51");
  ASSERT_NE(size, std::string::npos);
  // Xsiz, Ysiz, then (after the image offset) the tile size XTsiz, YTsiz: 100000 each.
  for (const std::size_t field : {6, 10, 22, 26}) bytes.replace(size + field, 4, std::string("\x00\x01\x86\xA0", 4));
  EXPECT_EQ(ErrorOf(bytes), "JPEG 2000 image decoding failed");
}

}  // namespace
}  // namespace pvx
