/*
 * Builds small synthetic pictures, has the writer turn them into PDF files, and judges those files
 * with programs independent of the writer. A picture goes with its parameters into a
 * TIEMultiImage, which a TIEMultiImageIO points to while the writer works. The result is then read
 * in up to three ways: qpdf and mutool check its structure, pdfimages and pdfinfo list what it
 * holds, and pdftoppm draws it for a comparison pixel by pixel. Searches of the raw bytes also fix
 * the order of dictionary entries and the numbering of objects. The later tests cover progress,
 * abort, failures and placement on the paper. The Poppler tools, qpdf and mutool must be installed
 * for the tests that call them.
 */
#include "workbench/image_pdf/image_pdf_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <array>
#include <filesystem>
#include <sstream>

#include "platform/imaging/image_encoders.h"
#include "platform/os/file_stream.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::ReadFileBytes;
using test::RunCommand;
using test::ShellQuote;
using test::TTempDir;

constexpr auto kNone = TIOPDFCompression::ioPDF_UNCOMPRESSED;
constexpr auto kRLE = TIOPDFCompression::ioPDF_RLE;
constexpr auto kG4 = TIOPDFCompression::ioPDF_G4FAX;
constexpr auto kG3 = TIOPDFCompression::ioPDF_G3FAX2D;
constexpr auto kJPEG = TIOPDFCompression::ioPDF_JPEG;
constexpr auto kLZW = TIOPDFCompression::ioPDF_LZW;

// Stripes, a diagonal and noise-like texture: long runs for the run-length and fax coders, and rows that
// differ from the row above.
TIEBitmap OneBitPicture(std::int32_t width, std::int32_t height) {
  TIEBitmap bitmap(width, height, TIEPixelFormat::ie1g);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      // Cells of 5 x 3 pixels alternate like a chessboard: one kind is white except where x equals
      // y, the other holds the texture.
      const bool white = (x / 5 + y / 3) % 2 == 0 ? x != y : (x * 31 + y * 17) % 7 < 3;
      // The leftmost pixel is the highest bit of its byte: x = 10 lies in byte 1 under the mask
      // 0x80 >> 2 = 0x20. Only white pixels are written; a black one stays as the new bitmap has
      // it.
      if (white) bitmap.Scanline(y)[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  return bitmap;
}

// A smooth picture (kind to JPEG) with a sharp patch of every colour in the corner.
TIEBitmap ColourPicture(std::int32_t width, std::int32_t height) {
  TIEBitmap bitmap(width, height, TIEPixelFormat::ie24RGB);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint8_t* p = bitmap.Scanline(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      // The cast wraps at 256, so blue jumps back to 0 where x + y reaches 128. The 45 x 45
      // pictures given to JPEG stay clear of that edge, as their highest value is 88 * 2 = 176.
      p[2] = static_cast<std::uint8_t>((x + y) * 2);
      // Replaces one component in each pixel of the corner, chosen by x % 3, with steps of 32 from
      // row to row. Neighbouring columns thus differ sharply, which shows up swapped components or
      // shifted pixels.
      if (x < 8 && y < 8) p[x % 3] = static_cast<std::uint8_t>(y * 32);
    }
  return bitmap;
}

// The colour of a pixel as the page shows it.
std::array<std::uint8_t, 3> PixelOf(const TIEBitmap& bitmap, std::int32_t x, std::int32_t y) {
  // A set bit is white. The single bit is widened to three equal components so that one-bit and
  // colour pictures are compared with a rendered page in the same way.
  if (bitmap.PixelFormat() == TIEPixelFormat::ie1g) {
    const std::uint8_t value = (bitmap.Scanline(y)[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
    return {value, value, value};
  }
  const std::uint8_t* p = bitmap.Scanline(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

// Rows run from the top down without padding, so Pixels holds Width * Height * 3 bytes;
// RenderedPixel computes its offsets from that.
struct TRaster {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::string Pixels;  // RGB
};

// pdftoppm's rendering of one page at 288 dpi, so that a page of the image's size in points shows each pixel
// as a block of 4 x 4: from four times on poppler draws images without smoothing them.
constexpr int kBlock = 4;
TRaster RenderPage(const std::string& pdf, int page) {
  // Without an output name pdftoppm writes the picture to standard output. The first and last page
  // are the same, so the output holds one PPM picture. The checks here are EXPECT because
  // GoogleTest's ASSERT macros cannot be used in a function that returns a value.
  const auto result = RunCommand("pdftoppm -r 288 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                 " " + ShellQuote(pdf));
  EXPECT_EQ(result.Status, 0);
  TRaster raster;
  std::istringstream header(result.Output);
  std::string magic;
  int maximum = 0;
  header >> magic >> raster.Width >> raster.Height >> maximum;
  EXPECT_EQ(magic, "P6");
  // Exactly one whitespace byte separates the header from the pixels. Skipping all whitespace
  // instead could swallow pixels whose value happens to be that of a space or line break. With no
  // output at all tellg gives -1, the cut starts at 0 instead of throwing, and the magic check
  // reports the fault.
  raster.Pixels = result.Output.substr(static_cast<std::size_t>(header.tellg()) + 1);
  EXPECT_EQ(raster.Pixels.size(), static_cast<std::size_t>(raster.Width) * raster.Height * 3);
  return raster;
}

// The colour at the centre of a pixel's block.
std::array<std::uint8_t, 3> RenderedPixel(const TRaster& raster, std::int32_t x, std::int32_t y, int block) {
  // Reading the middle of a block keeps clear of its edges. With a block of 4 and a raster 180
  // wide, pixel (1, 2) is read at column 6 of row 10, which is byte (10 * 180 + 6) * 3 = 5418.
  const std::size_t at = ((static_cast<std::size_t>(y) * block + block / 2) * raster.Width + x * block + block / 2) * 3;
  return {static_cast<std::uint8_t>(raster.Pixels[at]), static_cast<std::uint8_t>(raster.Pixels[at + 1]),
          static_cast<std::uint8_t>(raster.Pixels[at + 2])};
}

// Mean difference per colour component between the rendered page and the bitmap.
double MeanDifference(const TRaster& raster, const TIEBitmap& bitmap) {
  // A page of the wrong size gives a value above every tolerance, as a real mean cannot pass 255.
  // Returning here also keeps the loops below from reading by the bitmap's size in a raster of
  // another size.
  if (raster.Width != bitmap.Width() * kBlock || raster.Height != bitmap.Height() * kBlock) return 1e9;
  double total = 0;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y)
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const auto expected = PixelOf(bitmap, x, y);
      const auto rendered = RenderedPixel(raster, x, y, kBlock);
      for (int k = 0; k < 3; ++k) total += std::abs(expected[k] - rendered[k]);
    }
  return total / (3.0 * bitmap.Width() * bitmap.Height());
}

// qpdf's check, and mutool reading every object without a complaint (it rejects a header that is not a comment).
std::string CheckedByQpdf(const std::string& pdf) {
  const auto check = RunCommand("qpdf --check " + ShellQuote(pdf) + " 2>&1");
  EXPECT_EQ(check.Status, 0) << check.Output;
  // The order of the redirections matters: standard error first goes to where standard output
  // leads, then standard output is dropped. What is captured is thus the complaints alone, and
  // none are expected.
  const auto objects = RunCommand("mutool show " + ShellQuote(pdf) + " grep 2>&1 >/dev/null");
  EXPECT_EQ(objects.Output, "") << pdf;
  return check.Output;
}

// Shrinks each run of spaces to one, so that tests can search for fixed text whatever widths the
// tools give their columns. A run at the start also leaves one space, and line breaks are kept.
std::string SingleSpaced(const std::string& line) {
  std::string result;
  for (const char c : line)
    if (c != ' ' || result.empty() || result.back() != ' ') result += c;
  return result;
}

// The rows of `pdfimages -list` after its two header lines.
std::vector<std::string> ImageList(const std::string& pdf) {
  const auto list = RunCommand("pdfimages -list " + ShellQuote(pdf) + " 2>&1");
  EXPECT_EQ(list.Status, 0) << list.Output;
  std::vector<std::string> rows;
  std::istringstream lines(list.Output);
  std::string line;
  for (int i = 0; std::getline(lines, line); ++i)
    if (i >= 2) rows.push_back(SingleSpaced(line));
  return rows;
}

// Makes the paper as many points wide and high as the picture has pixels. The picture then fills
// the page at one point per pixel, which at 288 dpi gives the blocks of kBlock that MeanDifference
// requires: 45 pixels become 180.
TIOParams ParamsFor(const TIEBitmap& bitmap, TIOPDFCompression compression) {
  TIOParams params;
  params.PaperWidth = bitmap.Width();
  params.PaperHeight = bitmap.Height();
  params.PDFCompression = compression;
  return params;
}

class ImagePDFWriterTest : public ::testing::Test {
protected:
  // Each call writes to the same out.pdf, so a test must finish with one result before it asks for
  // the next. The list is not const because the writer notes in its parameters what it really
  // stored, which tests read afterwards.
  std::string Write(TIEMultiImage& images) {
    TIEMultiImageIO io;
    io.AttachedMView = &images;
    const std::string pdf = fDir.File("out.pdf");
    WriteImagesToPDFFile(io, pdf);
    return pdf;
  }
  TTempDir fDir;
};

TEST_F(ImagePDFWriterTest, EveryCompressionShowsTheImage) {
  struct Case {
    bool oneBit;
    TIOPDFCompression compression;
    TIOJPEGColorSpace jpegSpace;
    const char* listed;      // colour, components, bits and coding as pdfimages lists them
    const char* dictionary;  // entries of the image dictionary, in order
    // The largest mean difference allowed: 0 for codings without loss. A negative value marks the
    // grey JPEG, which cannot match the colour picture and is compared with its luma instead.
    double tolerance;
  };
  const auto rgb = TIOJPEGColorSpace::ioJPEG_RGB;
  // The width of 45 is no multiple of 8, so a one-bit row takes 6 bytes with 3 bits unused, and 45
  // rows give the length 270. A colour picture takes 45 * 45 * 3 = 6075 bytes. The run-length and
  // fax rows for colour expect that same length and plain coding, since the writer stores colour
  // uncompressed when one of these is asked for.
  const Case cases[] = {
      {true, kNone, rgb, "gray 1 1 image", "/Type /XObject\n/Subtype /Image\n/Length 270\n/ColorSpace", 0},
      {true, kRLE, rgb, "gray 1 1 image", "/Filter [/RunLengthDecode ]\n/ColorSpace /DeviceGray", 0},
      {true, kG4, rgb, "gray 1 1 ccitt",
       "/Filter /CCITTFaxDecode\n/DecodeParms << /K -1\n/BlackIs1 true\n/Columns 45\n/Rows 45\n/EndOfLine false\n"
       "/Uncompressed true\n/EncodedByteAlign false\n/EndOfBlock false\n>>\n/ColorSpace /DeviceGray\n"
       "/BitsPerComponent 1\n/Width 45\n/Height 45",
       0},
      {true, kG3, rgb, "gray 1 1 ccitt", "/DecodeParms << /K 2\n", 0},
      {true, kJPEG, rgb, "gray 1 1 ccitt", "/DecodeParms << /K 2\n", 0},
      {true, kLZW, rgb, "gray 1 1 image", "/Filter /LZWDecode\n/ColorSpace /DeviceGray\n/BitsPerComponent 1", 0},
      {false, kNone, rgb, "rgb 3 8 image", "/Length 6075\n/ColorSpace /DeviceRGB\n/BitsPerComponent 8", 0},
      {false, kRLE, rgb, "rgb 3 8 image", "/Length 6075\n/ColorSpace /DeviceRGB", 0},
      {false, kG4, rgb, "rgb 3 8 image", "/Length 6075\n/ColorSpace /DeviceRGB", 0},
      {false, kG3, rgb, "rgb 3 8 image", "/Length 6075\n/ColorSpace /DeviceRGB", 0},
      {false, kLZW, rgb, "rgb 3 8 image", "/Filter /LZWDecode\n/ColorSpace /DeviceRGB\n/BitsPerComponent 8", 0},
      {false, kJPEG, rgb, "rgb 3 8 jpeg", "/Filter /DCTDecode\n/ColorSpace /DeviceRGB\n/BitsPerComponent 8", 3},
      {false, kJPEG, TIOJPEGColorSpace::ioJPEG_GRAYLEV, "gray 1 8 jpeg", "/Filter /DCTDecode\n/ColorSpace /DeviceGray",
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.oneBit ? "one-bit " : "colour ") + std::to_string(int(c.compression)) + " " +
                 c.listed);
    const TIEBitmap bitmap = c.oneBit ? OneBitPicture(45, 45) : ColourPicture(45, 45);
    TIEMultiImage images;
    TIOParams params = ParamsFor(bitmap, c.compression);
    params.JPEG_ColorSpace = c.jpegSpace;
    params.JPEG_Quality = 95;
    images.AppendImage(bitmap, params);
    const std::string pdf = Write(images);

    CheckedByQpdf(pdf);
    const std::vector<std::string> list = ImageList(pdf);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0].find(std::string(" image 45 45 ") + c.listed + " "), std::string::npos) << list[0];
    EXPECT_NE(ReadFileBytes(pdf).find(c.dictionary), std::string::npos) << c.dictionary;
    // A one-bit image asked for JPEG is coded as Group 3, and its parameters say so.
    if (c.oneBit && c.compression == kJPEG) {
      EXPECT_EQ(images.Params(0).PDFCompression, kG3);
    }
    // These describe the bitmap handed in, not the stored picture: the colour picture stored as a
    // grey JPEG still reports 3 samples.
    EXPECT_EQ(images.Params(0).BitsPerSample, c.oneBit ? 1 : 8);
    EXPECT_EQ(images.Params(0).SamplesPerPixel, c.oneBit ? 1 : 3);

    const TRaster page = RenderPage(pdf, 1);
    if (c.tolerance >= 0) {
      EXPECT_LE(MeanDifference(page, bitmap), c.tolerance);
    } else {
      // Grey JPEG: each pixel close to the picture's luma.
      double total = 0;
      for (std::int32_t y = 0; y < 45; ++y)
        for (std::int32_t x = 0; x < 45; ++x) {
          const auto p = PixelOf(bitmap, x, y);
          // The weights add up to 1000 and the 500 rounds to the nearest value: (100, 50, 20)
          // gives 62030 / 1000 = 62. Only the first rendered component is compared, as a grey page
          // has three equal ones.
          const int luma = (299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000;
          total += std::abs(luma - RenderedPixel(page, x, y, kBlock)[0]);
        }
      EXPECT_LE(total / (45 * 45), 3);
    }
  }
}

// A grey picture held in colour (a scan or a grey picture file as they are imported) is stored as a grey
// JPEG of one component, showing the same picture; a colour one stays colour.
TEST_F(ImagePDFWriterTest, AGreyPictureIsStoredAsAGreyJPEG) {
  // Copying red into green and blue leaves the format at 24 bits, so only the pixel values can
  // tell the writer that the picture is grey. The colour picture in the same file shows that the
  // choice is made for each image and not for the document.
  TIEBitmap grey = ColourPicture(45, 45);
  for (std::int32_t y = 0; y < grey.Height(); ++y)
    for (std::int32_t x = 0; x < grey.Width(); ++x) {
      std::uint8_t* p = grey.Scanline(y) + 3 * x;
      p[1] = p[2] = p[0];
    }
  TIEMultiImage images;
  for (const TIEBitmap& bitmap : {grey, ColourPicture(45, 45)}) {
    TIOParams params = ParamsFor(bitmap, kJPEG);
    params.JPEG_Quality = 95;
    images.AppendImage(bitmap, params);
  }
  const std::string pdf = Write(images);
  CheckedByQpdf(pdf);
  const std::vector<std::string> list = ImageList(pdf);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NE(list[0].find(" image 45 45 gray 1 8 jpeg "), std::string::npos) << list[0];
  EXPECT_NE(list[1].find(" image 45 45 rgb 3 8 jpeg "), std::string::npos) << list[1];
  EXPECT_LE(MeanDifference(RenderPage(pdf, 1), grey), 3);
}

// Two A4 pages: the numbering of objects, the page geometry and the document information.
TEST_F(ImagePDFWriterTest, ObjectsAndPagesFollowTheirOrder) {
  TIEMultiImage images;
  TIOParams a4;
  a4.PaperWidth = 595;
  a4.PaperHeight = 842;
  a4.PDF_Title = "Scan (2)";
  a4.PDF_Author = "Ann";
  a4.PDF_Producer = "pdf";
  images.AppendImage(ColourPicture(1190, 500), a4);
  TIOParams letter;
  letter.PDF_Title = "ignored: the first image's texts count";
  images.AppendImage(OneBitPicture(102, 102), letter);
  const std::string pdf = Write(images);
  CheckedByQpdf(pdf);
  const std::string bytes = ReadFileBytes(pdf);

  // Objects 1 and 2 are the catalog and the shared resources; each image then takes three:
  // picture, content, page. Two images thus end at 8, the page tree is 9 and the information 10,
  // and the trailer's size of 11 counts object 0 too. The first picture is halved to 595 x 250 and
  // its lower edge lies at 842 - 250 = 592. The second has no paper size set and gets 612 x 792.
  const std::pair<int, const char*> objects[] = {
      {1, "<< /Type /Catalog\n/Pages 9 0 R\n>>"},
      {2, "<< /ProcSet [/PDF /ImageB ]\n/XObject << /lm1 3 0 R\n/lm2 6 0 R\n>>\n>>"},
      {4, "stream\nq\n595 0 0 250 0 592 cm\n/lm1 Do\nQ\nendstream"},
      {5, "<< /Type /Page\n/Resources 2 0 R\n/MediaBox [0 0 595 842 ]\n/Contents 4 0 R\n/Parent 9 0 R\n>>"},
      {7, "stream\nq\n612 0 0 612 0 180 cm\n/lm2 Do\nQ\nendstream"},
      {8, "/MediaBox [0 0 612 792 ]\n/Contents 7 0 R\n/Parent 9 0 R\n>>"},
      {9, "<< /Type /Pages\n/Kids [5 0 R 8 0 R ]\n/Count 2\n>>"},
      {10, "<< /Title (Scan \\(2\\))\n/Author (Ann)\n/Producer (pdf)\n/CreationDate (D:"},
  };
  for (const auto& [number, text] : objects) {
    // The line break in front ties the number to the start of a line, so it cannot match the tail
    // of a longer number.
    const std::size_t start = bytes.find("\n" + std::to_string(number) + " 0 obj\n");
    ASSERT_NE(start, std::string::npos) << number;
    EXPECT_NE(bytes.find(text, start), std::string::npos) << number << ": " << text;
  }
  EXPECT_NE(bytes.find("trailer\n<< /Size 11\n/Root 1 0 R\n/Info 10 0 R\n>>\n"), std::string::npos);
  const std::size_t date = bytes.find("/CreationDate (D:");
  ASSERT_NE(date, std::string::npos);
  // The searched text is 17 characters long, and so is the cut: 14 digits of date and time, then
  // the end of the string and of the dictionary. This also proves the date to be the last entry.
  const std::string stamp = bytes.substr(date + 17, 17);
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), 14u) << stamp;
  EXPECT_EQ(stamp.substr(14), ")\n>");

  const std::string info = SingleSpaced(RunCommand("pdfinfo -f 1 -l 2 " + ShellQuote(pdf)).Output);
  for (const char* line : {"\nPages: 2\n", "Title: Scan (2)\n", "\nPage 1 size: 595 x 842 pts (A4)\n",
                           "\nPage 2 size: 612 x 792 pts (letter)\n"})
    EXPECT_NE(info.find(line), std::string::npos) << line << info;
  EXPECT_EQ(info.find("Subject:"), std::string::npos);
  const std::vector<std::string> list = ImageList(pdf);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NE(list[0].find("1 0 image 1190 500 rgb 3 8 image"), std::string::npos) << list[0];
  EXPECT_NE(list[1].find("2 1 image 102 102 gray 1 1 image"), std::string::npos) << list[1];

  // The enlarged one-bit page: each pixel a block six times as large at the top, white below it.
  const TRaster page = RenderPage(pdf, 2);
  ASSERT_EQ(page.Width, 612 * kBlock);
  ASSERT_EQ(page.Height, 792 * kBlock);
  const TIEBitmap source = OneBitPicture(102, 102);
  int wrong = 0;
  for (int y = 0; y < 102; ++y)
    for (int x = 0; x < 102; ++x) wrong += RenderedPixel(page, x, y, 6 * kBlock) != PixelOf(source, x, y);
  EXPECT_EQ(wrong, 0);
  const std::size_t rowBytes = 612 * kBlock * 3;
  // The picture ends 612 points below the top; the row tested starts at point 613, just clear of
  // its edge.
  EXPECT_EQ(page.Pixels.substr((613 * kBlock) * rowBytes, rowBytes), std::string(rowBytes, '\xFF'));
}

// Real pictures from other producers' PDF files, taken out with pdfimages and put back by the writer.
TEST_F(ImagePDFWriterTest, PicturesFromRealFilesSurviveTheRoundTrip) {
  struct Case {
    const char* pdf;
    const char* format;  // pdfimages' option
    TIOPDFCompression compression;
    TIEPixelFormat pixelFormat;
    double tolerance;
  };
  const auto oneBit = TIEPixelFormat::ie1g;
  const auto colour = TIEPixelFormat::ie24RGB;
  const Case cases[] = {{"pdf/img-flate.pdf", "-png", kLZW, colour, 0},
                        {"pdf/img-ccitt.pdf", "-png", kG4, oneBit, 0},
                        {"pdf/img-ccitt.pdf", "-png", kRLE, oneBit, 0},
                        {"pdf/img-ccitt.pdf", "-png", kLZW, oneBit, 0},
                        {"pdf/img-dct.pdf", "-j", kNone, colour, 0},
                        {"pdf/img-dct.pdf", "-j", kJPEG, colour, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pdf);
    // The folder is new for each case and apart from fDir, where Write leaves its PDF, so the
    // listing below finds extracted pictures only. Of several pictures, the one listed last would
    // be taken.
    TTempDir dir;
    const auto extracted = RunCommand("pdfimages " + std::string(c.format) + " " +
                                      ShellQuote(test::TestDataPath(c.pdf)) + " " + ShellQuote(dir.File("img")));
    ASSERT_EQ(extracted.Status, 0);
    std::string picture;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) picture = entry.path().string();
    ASSERT_FALSE(picture.empty());

    TIEMultiImage images;
    images.AppendFromFile(picture);
    ASSERT_EQ(images.ImageCount(), 1);
    const TIEBitmap& bitmap = images.Bitmap(0);
    EXPECT_EQ(bitmap.PixelFormat(), c.pixelFormat);
    // Replaces the parameters set by the import, because the comparison needs a page of one point
    // per pixel. The tolerance is measured against the imported bitmap, so a JPEG source stored
    // uncompressed must still match exactly.
    images.Params(0) = ParamsFor(bitmap, c.compression);
    images.Params(0).JPEG_Quality = 95;
    const std::string pdf = Write(images);
    CheckedByQpdf(pdf);
    EXPECT_LE(MeanDifference(RenderPage(pdf, 1), bitmap), c.tolerance);
  }
}

TEST_F(ImagePDFWriterTest, ProgressAbortAndEndOfWork) {
  TIEMultiImage images;
  for (int i = 0; i < 3; ++i) images.AppendImage(ColourPicture(20 + i, 10), TIOParams{});
  TIEMultiImageIO io;
  io.AttachedMView = &images;
  io.Aborting = true;  // a stale flag from earlier work is cleared first
  std::vector<std::int32_t> percents;
  int finished = 0;
  io.OnProgress = [&](TIEMultiImageIO& sender, std::int32_t percent) {
    EXPECT_EQ(&sender, &io);
    percents.push_back(percent);
  };
  io.OnFinishWork = [&](TIEMultiImageIO&) { ++finished; };
  TMemoryStream all;
  WriteImagesToPDFStream(io, all);
  // Page i of n reports i * 100 / n, rounded down: 0, 33 and 66 for three pages, never 100. The
  // end of the work is told by OnFinishWork instead.
  EXPECT_EQ(percents, (std::vector<std::int32_t>{0, 33, 66}));
  EXPECT_EQ(finished, 1);

  // Stopped after the first page: a valid file of that page.
  io.OnProgress = [&](TIEMultiImageIO& sender, std::int32_t) { sender.Aborting = true; };
  const std::string pdf = fDir.File("aborted.pdf");
  WriteImagesToPDFFile(io, pdf);
  EXPECT_EQ(finished, 2);
  CheckedByQpdf(pdf);
  EXPECT_NE(SingleSpaced(RunCommand("pdfinfo " + ShellQuote(pdf)).Output).find("\nPages: 1\n"), std::string::npos);
  // The flag set in the first event still lets page 1 into the file. Two shared objects, three for
  // the page, the page tree and the information make 7, and object 0 makes the size 8.
  EXPECT_NE(ReadFileBytes(pdf).find("/Size 8\n"), std::string::npos);
}

TEST_F(ImagePDFWriterTest, NoImagesGiveNoPDF) {
  TIEMultiImageIO io;
  int finished = 0;
  io.OnFinishWork = [&](TIEMultiImageIO&) { ++finished; };
  TMemoryStream stream;
  WriteImagesToPDFStream(io, stream);
  TIEMultiImage empty;
  io.AttachedMView = &empty;
  WriteImagesToPDFFile(io, fDir.File("empty.pdf"));
  // No list attached and an empty list count alike: nothing is written and nothing thrown, yet the
  // finish event comes once for each call.
  EXPECT_EQ(stream.Data(), "");
  EXPECT_EQ(ReadFileBytes(fDir.File("empty.pdf")), "");
  EXPECT_EQ(finished, 2);
}

TEST_F(ImagePDFWriterTest, FailuresLeaveNoPartialFile) {
  TIEMultiImage images;
  images.AppendImage(OneBitPicture(16, 16), TIOParams{});
  images.AppendImage(ColourPicture(16, 16), TIOParams{});
  const std::string pdf = fDir.File("kept.pdf");
  test::WriteFileBytes(pdf, "the user's old file");

  // An unreadable picture is refused before any writing starts.
  test::WriteFileBytes(fDir.File("broken.jpg"), "\xFF\xD8\xFF\xE0 not a JPEG");
  EXPECT_THROW(images.AppendFromFile(fDir.File("broken.jpg")), EIEImageReadError);
  // A failed import must not leave an entry behind in the list.
  EXPECT_EQ(images.ImageCount(), 2);

  TIEMultiImageIO io;
  io.AttachedMView = &images;
  int finished = 0;
  io.OnFinishWork = [&](TIEMultiImageIO&) { ++finished; };
  // A failure halfway (here raised by the progress event after the first page) reaches the caller...
  io.OnProgress = [](TIEMultiImageIO&, std::int32_t percent) {
    // With two images the events report 0 and 50, so this throws when one page has already been
    // written. The finish event is still expected once, as callers may rely on it to end their
    // progress display.
    if (percent > 0) throw std::runtime_error("scanner gone");
  };
  EXPECT_THROW(WriteImagesToPDFFile(io, pdf), std::runtime_error);
  EXPECT_EQ(finished, 1);
  // ...and so does a paper size no page can have.
  io.OnProgress = nullptr;
  images.Params(1).PaperWidth = 0;
  EXPECT_THROW(WriteImagesToPDFFile(io, pdf), std::invalid_argument);
  EXPECT_EQ(finished, 2);
  // Neither touched the old file nor left anything beside it.
  EXPECT_EQ(ReadFileBytes(pdf), "the user's old file");
  // The two files are kept.pdf and broken.jpg; a third would be a leftover of a failed write.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fDir.Path()), {}), 2);

  // The paper size is made valid again so that the missing folder is the only reason left to fail.
  images.Params(1).PaperWidth = 100;
  EXPECT_THROW(WriteImagesToPDFFile(io, fDir.File("no-such-folder/out.pdf")), std::runtime_error);
}

// libtiff codes the fax, run-length and LZW pages and is loaded when the first of them is written; where it
// cannot be, such a document fails with the reason and leaves the user's file as it was, while pages that
// need no libtiff are still written.
TEST_F(ImagePDFWriterTest, WithoutLibtiffFaxPagesFailCleanly) {
  if (!test::InChildWithoutLibrary("libtiff.so.6")) return;
  const std::string pdf = fDir.File("kept.pdf");
  test::WriteFileBytes(pdf, "the user's old file");
  TIEMultiImage images;
  images.AppendImage(OneBitPicture(16, 16), ParamsFor(OneBitPicture(16, 16), kNone));
  // The fax page comes second on purpose: the failure then strikes after a page has been written,
  // when a partial file could be left behind.
  images.AppendImage(OneBitPicture(16, 16), ParamsFor(OneBitPicture(16, 16), kG4));
  TIEMultiImageIO io;
  io.AttachedMView = &images;
  try {
    WriteImagesToPDFFile(io, pdf);
    ADD_FAILURE() << "a Group 4 page was written without libtiff";
  } catch (const EIEEncoderError& error) {
    EXPECT_NE(std::string(error.what()).find("libtiff.so.6"), std::string::npos) << error.what();
  }
  EXPECT_EQ(ReadFileBytes(pdf), "the user's old file");
  // Must be counted before the call of Write below, which adds out.pdf to the same folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fDir.Path()), {}), 1);
  images.Params(1).PDFCompression = kNone;
  CheckedByQpdf(Write(images));
}

TEST_F(ImagePDFWriterTest, ImagesFillThePaperInOneDirection) {
  struct Case {
    std::int32_t width, height, paperWidth, paperHeight;
    const char* placement;
  };
  // The smaller of the two scales is used, sizes are rounded down, and the picture sits at the top
  // left. For 35 x 10 the scale is 612 / 35 = 17.49, so the height is 174.86, cut to 174, and the
  // lower edge lies at 792 - 174 = 618. For 10 x 46 the height decides: 792 / 46 = 17.22 gives a
  // width of 172. For 5000 x 1 the height of 0.02 is raised to 1.
  const Case cases[] = {{1190, 500, 595, 842, "595 0 0 250 0 592 cm"},
                        {102, 102, 612, 792, "612 0 0 612 0 180 cm"},
                        {35, 10, 612, 792, "612 0 0 174 0 618 cm"},  // 612 / 35 * 35 is 611.99... in doubles
                        {10, 46, 612, 792, "172 0 0 792 0 0 cm"},
                        {5000, 1, 100, 100, "100 0 0 1 0 99 cm"},    // never thinner than one point
                        {40, 40, 20, 20, "20 0 0 20 0 0 cm"}};
  for (const Case& c : cases) {
    TIOParams params;
    params.PaperWidth = c.paperWidth;
    params.PaperHeight = c.paperHeight;
    TMemoryStream stream;
    SaveImageAsPDF(stream, TIEBitmap(c.width, c.height, TIEPixelFormat::ie1g), params);
    EXPECT_NE(stream.Data().find(std::string("stream\nq\n") + c.placement + "\n/lm1 Do\nQ\nendstream"),
              std::string::npos)
        << c.placement;
  }
}

TEST_F(ImagePDFWriterTest, SingleImageFile) {
  TMemoryStream stream;
  TIEBitmap bitmap = OneBitPicture(10, 4);
  TIOParams params = ParamsFor(bitmap, kJPEG);
  params.PDF_Keywords = "fax";
  SaveImageAsPDF(stream, bitmap, params);
  // The caller's own parameters are changed to the coding used, as for images in a list.
  EXPECT_EQ(params.PDFCompression, kG3);
  const std::string pdf = fDir.File("single.pdf");
  test::WriteFileBytes(pdf, stream.Data());
  CheckedByQpdf(pdf);
  EXPECT_EQ(MeanDifference(RenderPage(pdf, 1), bitmap), 0);
  // Keywords directly followed by the date shows that the texts left unset in between add no
  // entries.
  EXPECT_NE(stream.Data().find("/Keywords (fax)\n/CreationDate"), std::string::npos);
}

}  // namespace
}  // namespace pvx
