// The window at rest and its level display: timers run only while something moves, is recorded or played,
// a steady sound shows a steady level, and an overdriven input is warned of in red.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "recorder/app/global_vars.h"
#include "tests/platform/audio/audio_test_signals.h"
#include "tests/recorder/app/window/recorder_window_support.h"

namespace pvx::recorder {
namespace {

using FormMainLevelsTest = test::RecorderWindowTest;

class TRunningTimers {
public:
  explicit TRunningTimers(QWidget& form) : fForm(form) {}
  // The names of the window's timers that run now.
  std::vector<std::string> operator()() const {
    std::vector<std::string> names;
    for (const QTimer* timer : fForm.findChildren<QTimer*>())
      if (timer->isActive() && !timer->objectName().isEmpty()) names.push_back(timer->objectName().toStdString());
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  QWidget& fForm;
};

using Names = std::vector<std::string>;

TEST_F(FormMainLevelsTest, AtRestNoTimerRunsAndEachRunsOnlyForItsWork) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  const TRunningTimers running(*Form);
  test::PumpFor(0.5);
  EXPECT_EQ(running(), Names{}) << "the window at rest, the sound card silent";

  // A recording of a tone; once the tone has ended and the gauges have fallen, all is at rest again.
  GlobalVars.OP_OutputFormat = 3;
  Form->ApplySettings();
  Tone = fDaemon->Play(pvx::test::StereoTone(1.0, 1000, 12000));
  ASSERT_TRUE(WaitForSound());
  Trigger("ActionRecord");
  ASSERT_TRUE(Form->Recording());
  const Names recording = running();
  for (const char* name : {"FlashStausTimer", "ServerPump", "TimerTimeDisplay"})
    EXPECT_NE(std::find(recording.begin(), recording.end(), name), recording.end()) << name;
  test::PumpFor(0.5);
  Trigger("ActionRecordStop");
  ASSERT_TRUE(test::PumpUntil([this] { return Form->RecordingsWritten() && List().topLevelItemCount() == 1; }));
  Tone->End();
  ASSERT_TRUE(test::PumpUntil([this] { return Child<QProgressBar>("spSkinGaugeLeft").value() == 0; }));
  EXPECT_TRUE(test::PumpUntil([&] { return running().empty(); })) << "after a recording";

  SelectRow(0);
  Trigger("ActionPlay");
  ASSERT_TRUE(Form->Playing());
  EXPECT_EQ(running(), Names{"ServerPump"});
  ASSERT_TRUE(test::PumpUntil([this] { return !Form->Playing(); }));
  // The gauges, which heard the playback, fall to rest.
  ASSERT_TRUE(test::PumpUntil([this] { return Child<QProgressBar>("spSkinGaugeLeft").value() == 0; }));
  EXPECT_TRUE(test::PumpUntil([&] { return running().empty(); })) << "after playback";

  GlobalVars.OP_EnableSchRecording = true;
  Form->ApplySettings();
  EXPECT_EQ(running(), Names{"TimerWaitForRecording"});
  GlobalVars.OP_EnableSchRecording = false;
  Form->ApplySettings();
  EXPECT_TRUE(test::PumpUntil([&] { return running().empty(); })) << "the schedule turned off";
  EXPECT_TRUE(Messages.empty());
}

// Capture blocks come about eight times a second; between them the gauge must not fall away from a sound
// that goes on, yet it still falls once the sound ends.
TEST_F(FormMainLevelsTest, ASteadyToneShowsASteadyLevel) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  QProgressBar& gauge = Child<QProgressBar>("spSkinGaugeLeft");
  test::PumpFor(0.5);
  int lowest = gauge.maximum(), highest = 0;
  test::PumpUntil(
      [&] {
        lowest = std::min(lowest, gauge.value());
        highest = std::max(highest, gauge.value());
        return false;
      },
      1.5);
  // The level of each block varies a little with the conversion to 48000 Hz, never by half.
  EXPECT_NEAR(highest, 12000, 2000);
  EXPECT_GE(lowest, highest * 80 / 100) << "the gauge fell between blocks of a steady tone";
  Tone->End();
  EXPECT_TRUE(test::PumpUntil([&] { return gauge.value() == 0; }));
  EXPECT_TRUE(test::PumpUntil([&] { return !Child<QTimer>("TimerDeLevel").isActive(); }));
}

// The gauges wake the window for the meter's blocks, about eight a second, not for a fall timer that ticks
// a display frame at a time while a sound goes on.
TEST_F(FormMainLevelsTest, ASteadySoundDoesNotKeepTheFallTimerTicking) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  QTimer& timer = Child<QTimer>("TimerDeLevel");
  int ticks = 0;
  const QMetaObject::Connection counter = QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  test::PumpFor(0.5);
  ticks = 0;
  test::PumpFor(2.0);
  QObject::disconnect(counter);
  EXPECT_LT(ticks, 2 * 15) << "fall timer ticks in two seconds of a steady tone";
  EXPECT_GT(Child<QProgressBar>("spSkinGaugeLeft").value(), 8000) << "the gauge shows the tone";
}

// Counts the paints of the widgets it watches.
class TPaintCounter : public QObject {
public:
  explicit TPaintCounter(std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets) widget->installEventFilter(this);
  }
  int Paints = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

// Counts, for each paint of the window, the paints of the gauges that follow it in the same frame: a frame
// paints the window first, then the children whose bars moved.
class TFrameCounter : public QObject {
public:
  TFrameCounter(QWidget& window, std::initializer_list<QWidget*> gauges) : fWindow(window) {
    window.installEventFilter(this);
    for (QWidget* gauge : gauges) gauge->installEventFilter(this);
  }
  // Frames of the window that painted one gauge, and those that painted both.
  int Single() const { return int(std::count(fGaugesOfFrame.begin(), fGaugesOfFrame.end(), 1)); }
  int Both() const { return int(std::count(fGaugesOfFrame.begin(), fGaugesOfFrame.end(), 2)); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    if (watched == &fWindow)
      fGaugesOfFrame.push_back(0);
    else if (!fGaugesOfFrame.empty())
      ++fGaugesOfFrame.back();
    return false;
  }

private:
  QWidget& fWindow;
  std::vector<int> fGaugesOfFrame;
};

// The gauges are painted when their bars change by a pixel, both in one paint of the window (each in a paint
// of its own, the window painted the background behind each gauge over again): a steady tone, whose blocks
// differ by less than a pixel, and silence leave them alone, and they still show the level. The two channels
// are alike, so their bars move together in most frames; now and then one alone crosses a pixel, as a busy
// machine's late blocks make more likely, and that frame paints it alone.
TEST_F(FormMainLevelsTest, GaugesArePaintedTogetherAndOnlyWhenTheirBarsMove) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  // A tone that swells and fades twice a second.
  std::vector<std::int16_t> swelling = pvx::test::StereoTone(30.0, 1000, 16000);
  for (std::size_t k = 0; k < swelling.size(); ++k)
    swelling[k] = std::int16_t(swelling[k] * (0.55 + 0.45 * std::cos(2 * std::numbers::pi * 2 * double(k / 2) / 44100)));
  Tone = fDaemon->Play(swelling);
  ASSERT_TRUE(WaitForSound());
  QProgressBar& left = Child<QProgressBar>("spSkinGaugeLeft");
  QProgressBar& right = Child<QProgressBar>("spSkinGaugeRight");
  TPaintCounter gauges{&left, &right};
  TFrameCounter frames(*Form, {&left, &right});
  test::PumpFor(2.0);
  EXPECT_GT(gauges.Paints, 4) << "the gauges did not follow the sound";
  EXPECT_GT(frames.Both(), 2 * frames.Single()) << "the window was painted for each gauge on its own";

  Tone = fDaemon->PlayOnRepeat(pvx::test::StereoTone(1.0, 1000, 12000));
  test::PumpFor(1.0);
  gauges.Paints = 0;
  test::PumpFor(2.0);
  EXPECT_LT(gauges.Paints, 8) << "paints of the two gauges in two seconds of a steady tone (16 blocks)";
  EXPECT_GT(left.value(), 8000);
  EXPECT_GT(right.value(), 4000);
  const QImage bar = left.grab().toImage();
  const QColor middle = bar.pixelColor(bar.width() / 2, bar.height() - 4);
  EXPECT_GT(middle.green(), 150) << "the lit bar's foot is green";

  Tone->End();
  ASSERT_TRUE(test::PumpUntil([&] { return left.value() == 0 && right.value() == 0; }));
  test::PumpFor(0.3);
  gauges.Paints = 0;
  test::PumpFor(1.0);
  EXPECT_EQ(gauges.Paints, 0) << "paints of the gauges in a second of silence";
  const QImage rest = left.grab().toImage();
  EXPECT_LT(rest.pixelColor(rest.width() / 2, rest.height() - 4).green(), 60) << "a bar at rest is dark";
}

// The share of the label's drawn text pixels that are red rather than green.
double RedShareOfText(QWidget& label) {
  const QImage image = label.grab().toImage();
  int red = 0, text = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::max(c.red(), c.green()) < 120) continue;  // the dark display behind the text
      ++text;
      if (c.red() > c.green() + 60) ++red;
    }
  return text > 0 ? double(red) / text : 0;
}

TEST_F(FormMainLevelsTest, AnOverdrivenInputIsWarnedOfInRed) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  QLabel& warning = Child<QLabel>("LabelHigh");
  EXPECT_FALSE(warning.isVisible());
  Tone = fDaemon->Play(pvx::test::StereoTone(10.0, 1000, 32767));
  ASSERT_TRUE(test::PumpUntil([&] { return warning.isVisible(); }));
  EXPECT_EQ(warning.text(), "Volume is too high!");
  EXPECT_GT(RedShareOfText(warning), 0.8);
  Tone->End();
  EXPECT_TRUE(test::PumpUntil([&] { return !warning.isVisible(); }));
}

}  // namespace
}  // namespace pvx::recorder
