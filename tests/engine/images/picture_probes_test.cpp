// The encode and decode commands of pdfprobe, which the picture acceptance checks drive.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/images/picture_files.h"

namespace pvx {
namespace {

int Probe(const std::string& arguments) {
  return test::RunCommand(std::string(PVX_PDFPROBE) + " " + arguments + " >/dev/null 2>&1").Status;
}

TEST(PictureProbes, EncodeWritesEveryKindThatToolsRead) {
  PVX_REQUIRE_TOOLS("pngcheck identify tiffinfo giftext djpeg opj_decompress convert");
  test::TTempDir folder;
  const TBitmap source = test::PatternBitmap(64, 40);
  const std::string ppm = folder.File("in.ppm");
  test::WriteFileBytes(ppm, test::PPMBytes(source));
  const std::string bmp = folder.File("in.bmp");
  test::WriteFileBytes(bmp, source.SaveToBytes());
  struct TCase {
    const char* Output;
    std::string Check;  // a command on the output that must succeed
  };
  for (const std::string& input : {ppm, bmp}) {
    for (const TCase& c : {TCase{"out.png", "pngcheck -q"}, TCase{"out.tif", "tiffinfo"}, TCase{"out.g4.tif", "tiffinfo"},
                           TCase{"out.gif", "giftext"}, TCase{"out.jpg", "djpeg -outfile /dev/null"},
                           TCase{"out.jp2", "opj_decompress -o " + test::ShellQuote(folder.File("check.ppm")) + " -i"}}) {
      SCOPED_TRACE(input + " -> " + c.Output);
      const std::string output = folder.File(c.Output);
      ASSERT_EQ(Probe("encode " + test::ShellQuote(input) + " " + test::ShellQuote(output) + " --dpi 150 --quality 60"), 0);
      EXPECT_TRUE(test::Succeeds(c.Check + " " + test::ShellQuote(output) + " >/dev/null"));
    }
  }
  EXPECT_EQ(test::RunCommand("identify -units PixelsPerInch -format %x " + test::ShellQuote(folder.File("out.png"))).Output.substr(0, 3), "150");
  EXPECT_EQ(test::RunCommand("identify -format %Q " + test::ShellQuote(folder.File("out.jpg"))).Output, "60");
  EXPECT_NE(test::RunCommand("tiffinfo " + test::ShellQuote(folder.File("out.g4.tif"))).Output.find("CCITT Group 4"),
            std::string::npos);
  // The PNG and TIFF keep every pixel.
  for (const char* lossless : {"out.png", "out.tif"})
    EXPECT_EQ(test::DifferingPixels(test::PNMFrom("convert " + test::ShellQuote(folder.File(lossless)) + " ppm:-"), source), 0);
}

TEST(PictureProbes, DecodeWritesTheBitmapOfJPEGAndJPEG2000Files) {
  PVX_REQUIRE_TOOLS("cjpeg djpeg opj_compress opj_decompress");
  test::TTempDir folder;
  const std::string ppm = folder.File("in.ppm");
  test::WriteFileBytes(ppm, test::PPMBytes(test::PatternBitmap(64, 40)));
  struct TCase {
    const char* File;
    const char* Make;
    const char* Reference;
  };
  for (const TCase& c : {TCase{"in.jpg", "cjpeg -outfile $OUT $IN", "djpeg $IN"},
                         TCase{"in.jp2", "opj_compress -i $IN -o $OUT", "opj_decompress -i $IN -o $OUT"},
                         TCase{"in.j2k", "opj_compress -i $IN -o $OUT -r 10", "opj_decompress -i $IN -o $OUT"}}) {
    SCOPED_TRACE(c.File);
    const std::string file = folder.File(c.File);
    test::MakeWith(c.Make, ppm, file);
    ASSERT_EQ(Probe("decode " + test::ShellQuote(file) + " " + test::ShellQuote(folder.File("out.bmp"))), 0);
    const std::string reference =
        std::string(c.Reference).starts_with("djpeg")
            ? test::RunCommand("djpeg " + test::ShellQuote(file)).Output
            : test::MakeWith(c.Reference, file, folder.File("reference.ppm"));
    EXPECT_EQ(test::DifferingPixels(test::ReadPNM(reference), test::ReadBMPFile(folder.File("out.bmp"))), 0);
  }
}

TEST(PictureProbes, ReportBadArguments) {
  test::TTempDir folder;
  const std::string ppm = folder.File("in.ppm");
  test::WriteFileBytes(ppm, test::PPMBytes(test::PatternBitmap(4, 4)));
  test::WriteFileBytes(folder.File("bad.jpg"), "not a picture");
  EXPECT_EQ(Probe("encode " + test::ShellQuote(ppm) + " " + test::ShellQuote(folder.File("out.xyz"))), 2);
  EXPECT_EQ(Probe("encode " + test::ShellQuote(ppm) + " " + test::ShellQuote(folder.File("out.jpg")) + " --quality 0"), 2);
  EXPECT_EQ(Probe("encode " + test::ShellQuote(folder.File("bad.jpg")) + " " + test::ShellQuote(folder.File("out.png"))), 1);
  EXPECT_EQ(Probe("decode " + test::ShellQuote(folder.File("bad.jpg")) + " " + test::ShellQuote(folder.File("out.bmp"))), 1);
  EXPECT_EQ(Probe("decode " + test::ShellQuote(ppm) + " " + test::ShellQuote(folder.File("out.bmp"))), 1);
  EXPECT_EQ(Probe("decode " + test::ShellQuote(ppm)), 2);
}

}  // namespace
}  // namespace pvx
