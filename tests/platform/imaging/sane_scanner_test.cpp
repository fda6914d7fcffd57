// Acquisition through SANE's test backend, configured by the tests alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/imaging/sane_scanner.h"
#include "tests/support/child_answer.h"
#include "tests/support/sane_test_backend.h"

namespace pvx {
namespace {

// SANE starts once per process and its test backend reads its configuration then, so each configuration
// scans in a child of its own, which answers a line of text.
TEST(SaneScannerTest, ListsTheTestDevicesAndScansFromOne) {
  const std::string answer = test::AnswerFromChild([] {
    test::TSaneTestBackend backend;
    std::string names;
    for (const TIEAcquireSource& source : ListAcquireSources()) names += source.Name + "/" + source.Type + " ";
    // Listing and then scanning is what the Scan command does.
    TIEMultiImage images;
    AcquireFromSource("test:1", images);
    return names + std::to_string(images.ImageCount());
  });
  EXPECT_EQ(answer, "test:0/virtual device test:1/virtual device 1");
}

TEST(SaneScannerTest, ScansPagesInEachMode) {
  struct TCase {
    std::vector<std::string> Settings;
    TIEPixelFormat Format;
    std::int32_t Pages;
    std::uint8_t FirstByte;
  };
  // 80 x 100 mm at 50 dpi.
  const TCase cases[] = {
      {{"mode Gray", "depth 8", "test-picture \"Solid black\""}, TIEPixelFormat::ie24RGB, 1, 0},
      {{"mode Gray", "depth 16", "test-picture \"Solid white\""}, TIEPixelFormat::ie24RGB, 1, 255},
      {{"mode Color", "depth 8", "test-picture \"Solid white\""}, TIEPixelFormat::ie24RGB, 1, 255},
      {{"mode Color", "three-pass true", "test-picture \"Solid white\""}, TIEPixelFormat::ie24RGB, 1, 255},
      {{"mode Gray", "depth 1", "test-picture \"Solid white\""}, TIEPixelFormat::ie1g, 1, 0xFF},
      {{"mode Gray", "depth 1", "test-picture \"Solid black\""}, TIEPixelFormat::ie1g, 1, 0},
      {{"mode Gray", "hand-scanner true"}, TIEPixelFormat::ie24RGB, 1, 0},
  };
  for (const TCase& c : cases) {
    const std::string answer = test::AnswerFromChild([&c] {
      test::TSaneTestBackend backend(c.Settings);
      TIEMultiImage images;
      AcquireFromSource("test:0", images);
      const TIEBitmap& page = images.Bitmap(0);
      return std::to_string(images.ImageCount()) + " " + std::to_string(int(page.PixelFormat())) + " " +
             std::to_string(page.Width() > 100 && page.Height() > 100) + " " +
             std::to_string(page.Scanline(page.Height() / 2)[0]);
    });
    EXPECT_EQ(answer, std::to_string(c.Pages) + " " + std::to_string(int(c.Format)) + " 1 " +
                          std::to_string(c.FirstByte))
        << c.Settings.back();
  }
}

TEST(SaneScannerTest, FailuresAddNothing) {
  const std::string answer = test::AnswerFromChild([] {
    test::TSaneTestBackend backend({"read-status-code \"SANE_STATUS_JAMMED\""});
    TIEMultiImage images;
    std::string result;
    for (const char* source : {"test:0", "nosuch:device"}) {
      try {
        AcquireFromSource(source, images);
        result += "scanned ";
      } catch (const EIEAcquireError&) {
        result += "refused ";
      }
    }
    return result + std::to_string(images.ImageCount());
  });
  EXPECT_EQ(answer, "refused refused 0");
}

}  // namespace
}  // namespace pvx
