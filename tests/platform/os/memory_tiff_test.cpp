// TIFF files in memory through libtiff bound on first use: what is written reads back through the bound entry
// points, and libtiff's complaints are kept by the file instead of printed.
#include "platform/os/memory_tiff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pvx {
namespace {

TEST(MemoryTiffTest, DirectoriesWrittenReadBack) {
  const TTiffLibrary& tiff = TiffLibrary();
  // The widths differ so that the second directory cannot be mistaken for the first when it is
  // read back.
  const std::uint32_t widths[] = {3, 5};
  std::string data;
  {
    // The writer is destroyed at the end of this block, before the same string is opened for
    // reading.
    const TMemoryTiff file(data, "w");
    TIFF* t = file.Handle();
    ASSERT_NE(t, nullptr) << file.Message();
    for (const std::uint32_t width : widths) {
      ASSERT_TRUE(tiff.SetField(t, TIFFTAG_IMAGEWIDTH, width) && tiff.SetField(t, TIFFTAG_IMAGELENGTH, 2) &&
                  tiff.SetField(t, TIFFTAG_BITSPERSAMPLE, 8) && tiff.SetField(t, TIFFTAG_SAMPLESPERPIXEL, 1) &&
                  tiff.SetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) &&
                  tiff.SetField(t, TIFFTAG_ROWSPERSTRIP, 2));
      for (std::uint32_t y = 0; y < 2; ++y) {
        // The sample value carries width and row: for width 5 the rows hold 50 and 51, which are
        // the 0x32 and 0x33 expected below.
        std::string row(width, static_cast<char>(width * 10 + y));
        ASSERT_GE(tiff.WriteScanline(t, row.data(), y, 0), 0);
      }
      // This closes the current directory and starts an empty one, which is why the fields are set
      // again for each width.
      ASSERT_TRUE(tiff.WriteDirectory(t));
    }
  }
  const TMemoryTiff file(data, "r");
  TIFF* t = file.Handle();
  ASSERT_NE(t, nullptr) << file.Message();
  EXPECT_EQ(tiff.NumberOfDirectories(t), 2u);
  // Directories count from 0, so this is the one of width 5.
  ASSERT_TRUE(tiff.SetDirectory(t, 1));
  std::uint32_t width = 0;
  std::uint16_t orientation = 0;
  EXPECT_TRUE(tiff.GetField(t, TIFFTAG_IMAGEWIDTH, &width));
  EXPECT_EQ(width, 5u);
  // The orientation was not written; this call supplies the TIFF default, where a plain GetField
  // would report the tag as absent.
  EXPECT_TRUE(tiff.GetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation));
  EXPECT_EQ(orientation, ORIENTATION_TOPLEFT);
  // Both rows share one strip and no compression was set, so the raw strip is the samples
  // themselves: 5 bytes times 2 rows.
  ASSERT_EQ(tiff.RawStripSize(t, 0), 10);
  std::string strip(10, '\0');
  ASSERT_EQ(tiff.ReadRawStrip(t, 0, strip.data(), 10), 10);
  EXPECT_EQ(strip, std::string(5, '\x32') + std::string(5, '\x33'));
  EXPECT_EQ(file.Message(), "");
}

TEST(MemoryTiffTest, ComplaintsAreKeptNotPrinted) {
  // The header is little-endian and puts the first directory at offset 8, where the entry count
  // reads as 65535 with only 8 bytes behind it. The explicit length 8 keeps the zero bytes that
  // would otherwise end the string.
  std::string damaged = std::string("II*\0\x08\0\0\0", 8) + std::string(10, '\xFF');
  std::string empty;
  // Capturing starts before the files are opened, because opening them is what makes libtiff
  // complain.
  testing::internal::CaptureStderr();
  const TMemoryTiff broken(damaged, "r");
  const TMemoryTiff nothing(empty, "r");
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(broken.Handle(), nullptr);
  EXPECT_NE(broken.Message(), "");
  EXPECT_EQ(nothing.Handle(), nullptr);
  EXPECT_NE(nothing.Message(), "");
  EXPECT_EQ(printed, "");
}

}  // namespace
}  // namespace pvx
