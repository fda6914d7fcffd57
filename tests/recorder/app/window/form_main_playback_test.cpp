// Playback as the sound card hears it: sound follows the play, seek and resume commands at once, and a
// pause silences it.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSlider>
#include <chrono>

#include "tests/platform/audio/monitor_capture.h"
#include "tests/recorder/app/window/recorder_window_support.h"

namespace pvx::recorder {
namespace {

using FormMainPlaybackTest = test::RecorderWindowTest;
using pvx::test::TMonitorCapture;
using TClock = TMonitorCapture::TClock;

double SecondsBetween(TClock::time_point from, TClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Presses the slider, drags it to value and lets it go, as the user does.
void DragSlider(QSlider& slider, int value) {
  const QPointF at(slider.width() / 2.0, slider.height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, slider.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&slider, &press);
  slider.setValue(value);
  QMouseEvent release(QEvent::MouseButtonRelease, at, slider.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&slider, &release);
}

// The sound card played to while it lives: one of its own that nothing else keeps busy, as an idle sink
// answers its clients' requests only when it next wakes, which takes long.
class TIdleCard {
public:
  explicit TIdleCard(const pvx::test::TPulseTestDaemon& daemon)
      : fDaemon(daemon),
        fModule(daemon.LoadModule("module-null-sink sink_name=idlecard rate=44100 format=s16le channels=2")) {
    fReady = !fModule.empty() && fDaemon.Control("set-default-sink idlecard").has_value();
  }
  ~TIdleCard() {
    fDaemon.Control(std::string("set-default-sink ") + pvx::test::TPulseTestDaemon::kSink);
    if (!fModule.empty()) fDaemon.UnloadModule(fModule);
  }
  TIdleCard(const TIdleCard&) = delete;
  TIdleCard& operator=(const TIdleCard&) = delete;
  bool Ready() const { return fReady; }

private:
  const pvx::test::TPulseTestDaemon& fDaemon;
  std::string fModule;
  bool fReady = false;
};

// A command is heard within this time; a new sound-server stream for each one took the better part of a
// second, or more.
constexpr double kPrompt = 0.3;

TEST_F(FormMainPlaybackTest, SoundStartsSeeksAndResumesAtOnce) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  const std::string wav = test::MakeToneFile(Home() + "/tone.wav", 10.0, 440);
  const std::string mp3 = Home() + "/tone.mp3";
  const auto converted = pvx::test::RunCommand("ffmpeg -v error -i " + pvx::test::ShellQuote(wav) +
                                               " -codec:a libmp3lame -b:a 128k " + pvx::test::ShellQuote(mp3) + " 2>&1");
  ASSERT_EQ(converted.Status, 0) << converted.Output;
  FilesToOpen = {QString::fromStdString(wav), QString::fromStdString(mp3)};
  Trigger("ActionListAddFiles");
  ASSERT_EQ(List().topLevelItemCount(), 2);
  const TIdleCard card(*fDaemon);
  ASSERT_TRUE(card.Ready());
  TMonitorCapture monitor("idlecard.monitor");
  ASSERT_TRUE(monitor.Started());
  QSlider& slider = Child<QSlider>("SliderPlay");

  for (int row : {0, 1}) {
    SCOPED_TRACE(row == 0 ? "WAV" : "MP3");
    SelectRow(row);
    test::PumpFor(0.3);
    const auto played = TClock::now();
    Trigger("ActionPlay");
    ASSERT_TRUE(Form->Playing());
    ASSERT_TRUE(test::PumpUntil([&] { return monitor.SoundAfter(played).has_value(); }, 10));
    EXPECT_LT(SecondsBetween(played, *monitor.SoundAfter(played)), kPrompt) << "from play to sound";

    test::PumpFor(0.5);
    const auto sought = TClock::now();
    DragSlider(slider, 60);
    test::PumpFor(1.0);
    EXPECT_LT(monitor.LongestQuiet(sought, TClock::now()), kPrompt) << "the silence of a seek";
    const QString time = Text("LabelTime");
    EXPECT_TRUE(time == "0:00:06" || time == "0:00:07") << time.toStdString() << ": the run goes on from 60 %";

    Trigger("ActionPlayPause");
    ASSERT_TRUE(Form->PlayPaused());
    const auto paused = TClock::now();
    test::PumpFor(0.6);
    EXPECT_FALSE(monitor.SoundAfter(paused + std::chrono::milliseconds(300)).has_value()) << "sound after a pause";
    const auto resumed = TClock::now();
    Trigger("ActionPlay");
    ASSERT_TRUE(Form->Playing());
    ASSERT_TRUE(test::PumpUntil([&] { return monitor.SoundAfter(resumed).has_value(); }, 10));
    EXPECT_LT(SecondsBetween(resumed, *monitor.SoundAfter(resumed)), kPrompt) << "from resume to sound";
    Trigger("ActionPlayStop");
  }
  EXPECT_TRUE(Messages.empty());
}

}  // namespace
}  // namespace pvx::recorder
