// Pictures that carry an ICC profile are brought to sRGB when decoded with colour management, as ImageMagick
// converts them; without the colour library their pixels stay as stored, and CMYK ones still become RGB.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gdiplus/image_codecs.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

constexpr const char* kProfiles = "/usr/share/color/icc/ghostscript/";
// ImageMagick links the colour library itself: it runs with the machine's libraries also where this program
// runs without that library.
constexpr const char* kConvert = "env -u LD_LIBRARY_PATH convert ";

struct TProfileCase {
  const char* Name;
  const char* Make;  // ImageMagick's options that make the 4 x 4 picture and assign its profile
  int Tolerance;
};

// A wide-gamut RGB PNG (exact samples) and a CMYK JPEG, each with its profile embedded.
const TProfileCase kCases[] = {
    {"romm.png", "xc:'rgb(128,64,32)' -profile rommrgb.icc", 1},
    {"cmyk.jpg", "xc:'cmyk(51,102,153,25)' -profile default_cmyk.icc -quality 100", 3},
};

class ColourProfileTest : public ::testing::TestWithParam<TProfileCase> {
protected:
  void SetUp() override {
    if (test::RunCommand("command -v convert >/dev/null 2>&1").Status != 0) GTEST_SKIP() << "ImageMagick is needed";
    if (!std::filesystem::exists(std::string(kProfiles) + "srgb.icc")) GTEST_SKIP() << "Ghostscript's profiles are needed";
    const TProfileCase& c = GetParam();
    fPath = fFolder.File(c.Name);
    ASSERT_EQ(test::RunCommand(std::string("cd ") + kProfiles + " && " + kConvert + "-size 4x4 " + c.Make + " " +
                               test::ShellQuote(fPath))
                  .Status,
              0);
  }

  // ImageMagick's red, green and blue of the picture's first pixel after the given options.
  std::uint32_t Reference(const std::string& options) const {
    const std::string rgb = test::RunCommand(kConvert + test::ShellQuote(fPath) + " " + options +
                                             " -depth 8 rgb:- 2>/dev/null").Output;
    EXPECT_EQ(rgb.size(), 4u * 4 * 3);
    if (rgb.size() < 3) return 0;
    return static_cast<std::uint32_t>(static_cast<unsigned char>(rgb[0])) << 16 |
           static_cast<unsigned char>(rgb[1]) << 8 | static_cast<unsigned char>(rgb[2]);
  }

  // Our first pixel's red, green and blue, decoded with or without colour management.
  std::uint32_t Decoded(bool colorManaged) const {
    TBitmapImage bitmap;
    EXPECT_EQ(DecodeImage(test::ReadFileBytes(fPath), 0, colorManaged, bitmap), Ok);
    EXPECT_EQ(bitmap.Width, 4);
    return bitmap.Pixels.empty() ? 0 : bitmap.Pixels[0] & 0xFFFFFFu;
  }

  static void ExpectNear(std::uint32_t ours, std::uint32_t theirs, int tolerance) {
    for (int shift = 16; shift >= 0; shift -= 8)
      EXPECT_NEAR(static_cast<int>((ours >> shift) & 0xFF), static_cast<int>((theirs >> shift) & 0xFF), tolerance)
          << std::hex << ours << " against " << theirs;
  }

  test::TTempDir fFolder;
  std::string fPath;
};

TEST_P(ColourProfileTest, ColourManagementConvertsToSRGB) {
  const std::uint32_t converted = Reference(std::string("-profile ") + kProfiles + "srgb.icc");
  ExpectNear(Decoded(true), converted, GetParam().Tolerance);
  // The profile moves these colours well away from their stored values.
  const std::uint32_t stored = Reference("+profile '*' -colorspace sRGB");
  EXPECT_GT(std::abs(static_cast<int>(converted >> 16) - static_cast<int>(stored >> 16)) +
                std::abs(static_cast<int>(converted & 0xFF) - static_cast<int>(stored & 0xFF)),
            8);
  ExpectNear(Decoded(false), stored, GetParam().Tolerance);
}

// Little CMS is loaded when the first profile is met; where it cannot be, the picture still decodes, with
// its samples taken as they are (CMYK through plain ink amounts).
TEST_P(ColourProfileTest, WithoutTheColourLibraryPicturesDecodeUnconverted) {
  if (!test::InChildWithoutLibrary("liblcms2.so.2")) return;
  ExpectNear(Decoded(true), Reference("+profile '*' -colorspace sRGB"), GetParam().Tolerance);
}

INSTANTIATE_TEST_SUITE_P(Pictures, ColourProfileTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TProfileCase>& info) {
                           return std::string(info.param.Name).substr(0, std::string(info.param.Name).find('.'));
                         });

}  // namespace
}  // namespace pvx
