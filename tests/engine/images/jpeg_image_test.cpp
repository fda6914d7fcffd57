/*
 * Checks how a JPEG picture loads, decodes, encodes, compares and stores itself, both against
 * outside tools and against its own output. Bytes pass through memory streams in the small
 * helpers, and a test then reads the pixels back with AssignTo. Tests on the JPEGFiles fixture
 * share a folder of files within one test and ask for exact agreement with djpeg. The JPEGImage
 * tests build their input from generated bitmaps, some with bytes altered by hand to provoke a
 * refusal. Options, colour manager and progress handler are set on a picture before the work they
 * should affect.
 */
#include "engine/images/jpeg_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/images/picture_files.h"

namespace pvx {
namespace {

// Both options are in place before the bitmap is assigned and saved, so the bytes reflect them. A
// failed save is recorded as a test failure here, yet the string is still returned.
std::string Encode(const TBitmap& bitmap, std::uint8_t quality, bool grayscale = false) {
  TPDFJPEGImage image;
  image.Options.Quality = quality;
  image.Options.Grayscale = grayscale;
  image.AssignBitmap(bitmap);
  return test::StreamBytes([&](TStream& stream) { EXPECT_TRUE(image.SaveToStream(stream)); });
}

// Hands the result back without asserting, because the corrupt-data test also feeds it bytes whose
// loading may or may not succeed.
bool Load(TPDFJPEGImage& image, const std::string& bytes) {
  TByteViewStream stream(bytes);
  return image.LoadFromStream(stream);
}

// Neither the load nor the decoding is checked here, so a failure shows only in the bitmap the
// caller goes on to compare.
TBitmap Decoded(const std::string& bytes, const TJPEGOptions& options = kJPEGDefaults) {
  TPDFJPEGImage image;
  image.Options = options;
  Load(image, bytes);
  TBitmap bitmap;
  image.AssignTo(bitmap);
  return bitmap;
}

// The bitmap read as a picture file, then the one in decode mode (CMYK inks as stored, gray inverted).
struct TBothModes {
  TBitmap Picture;
  TBitmap Decoded;
};
// The order matters: Decode switches this same picture into decode mode, so the plain bitmap has
// to be taken before it. The second AssignTo then gives the other reading of the same bytes.
TBothModes DecodeBothModes(const std::string& bytes) {
  TBothModes both;
  TPDFJPEGImage image;
  EXPECT_TRUE(Load(image, bytes));
  EXPECT_TRUE(image.AssignTo(both.Picture));
  EXPECT_TRUE(image.Decode());
  EXPECT_TRUE(image.AssignTo(both.Decoded));
  return both;
}

// The folder with the source picture and the JPEG files outside tools make of it.
class JPEGFiles : public testing::Test {
protected:
  // A skip in SetUp keeps the test body from running, so the tests can rely on the tools and on
  // source.ppm. Neither 123 nor 77 is a multiple of 8 (15 * 8 + 3 and 9 * 8 + 5), so the partly
  // filled blocks at the right and bottom edges are tested too.
  void SetUp() override {
    if (!test::HaveTools("cjpeg djpeg jpegtran convert")) GTEST_SKIP() << "needs libjpeg-turbo-progs and ImageMagick";
    test::WriteFileBytes(Path("source.ppm"), test::PPMBytes(test::PatternBitmap(123, 77)));
  }
  std::string Path(const std::string& name) const { return fFolder.File(name); }
  std::string Quoted(const std::string& name) const { return test::ShellQuote(Path(name)); }
  // Runs the command on files of the folder (see test::MakeWith) and gives the output file's bytes.
  std::string Make(const std::string& command, const std::string& in, const std::string& out) {
    // Both names are resolved in the folder, so the output of one call can be the input of a later
    // one.
    return test::MakeWith(command, Path(in), Path(out));
  }

private:
  // GoogleTest builds a new fixture object for each test, so files made in one test are not there
  // in the next.
  test::TTempDir fFolder;
};

// Colour and gray files of every kind decode as djpeg decodes them. Gray output is quantized to 236 levels
// the way djpeg -colors 236 quantizes it.
TEST_F(JPEGFiles, DecodingEqualsDjpeg) {
  struct TCase {
    const char* Name;
    const char* Make;
    const char* Input;
    bool Progressive;
  };
  // The order of the rows counts: transcoded.jpg is made from magick.jpg and gray-progressive.jpg
  // from gray.jpg, so each source must stand above the row that reads it.
  const TCase cases[] = {
      {"baseline.jpg", "cjpeg -quality 85 -outfile $OUT $IN", "source.ppm", false},
      {"progressive.jpg", "cjpeg -progressive -outfile $OUT $IN", "source.ppm", true},
      {"magick.jpg", "convert $IN -quality 70 $OUT", "source.ppm", false},
      {"transcoded.jpg", "jpegtran -progressive -outfile $OUT $IN", "magick.jpg", true},
      {"gray.jpg", "cjpeg -grayscale -outfile $OUT $IN", "source.ppm", false},
      {"magick-gray.jpg", "convert $IN -colorspace gray -quality 60 $OUT", "source.ppm", false},
      {"gray-progressive.jpg", "jpegtran -progressive -outfile $OUT $IN", "gray.jpg", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string bytes = Make(c.Make, c.Input, c.Name);
    TPDFJPEGImage image;
    ASSERT_TRUE(Load(image, bytes));
    EXPECT_EQ(image.Progressive(), c.Progressive);
    EXPECT_EQ(image.GetWidth(), 123);
    EXPECT_EQ(image.GetHeight(), 77);
    TBitmap bitmap;
    ASSERT_TRUE(image.AssignTo(bitmap));
    // The table does not say which files are gray. The flag from the loaded data chooses the
    // expected pixel format and whether djpeg has to quantize its output as well.
    const bool gray = image.Image().Grayscale;
    EXPECT_EQ(bitmap.PixelFormat(), gray ? TPixelFormat::pf8bit : TPixelFormat::pf24bit);
    if (gray) {
      EXPECT_LE(bitmap.Palette().size(), 236u);
    }
    const test::TPNMPicture reference =
        test::PNMFrom(std::string("djpeg ") + (gray ? "-colors 236 " : "") + Quoted(c.Name));
    EXPECT_EQ(test::DifferingPixels(reference, bitmap), 0);
  }
}

// The decoding options do what the matching djpeg switches do.
TEST_F(JPEGFiles, OptionsMatchDjpegSwitches) {
  const std::string bytes = Make("cjpeg -quality 90 -outfile $OUT $IN", "source.ppm", "options.jpg");
  struct TCase {
    const char* Name;
    TJPEGOptions Options;
    const char* Switches;
  };
  // Several of these start as copies of another, so the assignments below must keep their order.
  // For example, halfGrayLevels copies grayLevels once that has both gray flags, then adds the
  // half scale.
  TJPEGOptions grayscale, grayLevels, halfGrayLevels, eightBit, fast, fastEightBit, half, eighth;
  half.Scale = TJPEGScale::jsHalf;
  eighth.Scale = TJPEGScale::jsEighth;
  grayscale.Grayscale = true;
  grayLevels = grayscale;
  // With this flag the gray output keeps its full range of levels, which is why its djpeg switches
  // lack the -colors 236 of the plain grayscale case.
  grayLevels.GrayLevels = true;
  halfGrayLevels = grayLevels;
  halfGrayLevels.Scale = TJPEGScale::jsHalf;
  eightBit.PixelFormat = TJPEGPixelFormat::jf8Bit;
  // Best speed alone means the fast DCT. Together with 8-bit output it also means one-pass
  // quantizing with ordered dithering, as the switches of the two fast cases show.
  fast.Performance = TJPEGPerformance::jpBestSpeed;
  fastEightBit = fast;
  fastEightBit.PixelFormat = TJPEGPixelFormat::jf8Bit;
  for (const TCase& c : {TCase{"grayscale", grayscale, "-grayscale -colors 236"},
                         TCase{"gray levels", grayLevels, "-grayscale"},
                         TCase{"gray levels at half size", halfGrayLevels, "-grayscale -scale 1/2"},
                         TCase{"8-bit", eightBit, "-colors 236"},
                         TCase{"fast", fast, "-dct fast"},
                         TCase{"fast 8-bit", fastEightBit, "-dct fast -colors 236 -onepass -dither ordered"},
                         TCase{"half size", half, "-scale 1/2"}, TCase{"eighth size", eighth, "-scale 1/8"}}) {
    SCOPED_TRACE(c.Name);
    const TBitmap bitmap = Decoded(bytes, c.Options);
    // The size told before decoding is the decoded one.
    TPDFJPEGImage undecoded;
    // A second picture that is never decoded has to work out its size from the header and the
    // scale. libjpeg rounds up, so 123 x 77 becomes 62 x 39 at half size and 16 x 10 at an eighth.
    undecoded.Options = c.Options;
    Load(undecoded, bytes);
    EXPECT_EQ(undecoded.GetWidth(), bitmap.Width());
    EXPECT_EQ(undecoded.GetHeight(), bitmap.Height());
    EXPECT_EQ(bitmap.PixelFormat(), c.Options.Grayscale || c.Options.PixelFormat == TJPEGPixelFormat::jf8Bit
                                        ? TPixelFormat::pf8bit
                                        : TPixelFormat::pf24bit);
    const test::TPNMPicture reference = test::PNMFrom(std::string("djpeg ") + c.Switches + " " + Quoted("options.jpg"));
    EXPECT_EQ(test::DifferingPixels(reference, bitmap), 0);
  }
}

// CMYK and YCCK files: their channels, as ImageMagick reads them out and djpeg agrees, go through the colour
// manager's ink model. A picture file stores its inks inverted (as Adobe does); in decode mode the stored
// values are the inks.
TEST_F(JPEGFiles, CMYKGoesThroughTheInkModel) {
  std::vector<std::string> files;
  // ImageMagick writes YCCK (Adobe transform 2); Ghostscript's jpegcmyk device plain CMYK (transform 0).
  Make("convert $IN -colorspace CMYK -quality 85 $OUT", "source.ppm", "ycck.jpg");
  files = {"ycck.jpg"};
  // Ghostscript is optional: without it the test still runs, but on the YCCK file and its
  // progressive copy alone.
  if (test::HaveTools("gs")) {
    // The page of 144 x 72 points at 24 dots per inch gives a picture of 48 x 24 pixels.
    ASSERT_TRUE(test::Succeeds("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=jpegcmyk -r24 -sOutputFile=" + Quoted("cmyk.jpg") +
                               " -c '<< /PageSize [144 72] >> setpagedevice 0.2 0.5 0.1 0.3 setcmykcolor 0 0 100 50 "
                               "rectfill 0 0.9 0.4 0 setcmykcolor 70 10 60 60 rectfill 1 0 0 0.8 setcmykcolor 30 30 "
                               "20 40 rectfill showpage'"));
    files.push_back("cmyk.jpg");
  }
  // The count is taken before the loop because the body appends to the list. Testing against
  // files.size() would go on to transcode the progressive copies as well, without end.
  for (std::size_t i = 0, count = files.size(); i < count; ++i) {
    Make("jpegtran -progressive -outfile $OUT $IN", files[i], "progressive-" + files[i]);
    files.push_back("progressive-" + files[i]);
  }
  const TPDFSimpleColorManager inks;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string bytes = test::ReadFileBytes(Path(file));
    // ImageMagick writes the raw channels as four bytes a pixel in the order C, M, Y, K, with 255
    // for full ink. For 123 x 77 pixels that makes 37884 bytes, which the size check below
    // confirms before any indexing.
    const std::string channels = test::RunCommand("convert " + Quoted(file) + " -depth 8 cmyk:- 2>/dev/null").Output;
    const test::TPNMPicture djpeg = test::PNMFrom("djpeg " + Quoted(file));
    const auto [picture, decoded] = DecodeBothModes(bytes);
    ASSERT_EQ(channels.size(), static_cast<std::size_t>(picture.Width()) * picture.Height() * 4);
    ASSERT_EQ(picture.PixelFormat(), TPixelFormat::pf24bit);
    // Mismatches are counted and checked once after the loops, so a wrong conversion gives one
    // failure with a number rather than one for every pixel.
    std::int64_t djpegDiffers = 0, pictureDiffers = 0, decodedDiffers = 0;
    for (std::int32_t y = 0; y < picture.Height(); ++y)
      for (std::int32_t x = 0; x < picture.Width(); ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * picture.Width() + x) * 4;
        double ink[4];
        // The cast to unsigned char is needed where char is signed, or inks above 127 would turn
        // negative. As an example for the djpeg check below, ink 55 with black 51 is stored as 200
        // and 204, and 200 * 204 / 255 gives 160; a difference of 1 is allowed for rounding.
        for (int k = 0; k < 4; ++k) ink[k] = static_cast<unsigned char>(channels[at + static_cast<std::size_t>(k)]);
        // djpeg multiplies each stored colour channel by the stored black channel.
        for (int k = 0; k < 3; ++k)
          djpegDiffers += std::abs(djpeg.Sample(x, y, k) - std::lround((255 - ink[k]) * (255 - ink[3]) / 255)) > 1;
        // Gives the colour expected in either mode. An ink of 51 enters the ink model as 0.2 for
        // the picture file, and as 0.8 when the stored, inverted value is itself taken as the ink.
        const auto color = [&](bool stored) {
          const auto unit = [&](int k) { return stored ? 1 - ink[k] / 255 : ink[k] / 255; };
          return static_cast<std::uint32_t>(inks.RGBToColor(inks.CMYKToRGB({unit(0), unit(1), unit(2), unit(3)})));
        };
        pictureDiffers += picture.PixelColor(x, y) != color(false);
        decodedDiffers += decoded.PixelColor(x, y) != color(true);
      }
    EXPECT_EQ(djpegDiffers, 0);
    EXPECT_EQ(pictureDiffers, 0);
    EXPECT_EQ(decodedDiffers, 0);
  }
}

TEST_F(JPEGFiles, EncodedFilesDecodeWithDjpegAtTheQuality) {
  const TBitmap source = test::PatternBitmap(123, 77);
  // Starts above any possible error, so the first quality passes: 123 * 77 pixels with three
  // channels off by 255 add up to 7245315. The qualities must stay in rising order for the later
  // comparisons to mean anything.
  double lastError = 1e9;
  for (const std::uint8_t quality : {30, 75, 95}) {
    SCOPED_TRACE(quality);
    const std::string name = "q" + std::to_string(quality) + ".jpg";
    const std::string bytes = Encode(source, quality);
    test::WriteFileBytes(Path(name), bytes);
    // A JPEG file holds no quality number. ImageMagick estimates it from the quantization tables,
    // so this checks that the tables are scaled in the usual libjpeg way.
    EXPECT_EQ(test::RunCommand("identify -format %Q " + Quoted(name)).Output, std::to_string(quality));
    // Baseline: a start-of-frame 0 marker, and a single scan.
    EXPECT_NE(bytes.find("\xFF\xC0"), std::string::npos);
    TPDFJPEGImage image;
    ASSERT_TRUE(Load(image, bytes));
    EXPECT_FALSE(image.Progressive());
    const test::TPNMPicture decoded = test::PNMFrom("djpeg " + Quoted(name));
    ASSERT_EQ(decoded.Width, 123);
    ASSERT_EQ(decoded.Height, 77);
    // Our own decoding of our own file is djpeg's.
    EXPECT_EQ(test::DifferingPixels(decoded, Decoded(bytes)), 0);
    // A higher quality comes closer to the source.
    double error = 0;
    // Adds up the absolute differences of the three colour bytes: 0x102030 against 0x112030 adds
    // 1. Both sides must pack their channels in the same order for this to hold.
    for (std::int32_t y = 0; y < 77; ++y)
      for (std::int32_t x = 0; x < 123; ++x)
        for (int shift = 0; shift < 24; shift += 8)
          error += std::abs(static_cast<int>((decoded.Color(x, y) >> shift) & 0xFF) -
                            static_cast<int>((source.PixelColor(x, y) >> shift) & 0xFF));
    EXPECT_LT(error, lastError);
    lastError = error;
  }
  // Grayscale encoding writes one component.
  test::WriteFileBytes(Path("gray.jpg"), Encode(source, 80, true));
  EXPECT_EQ(test::PNMFrom("djpeg " + Quoted("gray.jpg")).Channels, 1);
}

// The source is encoded at quality 50 while the loading picture keeps its default options, so
// equal bytes mean the loaded data was written out as it was and not compressed again.
TEST(JPEGImage, SaveAfterLoadWritesTheSameBytes) {
  const std::string bytes = Encode(test::PatternBitmap(20, 10), 50);
  TPDFJPEGImage image;
  ASSERT_TRUE(Load(image, bytes));
  EXPECT_EQ(test::StreamBytes([&](TStream& stream) { EXPECT_TRUE(image.SaveToStream(stream)); }), bytes);
  // Assigned pictures share the data.
  TPDFJPEGImage copy;
  copy.Assign(image);
  // Compares addresses, not contents: both pictures must refer to one data object.
  EXPECT_EQ(&copy.Image(), &image.Image());
  EXPECT_FALSE(copy.GetEmpty());
}

TEST(JPEGImage, DrawingComparingStoringAndProgress) {
  const std::string bytes = Encode(test::PatternBitmap(24, 16), 80);
  TPDFJPEGImage image;
  std::vector<std::string> events;
  // Each report becomes stage and percentage, such as "0:0" for the start and "2:100" for the end.
  // The lists are compared whole, so an extra report in between would fail the test too.
  image.OnProgress = [&events](TPDFJPEGImage&, TJPEGProgressStage stage, int percent, bool, const TRect&) {
    events.push_back(std::to_string(static_cast<int>(stage)) + ":" + std::to_string(percent));
  };
  ASSERT_TRUE(Load(image, bytes));

  // Drawn into a rectangle of its own size, the picture is its decoded bitmap.
  TBitmap canvasBitmap(24, 16, TPixelFormat::pf32bit);
  image.Draw(canvasBitmap.Canvas(), TRect{0, 0, 24, 16});
  // The handler was set before loading, so a single pair of reports means that loading and drawing
  // together ran just one piece of reported work.
  EXPECT_EQ(events, (std::vector<std::string>{"0:0", "2:100"}));
  TBitmap decoded;
  ASSERT_TRUE(image.AssignTo(decoded));
  for (std::int32_t y = 0; y < 16; ++y)
    for (std::int32_t x = 0; x < 24; ++x) EXPECT_EQ(canvasBitmap.PixelColor(x, y), decoded.PixelColor(x, y)) << x << "," << y;

  // Equal by their data; pictures without data only when they share it.
  TPDFJPEGImage same, other, bare, shared;
  Load(same, bytes);
  // The same picture size at another quality, so equal dimensions cannot be enough for two
  // pictures to count as equal.
  Load(other, Encode(test::PatternBitmap(24, 16), 30));
  shared.Assign(bare);
  EXPECT_TRUE(image.Equals(same));
  EXPECT_FALSE(image.Equals(other));
  EXPECT_FALSE(image.Equals(bare));
  EXPECT_TRUE(bare.Equals(shared));

  // Stored as a property: count and data, read back to the same picture; an empty picture is a count of 0.
  TMemoryStream property;
  ASSERT_TRUE(image.WriteData(property));
  EXPECT_EQ(property.Size(), static_cast<std::int64_t>(bytes.size() + 4));
  // Writing left the position at the end, and ReadData starts from the current position.
  property.SetPosition(0);
  TPDFJPEGImage read;
  ASSERT_TRUE(read.ReadData(property));
  EXPECT_TRUE(read.Equals(image));
  TMemoryStream empty;
  ASSERT_TRUE(bare.WriteData(empty));
  // Built with an explicit length because a plain literal of zero bytes would end at its first one
  // and compare as an empty string.
  EXPECT_EQ(empty.Data(), std::string(4, '\0'));
  // Twenty bytes hold the 4-byte count and only 16 bytes of data, fewer than the count promises,
  // so reading has to fail.
  TByteViewStream cut(std::string_view(property.Data()).substr(0, 20));
  EXPECT_FALSE(read.ReadData(cut));

  // Encoding reports its start and end too.
  events.clear();
  image.AssignBitmap(decoded);
  TMemoryStream encoded;
  ASSERT_TRUE(image.SaveToStream(encoded));
  EXPECT_EQ(events, (std::vector<std::string>{"0:0", "2:100"}));
}

TEST(JPEGImage, EmptyAndAssignedStates) {
  TPDFJPEGImage image;
  EXPECT_TRUE(image.GetEmpty());
  TMemoryStream stream;
  EXPECT_FALSE(image.SaveToStream(stream));
  EXPECT_FALSE(image.SaveAsBitmap(stream));
  image.AssignBitmap(test::PatternBitmap(9, 4));
  EXPECT_FALSE(image.GetEmpty());
  EXPECT_EQ(image.GetWidth(), 9);
  EXPECT_TRUE(image.SaveToStream(stream));
  // Read after the save, by which time the bitmap has been compressed, so the JPEG data must carry
  // the bitmap's size as well.
  EXPECT_EQ(image.Image().Width, 9);
  EXPECT_EQ(image.Image().Height, 4);
}

// A fatal libjpeg error ends the work cleanly: no bitmap, nothing aborted.
TEST(JPEGImage, CorruptDataGivesNoBitmap) {
  const std::string good = Encode(test::PatternBitmap(40, 30), 75);
  std::string badTables = good;
  // The marker and the segment length take two bytes each, so offset 4 is the byte with the
  // precision in its upper half and the table id in its lower half. 0x7F makes that id 15.
  badTables[good.find("\xFF\xDB") + 4] = '\x7F';  // a quantization table id beyond 3
  // The three inputs break at different points: no JPEG at all, a start marker with nothing after
  // it, and a file that is whole but for one table id.
  for (const std::string& bytes : {std::string("not a jpeg"), good.substr(0, 2), badTables}) {
    TPDFJPEGImage image;
    // The result is left unchecked because loading need not notice the damage. What counts is that
    // every later use of the picture fails.
    Load(image, bytes);
    TBitmap bitmap;
    EXPECT_FALSE(image.AssignTo(bitmap));
    EXPECT_FALSE(image.Decode());
    TMemoryStream stream;
    EXPECT_FALSE(image.SaveAsBitmap(stream));
    // The failed save must not leave part of a bitmap file in the stream.
    EXPECT_EQ(stream.Size(), 0);
  }
}

// A header that claims more pixels than the budget is refused before anything that size is allocated.
TEST(JPEGImage, RefusesPicturesBeyondThePixelBudget) {
  std::string bytes = Encode(test::PatternBitmap(16, 16), 75);
  const std::size_t frame = bytes.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  // After the marker (2 bytes), the length (2) and the precision (1) come height and width, two
  // bytes each with the high byte first; 0xEA60 is 60000. Four bytes replace four, so the segment
  // length still fits.
  bytes.replace(frame + 5, 4, "\xEA\x60\xEA\x60");  // 60000 x 60000
  TPDFJPEGImage image;
  // Loading succeeds and even tells the claimed width; the refusal comes only when a bitmap is
  // asked for.
  ASSERT_TRUE(Load(image, bytes));
  EXPECT_EQ(image.GetWidth(), 60000);
  TBitmap bitmap;
  EXPECT_FALSE(image.AssignTo(bitmap));
}

TEST(JPEGImage, DecodeModeInvertsTheGrayPalette) {
  TBitmap ramp(64, 4, TPixelFormat::pf24bit);
  // Multiplying by 0x010101 copies one level into all three channels: column 10 has level 40, or
  // 0x282828. The ramp runs from 0 to 252.
  for (std::int32_t x = 0; x < 64; ++x)
    for (std::int32_t y = 0; y < 4; ++y) ramp.SetPixelColor(x, y, static_cast<std::uint32_t>(x * 4) * 0x010101u);
  const auto [plain, inverted] = DecodeBothModes(Encode(ramp, 90, true));
  ASSERT_EQ(plain.PixelFormat(), TPixelFormat::pf8bit);
  ASSERT_EQ(plain.Palette().size(), inverted.Palette().size());
  ASSERT_GE(plain.Palette().size(), 2u);
  EXPECT_EQ(plain.Palette().front().Red, 0);
  EXPECT_EQ(inverted.Palette().front().Red, 255);
  // Inverting the palette mirrors each channel, so a pixel of 0x282828 has to come out as
  // 0xD7D7D7.
  for (std::int32_t x = 0; x < 64; ++x) EXPECT_EQ(inverted.PixelColor(x, 1), 0xFFFFFFu - plain.PixelColor(x, 1));
}

// Answers every ink with the same colour, so whatever the file holds, that colour in the bitmap
// shows that this manager was asked.
class TConstantInks : public TPDFColorManager {
public:
  TPDFRGBValue CMYKToRGB(const TPDFCMYKValue&) const override { return {1.0, 0.5, 0.0}; }
  // Returns black whatever it is given. The test expects another colour, so the decoder has to
  // pack the result of CMYKToRGB itself and not through this call.
  std::int32_t RGBToColor(const TPDFRGBValue&) const override { return 0; }
  TPDFRGBValue LabToRGB(const TPDFLabValue&) const override { return {0, 0, 0}; }
};

TEST(JPEGImage, CMYKUsesTheGivenColourManager) {
  if (!test::HaveTools("convert")) GTEST_SKIP() << "needs ImageMagick";
  test::TTempDir folder;
  test::WriteFileBytes(folder.File("in.ppm"), test::PPMBytes(test::PatternBitmap(8, 8)));
  ASSERT_TRUE(test::Succeeds("convert " + test::ShellQuote(folder.File("in.ppm")) + " -colorspace CMYK " +
                             test::ShellQuote(folder.File("cmyk.jpg"))));
  // Declared before the picture, so it is destroyed after it and the pointer handed over stays
  // valid for the picture's whole life.
  TConstantInks constant;
  TPDFJPEGImage image;
  image.SetColorManager(nullptr);  // keeps its own
  image.SetColorManager(&constant);
  ASSERT_TRUE(Load(image, test::ReadFileBytes(folder.File("cmyk.jpg"))));
  TBitmap bitmap;
  ASSERT_TRUE(image.AssignTo(bitmap));
  // Red is in the lowest byte of the colour and blue in the highest of the three.
  EXPECT_EQ(bitmap.PixelColor(5, 5), 0x0080FFu);  // red 255, green 128 (0.5 rounded half to even), blue 0
}

}  // namespace
}  // namespace pvx
