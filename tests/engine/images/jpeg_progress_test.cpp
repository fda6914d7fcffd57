// Running progress of JPEG decoding and encoding: timed by the picture's clock, reported only when the
// percentage changed, with the rows decoded since the last report.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/images/jpeg_image.h"
#include "engine/images/jpeg_progress.h"
#include "tests/engine/images/picture_files.h"

namespace pvx {
namespace {

struct TReport {
  TJPEGProgressStage Stage;
  int Percent;
  bool RedrawNow;
  TRect Rows;
};

// A picture whose clock moves on by step milliseconds at every reading.
class TTimedPicture {
public:
  explicit TTimedPicture(std::uint32_t step) {
    Picture.ProgressClock = [this, step] {
      ++Readings;
      return fNow += step;
    };
    Picture.OnProgress = [this](TPDFJPEGImage&, TJPEGProgressStage stage, int percent, bool redrawNow,
                                const TRect& rows) { Reports.push_back({stage, percent, redrawNow, rows}); };
  }
  std::vector<TReport> Running() const {
    std::vector<TReport> running;
    for (const TReport& report : Reports)
      if (report.Stage == TJPEGProgressStage::psRunning) running.push_back(report);
    return running;
  }

  TPDFJPEGImage Picture;
  std::vector<TReport> Reports;
  // How often the clock was read: once per call of the monitor.
  int Readings = 0;

private:
  std::uint32_t fNow = 1000;
};

std::string TallJPEG() {
  TPDFJPEGImage image;
  image.AssignBitmap(test::PatternBitmap(40, 480));
  return test::StreamBytes([&](TStream& stream) { EXPECT_TRUE(image.SaveToStream(stream)); });
}

std::vector<TReport> Decoded(TTimedPicture& timed, const std::string& bytes) {
  TByteViewStream stream(bytes);
  EXPECT_TRUE(timed.Picture.LoadFromStream(stream));
  TBitmap bitmap;
  EXPECT_TRUE(timed.Picture.AssignTo(bitmap));
  return timed.Running();
}

TEST(JPEGProgress, DecodingReportsItsRowsWhileItRuns) {
  const std::string bytes = TallJPEG();
  TTimedPicture timed(TJPEGProgressMonitor::kIntervalMilliseconds);
  const std::vector<TReport> running = Decoded(timed, bytes);
  ASSERT_GE(running.size(), 3u);
  EXPECT_EQ(timed.Reports.front().Stage, TJPEGProgressStage::psStarting);
  EXPECT_EQ(timed.Reports.back().Stage, TJPEGProgressStage::psEnding);
  EXPECT_EQ(timed.Reports.back().Percent, 100);
  // The rectangles follow one another down the picture, each the rows new since the report before.
  std::int32_t top = 0;
  int percent = 0;
  for (const TReport& report : running) {
    EXPECT_GT(report.Percent, percent);
    EXPECT_LE(report.Percent, 100);
    percent = report.Percent;
    EXPECT_EQ(report.Rows.Left, 0);
    EXPECT_EQ(report.Rows.Right, 40);
    EXPECT_EQ(report.Rows.Top, top);
    EXPECT_GT(report.Rows.Bottom, report.Rows.Top);
    EXPECT_EQ(report.RedrawNow, report.Rows.Height() > 3);
    top = report.Rows.Bottom;
  }
}

TEST(JPEGProgress, ReportsComeAtMostOncePerInterval) {
  const std::string bytes = TallJPEG();
  // The clock moving a fifth of the interval per call gives about a fifth of the reports; a clock that
  // stands still gives none, nor does the first call, which only starts it.
  TTimedPicture everyCall(TJPEGProgressMonitor::kIntervalMilliseconds);
  TTimedPicture everyFifth(TJPEGProgressMonitor::kIntervalMilliseconds / 5);
  TTimedPicture standing(0);
  const std::size_t all = Decoded(everyCall, bytes).size();
  const std::size_t fifth = Decoded(everyFifth, bytes).size();
  ASSERT_EQ(everyCall.Readings, everyFifth.Readings);
  EXPECT_GE(all, 5u);
  EXPECT_LT(all, static_cast<std::size_t>(everyCall.Readings));
  EXPECT_GE(fifth, 1u);
  EXPECT_LE(fifth, static_cast<std::size_t>(everyFifth.Readings / 5));
  EXPECT_LT(fifth, all);
  EXPECT_TRUE(Decoded(standing, bytes).empty());
  EXPECT_EQ(standing.Reports.size(), 2u);
}

TEST(JPEGProgress, EncodingReportsWithoutRows) {
  TTimedPicture timed(TJPEGProgressMonitor::kIntervalMilliseconds);
  timed.Picture.AssignBitmap(test::PatternBitmap(40, 480));
  const std::string bytes = test::StreamBytes([&](TStream& stream) { EXPECT_TRUE(timed.Picture.SaveToStream(stream)); });
  const std::vector<TReport> running = timed.Running();
  ASSERT_FALSE(running.empty());
  for (const TReport& report : running) {
    EXPECT_EQ(report.Rows.Height(), 0);
    EXPECT_FALSE(report.RedrawNow);
  }
  EXPECT_EQ(timed.Reports.back().Stage, TJPEGProgressStage::psEnding);
  EXPECT_EQ(timed.Reports.back().Percent, 100);
  // What was encoded while reporting is a whole picture.
  TPDFJPEGImage check;
  TByteViewStream stream(bytes);
  ASSERT_TRUE(check.LoadFromStream(stream));
  EXPECT_EQ(check.GetHeight(), 480);
}

TEST(JPEGProgress, AHandlerThatRaisesEndsTheWorkAsFailed) {
  const std::string bytes = TallJPEG();
  TTimedPicture timed(TJPEGProgressMonitor::kIntervalMilliseconds);
  const auto record = timed.Picture.OnProgress;
  timed.Picture.OnProgress = [&](TPDFJPEGImage& sender, TJPEGProgressStage stage, int percent, bool redrawNow,
                                 const TRect& rows) {
    record(sender, stage, percent, redrawNow, rows);
    if (stage == TJPEGProgressStage::psRunning) throw std::runtime_error("stop");
  };
  TByteViewStream stream(bytes);
  ASSERT_TRUE(timed.Picture.LoadFromStream(stream));
  TBitmap bitmap;
  EXPECT_FALSE(timed.Picture.AssignTo(bitmap));
  ASSERT_EQ(timed.Reports.size(), 3u);
  EXPECT_EQ(timed.Reports.back().Stage, TJPEGProgressStage::psEnding);
  EXPECT_EQ(timed.Reports.back().Percent, 0);
}

TEST(JPEGProgress, ThePixelFormatFollowsTheScreenDepth) {
  const struct {
    int Depth;
    TJPEGPixelFormat Format;
  } cases[] = {{0, TJPEGPixelFormat::jf24Bit},  {1, TJPEGPixelFormat::jf8Bit},   {4, TJPEGPixelFormat::jf8Bit},
               {8, TJPEGPixelFormat::jf8Bit},   {15, TJPEGPixelFormat::jf24Bit}, {16, TJPEGPixelFormat::jf24Bit},
               {24, TJPEGPixelFormat::jf24Bit}, {32, TJPEGPixelFormat::jf24Bit}};
  for (const auto& item : cases) EXPECT_EQ(PixelFormatForScreenDepth(item.Depth), item.Format) << item.Depth;
  // Every other default stays the unit's.
  const TJPEGOptions& defaults = JPEGDefaults();
  EXPECT_EQ(defaults.Quality, 90);
  EXPECT_FALSE(defaults.Grayscale);
  EXPECT_TRUE(defaults.Smoothing);
  EXPECT_EQ(defaults.Scale, TJPEGScale::jsFullSize);
  EXPECT_EQ(defaults.Performance, TJPEGPerformance::jpBestQuality);
  EXPECT_EQ(TPDFJPEGImage().Options.PixelFormat, defaults.PixelFormat);
}

}  // namespace
}  // namespace pvx
