/*
 * Checks one-bit and 24-bit bitmaps, the encoders that turn them into PackBits, fax and JPEG data,
 * and the list of images loaded from files. Encoded data is judged by decoding it again, PackBits
 * with a small reader here and JPEG with djpeg, rather than by comparing it with stored output.
 * Input files come from QImage, tiffcp and convert, so these command line tools must be installed
 * for the tests to pass. Files are written to temporary directories, and the loading tests share a
 * fixture that makes them.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <string>

#include "platform/imaging/ie_bitmap.h"
#include "platform/imaging/image_encoders.h"
#include "platform/imaging/multi_image.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::TTempDir;

// PackBits as its readers take it: n < 128 copies n + 1 bytes, n > 128 repeats the next byte 257 - n times.
std::string UnpackBits(const std::string& packed) {
  std::string rows;
  for (std::size_t i = 0; i < packed.size();) {
    const auto n = static_cast<std::uint8_t>(packed[i++]);
    // A literal cut short yields what is left, as substr clamps, and i then passes the end and
    // stops the loop. The value 128 matches neither branch, so only its own byte is consumed.
    if (n < 128) {
      rows += packed.substr(i, n + 1u);
      i += n + 1u;
    } else if (n > 128 && i < packed.size()) {
      // For example 0xFD is 253, which gives 257 - 253 = 4 copies.
      rows.append(257u - n, packed[i++]);
    }
  }
  return rows;
}

TEST(IEBitmapTest, SizesAndRowLengths) {
  const TIEBitmap mono(10, 3, TIEPixelFormat::ie1g);
  // Rows are rounded up to whole bytes and no further: 10 one-bit pixels take 2 bytes, and 5
  // colour pixels below take 15, not 16.
  EXPECT_EQ(mono.RowLength(), 2);
  EXPECT_EQ(mono.Pixels(), std::string(6, '\0'));
  const TIEBitmap colour(5, 2, TIEPixelFormat::ie24RGB);
  EXPECT_EQ(colour.RowLength(), 15);
  EXPECT_EQ(colour.Scanline(1) - colour.Scanline(0), 15);
  // The last size needs 2^29 * 3 = 1,610,612,736 bytes, which still fits a signed 32-bit integer,
  // so it must be refused for its size and not just on overflow.
  for (const auto& [width, height] : {std::pair{0, 5}, {5, -1}, {1 << 15, 1 << 14}})
    EXPECT_THROW(TIEBitmap(width, height, TIEPixelFormat::ie24RGB), std::length_error) << width << "x" << height;
}

TEST(ImageEncodersTest, PackBitsPacksEveryRowOnItsOwn) {
  // Two rows of 48 bytes. The first is a run of 41 (the literal begins with another 'a') and seven
  // single bytes, the second one run, so about 2 + 8 + 2 = 12 bytes are enough.
  const std::string rows = std::string(40, 'a') + "abcdefgh" + std::string(48, '\xFF');
  const std::string packed = EncodePackBits(rows, 48);
  EXPECT_LT(packed.size(), 20u);
  EXPECT_EQ(UnpackBits(packed), rows);
  // A run across the boundary of two rows is cut there.
  EXPECT_EQ(EncodePackBits(std::string(8, 'x'), 4), std::string("\xFDx\xFDx", 4));
  // Three bytes are not a whole number of two-byte rows; empty input is refused as well.
  EXPECT_THROW(EncodePackBits("abc", 2), EIEEncoderError);
  EXPECT_THROW(EncodePackBits("", 2), EIEEncoderError);
}

TEST(ImageEncodersTest, EncodersRefuseBitmapsOfTheWrongKind) {
  const TIEBitmap colour(4, 4, TIEPixelFormat::ie24RGB);
  const TIEBitmap mono(4, 4, TIEPixelFormat::ie1g);
  EXPECT_THROW(EncodeCCITTGroup4(colour), EIEEncoderError);
  EXPECT_THROW(EncodeCCITTGroup3TwoD(colour), EIEEncoderError);
  EXPECT_THROW(EncodeJPEG(mono, TIOParams{}), EIEEncoderError);
}

TEST(ImageEncodersTest, JPEGDecodesCloseToTheImage) {
  TIEBitmap bitmap(64, 48, TIEPixelFormat::ie24RGB);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      std::uint8_t* p = bitmap.Scanline(y) + 3 * x;
      // A smooth gradient loses little in JPEG, and the factors keep the samples within a byte: at
      // most 63 * 4 = 252 and 47 * 5 = 235.
      p[0] = static_cast<std::uint8_t>(x * 4);
      p[1] = static_cast<std::uint8_t>(y * 5);
      p[2] = 128;
    }
  TTempDir dir;
  for (const auto space : {TIOJPEGColorSpace::ioJPEG_RGB, TIOJPEGColorSpace::ioJPEG_GRAYLEV}) {
    TIOParams params;
    params.JPEG_ColorSpace = space;
    params.JPEG_Quality = 95;
    const bool grey = space == TIOJPEGColorSpace::ioJPEG_GRAYLEV;
    test::WriteFileBytes(dir.File("a.jpg"), EncodeJPEG(bitmap, params));
    const auto decoded = RunCommand("djpeg -pnm " + ShellQuote(dir.File("a.jpg")));
    ASSERT_EQ(decoded.Status, 0);
    // djpeg writes P5 for one component and P6 for three, so the header also shows which colour
    // space was encoded.
    const std::string header = grey ? "P5\n64 48\n255\n" : "P6\n64 48\n255\n";
    ASSERT_EQ(decoded.Output.substr(0, header.size()), header);
    const std::string pixels = decoded.Output.substr(header.size());
    ASSERT_EQ(pixels.size(), grey ? 64u * 48 : 64u * 48 * 3);
    double difference = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const std::uint8_t* p = bitmap.Scanline(y) + 3 * x;
        if (grey) {
          // Weights in thousandths, with 500 added to round: the pixel 40, 50, 128 gives (55902 +
          // 500) / 1000 = 56.
          const int luma = (299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000;
          difference += std::abs(luma - static_cast<std::uint8_t>(pixels[y * 64 + x]));
        } else {
          for (int k = 0; k < 3; ++k) difference += std::abs(p[k] - static_cast<std::uint8_t>(pixels[(y * 64 + x) * 3 + k]));
        }
      }
    // The bound is on the mean error per sample, so single samples may be further off.
    EXPECT_LT(difference / pixels.size(), 3.0) << (grey ? "grey" : "colour");
  }
}

class MultiImageTest : public ::testing::Test {
protected:
  std::string Save(const std::string& name, const QImage& image) {
    const std::string path = fDir.File(name);
    // Qt picks the file format from the name's suffix.
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    return path;
  }
  static QImage Mono(int width, int height, bool white) {
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});  // index 0 white, as fax files often have it
    // On a one-bit image fill takes a colour table index, not a colour.
    image.fill(white ? 0 : 1);
    return image;
  }
  TTempDir fDir;
};

TEST_F(MultiImageTest, FilesLoadInOneBitOrColourForm) {
  QImage colour(3, 2, QImage::Format_RGB32);
  colour.fill(qRgb(0x10, 0x20, 0x30));
  QImage grey(2, 1, QImage::Format_Grayscale8);
  grey.fill(128);
  // Nine pixels make each row spill one bit into a second byte.
  QImage mixed = Mono(9, 2, true);
  mixed.setPixel(0, 1, 1);
  const std::string first = Save("white.tif", mixed);
  const std::string second = Save("black.tif", Mono(9, 2, false));
  // Joins the two files into one of two pages, so the three files appended below give four images.
  const auto joined = RunCommand("tiffcp " + ShellQuote(first) + " " + ShellQuote(second) + " " +
                                 ShellQuote(fDir.File("pages.tif")) + " 2>&1");
  ASSERT_EQ(joined.Status, 0) << joined.Output;

  TIEMultiImage images;
  images.AppendFromFile(Save("colour.png", colour));
  images.AppendFromFile(fDir.File("pages.tif"));
  images.AppendFromFile(Save("grey.png", grey));
  ASSERT_EQ(images.ImageCount(), 4);
  EXPECT_EQ(images.Bitmap(0).PixelFormat(), TIEPixelFormat::ie24RGB);
  EXPECT_EQ(images.Bitmap(0).Pixels(), "\x10\x20\x30\x10\x20\x30\x10\x20\x30\x10\x20\x30\x10\x20\x30\x10\x20\x30");
  // White is a set bit whatever the file's colour table says; bits past the ninth pixel stay clear.
  EXPECT_EQ(images.Bitmap(1).PixelFormat(), TIEPixelFormat::ie1g);
  // The white row is FF 80; the next, with its first pixel black, is 7F 80.
  EXPECT_EQ(images.Bitmap(1).Pixels(), "\xFF\x80\x7F\x80");
  // Built by length, since a literal of zero bytes would end at its first one and compare as
  // empty.
  EXPECT_EQ(images.Bitmap(2).Pixels(), std::string(4, '\0'));
  EXPECT_EQ(images.Bitmap(3).PixelFormat(), TIEPixelFormat::ie24RGB);
  EXPECT_EQ(images.Bitmap(3).Pixels(), "\x80\x80\x80\x80\x80\x80");
  EXPECT_EQ(images.Params(3).PaperWidth, TIOParams{}.PaperWidth);
}

TEST_F(MultiImageTest, UnreadableFilesFailAndAddNothing) {
  TIEMultiImage images;
  // One good image goes in first, so that a failed load can be seen to leave earlier images in
  // place.
  images.AppendFromFile(Save("one.png", Mono(1, 1, true)));
  // A correct PNG signature followed by junk, so the failure comes after the format is recognised.
  test::WriteFileBytes(fDir.File("garbage.png"), "\x89PNG\r\n\x1a\nnot really");
  QImage picture(50, 50, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const std::string truncated = Save("two.jpg", picture);
  test::WriteFileBytes(truncated, test::ReadFileBytes(truncated).substr(0, 40));
  for (const std::string& path : {fDir.File("garbage.png"), fDir.File("missing.png"), truncated}) {
    try {
      images.AppendFromFile(path);
      ADD_FAILURE() << path;
    } catch (const EIEImageReadError& error) {
      // The message must name the file that failed.
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
    EXPECT_EQ(images.ImageCount(), 1);
  }
}

// A letter page scanned at 600 DPI (5100 x 6600, 134 MB decoded) is past the 128 MB that Qt's readers take by
// default, but well within the bitmap budget: it is read like any other picture.
TEST_F(MultiImageTest, APageScannedAt600DpiIsRead) {
  const std::string path = fDir.File("scan600.png");
  ASSERT_EQ(test::RunCommand("convert -size 5100x6600 xc:'rgb(200,210,220)' " + test::ShellQuote(path)).Status, 0);
  TIEMultiImage images;
  images.AppendFromFile(path);
  ASSERT_EQ(images.ImageCount(), 1);
  EXPECT_EQ(images.Bitmap(0).Width(), 5100);
  EXPECT_EQ(images.Bitmap(0).Height(), 6600);
}

}  // namespace
}  // namespace pvx
