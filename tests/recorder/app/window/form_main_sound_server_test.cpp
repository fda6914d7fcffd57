// The recorder's window when the sound server goes away and comes back while it runs: the level gauges
// and the next recording work again without a restart of the program.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QProgressBar>
#include <chrono>
#include <functional>
#include <sstream>

#include "tests/platform/audio/audio_test_signals.h"
#include "tests/recorder/app/window/recorder_window_support.h"

namespace pvx::recorder {
namespace {

using FormMainSoundServerTest = test::RecorderWindowTest;

TEST_F(FormMainSoundServerTest, GaugesAndRecordingComeBackAfterTheServerRestarts) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  Tone.reset();
  ASSERT_TRUE(fDaemon->Restart()) << fDaemon->Why();
  // The gauges fall to rest while no server is there, then show the new server's sound.
  ASSERT_TRUE(test::PumpUntil([this] { return Child<QProgressBar>("spSkinGaugeLeft").value() == 0; }));
  Tone = fDaemon->PlayOnRepeat(pvx::test::StereoTone(1.0, 1000, 12000));
  EXPECT_TRUE(WaitForSound()) << "the gauges stay dead after the server came back";

  // A tone played from start to end while it records is whole in the file.
  Tone.reset();
  ASSERT_TRUE(test::PumpUntil([this] { return Child<QProgressBar>("spSkinGaugeLeft").value() == 0; }));
  Click("Recordbutton");
  ASSERT_TRUE(Form->Recording()) << (Messages.empty() ? "" : Messages.back().Text.toStdString());
  constexpr double kToneSeconds = 2.0;
  ASSERT_TRUE(SoundATone(kToneSeconds));
  Click("Stopbutton");
  ASSERT_TRUE(test::PumpUntil([&] { return Form->RecordingsWritten(); }));
  ASSERT_EQ(List().topLevelItemCount(), 1);
  const std::string path = Form->FileItemOf(0).FileName;
  const auto heard = pvx::test::DecodeWithFfmpeg(path, 1);
  const pvx::test::TToneRuns tone = pvx::test::MeasureToneRuns(heard, 44100, 1);
  EXPECT_NEAR(tone.SoundingSeconds, kToneSeconds, 0.05) << "the recording is not whole; " << tone.Gaps << " gaps";
  EXPECT_NEAR(pvx::test::DominantFrequency(heard, 44100), 1000, 2);
  EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
}

// Started at login before the sound server: the window says in plain words that none runs, and once one
// starts, the gauges show its sound, the devices are listed and Record records.
TEST_F(FormMainSoundServerTest, StartedBeforeTheServerItRecordsOnceTheServerRuns) {
  fDaemon->End();
  struct TRestart {
    pvx::test::TPulseTestDaemon& Daemon;
    ~TRestart() {
      if (!Daemon.Running()) Daemon.Start();
    }
  } restart{*fDaemon};
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_TRUE(Messages[0].Text.startsWith("No sound server is running")) << Messages[0].Text.toStdString();
  EXPECT_EQ(Messages[0].Icon, QMessageBox::Warning);
  EXPECT_EQ(Child<QComboBox>("ComboBoxDevice").count(), 0);
  Messages.clear();
  Click("Recordbutton");
  EXPECT_FALSE(Form->Recording());
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_TRUE(Messages[0].Text.startsWith("No sound server is running")) << Messages[0].Text.toStdString();
  ASSERT_TRUE(test::PumpUntil([&] { return Form->RecordingsWritten(); }));
  Messages.clear();

  ASSERT_TRUE(fDaemon->Start()) << fDaemon->Why();
  Tone = fDaemon->PlayOnRepeat(pvx::test::StereoTone(1.0, 1000, 12000));
  ASSERT_TRUE(WaitForSound()) << "the gauges stay at 0 after the server started";
  ASSERT_TRUE(test::PumpUntil([this] { return Child<QComboBox>("ComboBoxDevice").count() > 0; }));
  EXPECT_TRUE(Child<QComboBox>("ComboBoxDevice").currentText().contains("Monitor"))
      << Child<QComboBox>("ComboBoxDevice").currentText().toStdString();

  Click("Recordbutton");
  ASSERT_TRUE(Form->Recording()) << (Messages.empty() ? "" : Messages.back().Text.toStdString());
  test::PumpFor(1.5);
  Click("Stopbutton");
  ASSERT_TRUE(test::PumpUntil([&] { return Form->RecordingsWritten(); }));
  ASSERT_EQ(List().topLevelItemCount(), 1);
  const std::string path = Form->FileItemOf(0).FileName;
  EXPECT_GT(std::stod(pvx::test::ProbeAudio(path)["duration"]), 1.0);
  EXPECT_NEAR(pvx::test::DominantFrequency(pvx::test::DecodeWithFfmpeg(path, 1), 44100), 1000, 2);
  EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
}

// How long the calling thread has waited for a processor, in seconds: on a busy machine that time says nothing
// of what the window waits for.
double SecondsWaitingForProcessor() {
  std::istringstream fields(pvx::test::ReadFileBytes("/proc/thread-self/schedstat"));
  double running = 0, waiting = 0;
  fields >> running >> waiting;
  return waiting / 1e9;
}

// Seconds the command took, less the time the machine kept the window from a processor meanwhile.
double SecondsTaken(const std::function<void()>& command) {
  const double waitedBefore = SecondsWaitingForProcessor();
  const auto started = std::chrono::steady_clock::now();
  command();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return took - (SecondsWaitingForProcessor() - waitedBefore);
}

// A sound server that hangs (stopped, not gone, so its connections stay open) is waited for once, for the time
// one answer may take, not for every question a click asks it: Record says that the server does not answer,
// the devices stay as they were listed, a second click waits for nothing, and once the server answers again
// Record records.
TEST_F(FormMainSoundServerTest, AServerThatDoesNotAnswerIsSaidAfterOneWait) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  QComboBox& devices = Child<QComboBox>("ComboBoxDevice");
  const QString device = devices.currentText();
  const int listed = devices.count();
  struct TThawed {
    pvx::test::TPulseTestDaemon& Daemon;
    ~TThawed() { Daemon.Freeze(false); }
  } thawed{*fDaemon};
  fDaemon->Freeze(true);

  const double first = SecondsTaken([this] { Click("Recordbutton"); });
  EXPECT_FALSE(Form->Recording());
  EXPECT_LT(first, 8.0) << "one click waited for the server more than once";
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text,
            "The sound server does not answer (it may be stopped or too busy), so nothing was recorded. Please try "
            "again in a moment; if it still does not answer, restart the sound server (PulseAudio or PipeWire).");
  EXPECT_EQ(Messages[0].Icon, QMessageBox::Critical);
  EXPECT_EQ(devices.currentText(), device);
  EXPECT_EQ(devices.count(), listed);
  Messages.clear();
  const double second = SecondsTaken([this] { Click("Recordbutton"); });
  EXPECT_LT(second, 1.0) << "a server that did not answer was waited for again";
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_TRUE(Messages[0].Text.startsWith("The sound server does not answer")) << Messages[0].Text.toStdString();
  ASSERT_TRUE(test::PumpUntil([&] { return Form->RecordingsWritten(); }));
  EXPECT_EQ(List().topLevelItemCount(), 0);

  fDaemon->Freeze(false);
  // The server answers what it was sent meanwhile; a click after that records.
  auto lastClick = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  ASSERT_TRUE(test::PumpUntil([&] {
    if (std::chrono::steady_clock::now() - lastClick >= std::chrono::milliseconds(500)) {
      lastClick = std::chrono::steady_clock::now();
      Click("Recordbutton");
    }
    return Form->Recording();
  })) << "Record does not record after the server answered again";
  Tone.reset();
  ASSERT_TRUE(SoundATone(1.0));
  Click("Stopbutton");
  ASSERT_TRUE(test::PumpUntil([&] { return Form->RecordingsWritten() && List().topLevelItemCount() == 1; }));
  EXPECT_NEAR(pvx::test::DominantFrequency(pvx::test::DecodeWithFfmpeg(Form->FileItemOf(0).FileName, 1), 44100),
              1000, 2);
}

}  // namespace
}  // namespace pvx::recorder
