// Playback as the sound card hears it: sound follows the play, seek and resume commands on the one stream
// the run keeps, and a pause silences it.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSlider>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/audio/monitor_capture.h"
#include "tests/recorder/app/window/recorder_window_support.h"

namespace pvx::recorder {
namespace {

using FormMainPlaybackTest = test::RecorderWindowTest;
using pvx::test::TMonitorCapture;
using TClock = TMonitorCapture::TClock;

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
  explicit TIdleCard(pvx::test::TPulseTestDaemon& daemon)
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
  pvx::test::TPulseTestDaemon& fDaemon;
  std::string fModule;
  bool fReady = false;
};

// The sound-server streams that play on the idle card, by number.
std::vector<std::string> StreamsOnIdleCard() {
  std::string card;
  std::istringstream sinks(pvx::test::RunCommand("pactl list short sinks 2>&1").Output);
  for (std::string line; std::getline(sinks, line);)
    if (line.find("\tidlecard\t") != std::string::npos) card = line.substr(0, line.find('\t'));
  std::vector<std::string> streams;
  std::istringstream inputs(pvx::test::RunCommand("pactl list short sink-inputs 2>&1").Output);
  for (std::string line; std::getline(inputs, line);) {
    std::istringstream fields(line);
    std::string id, sink;
    if (fields >> id >> sink && !card.empty() && sink == card) streams.push_back(id);
  }
  return streams;
}

// Seek, pause and resume keep the run's stream, silenced and emptied as needed: a new stream for each
// command took the better part of a second, or more, before the card sounded again. How soon it sounds is
// for the benchmarks; this checks that the sound follows each command on the one stream.
TEST_F(FormMainPlaybackTest, PlaySeekPauseAndResumeOnOneSoundStream) {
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
    ASSERT_TRUE(test::PumpUntil([&] { return monitor.SoundAfter(played).has_value(); }, 10)) << "no sound after play";
    const std::vector<std::string> streams = StreamsOnIdleCard();
    ASSERT_FALSE(streams.empty());

    const auto sought = TClock::now();
    DragSlider(slider, 60);
    EXPECT_TRUE(test::PumpUntil(
        [&] { return monitor.SoundAfter(sought).has_value() && Text("LabelTime") >= "0:00:06"; }, 10));
    const QString time = Text("LabelTime");
    EXPECT_TRUE(time >= "0:00:06" && time <= "0:00:09") << time.toStdString() << ": the run goes on from 60 %";
    EXPECT_EQ(StreamsOnIdleCard(), streams) << "the seek made a new stream";

    Trigger("ActionPlayPause");
    ASSERT_TRUE(Form->PlayPaused());
    const auto paused = TClock::now();
    EXPECT_TRUE(test::PumpUntil([&] { return monitor.LongestQuiet(paused, TClock::now()) >= 0.5; }, 10))
        << "sound after a pause";
    EXPECT_EQ(StreamsOnIdleCard(), streams) << "the pause let the stream go";
    const auto resumed = TClock::now();
    Trigger("ActionPlay");
    ASSERT_TRUE(Form->Playing());
    EXPECT_TRUE(test::PumpUntil([&] { return monitor.SoundAfter(resumed).has_value(); }, 10)) << "no sound after resume";
    EXPECT_EQ(StreamsOnIdleCard(), streams) << "the resume made a new stream";
    Trigger("ActionPlayStop");
  }
  EXPECT_TRUE(Messages.empty());
}

// A seek while paused: the resume plays from the place sought, and the slider stays there.
TEST_F(FormMainPlaybackTest, ASeekWhilePausedIsWhereTheResumePlays) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  FilesToOpen = {QString::fromStdString(test::MakeToneFile(Home() + "/tone.wav", 10.0, 440))};
  Trigger("ActionListAddFiles");
  ASSERT_EQ(List().topLevelItemCount(), 1);
  const TIdleCard card(*fDaemon);
  ASSERT_TRUE(card.Ready());
  QSlider& slider = Child<QSlider>("SliderPlay");
  SelectRow(0);
  Trigger("ActionPlay");
  ASSERT_TRUE(Form->Playing());
  ASSERT_TRUE(test::PumpUntil([&] { return Text("LabelTime") >= "0:00:01"; }, 10));
  Trigger("ActionPlayPause");
  ASSERT_TRUE(Form->PlayPaused());

  DragSlider(slider, 70);
  EXPECT_EQ(slider.value(), 70);
  EXPECT_EQ(Text("LabelTime"), "0:00:07");
  Trigger("ActionPlay");
  ASSERT_TRUE(Form->Playing());
  // The run goes on from 7 s: neither the slider nor the time falls back to the paused place.
  int lowest = slider.value();
  QString earliest = Text("LabelTime");
  ASSERT_TRUE(test::PumpUntil(
      [&] {
        lowest = std::min(lowest, slider.value());
        earliest = std::min(earliest, Text("LabelTime"));
        return Text("LabelTime") >= "0:00:08";
      },
      10));
  EXPECT_GE(lowest, 70);
  EXPECT_EQ(earliest, "0:00:07");
  Trigger("ActionPlayStop");
  EXPECT_TRUE(Messages.empty());
}

}  // namespace
}  // namespace pvx::recorder
