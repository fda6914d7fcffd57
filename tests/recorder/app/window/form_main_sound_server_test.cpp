// The recorder's window when the sound server goes away and comes back while it runs: the level gauges
// and the next recording work again without a restart of the program.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <chrono>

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
  Tone = fDaemon->Play(pvx::test::StereoTone(30.0, 1000, 12000));
  EXPECT_TRUE(WaitForSound()) << "the gauges stay dead after the server came back";

  Click("Recordbutton");
  ASSERT_TRUE(Form->Recording()) << (Messages.empty() ? "" : Messages.back().Text.toStdString());
  const auto start = std::chrono::steady_clock::now();
  test::PumpFor(3.3);
  Click("Stopbutton");
  const double recorded = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(test::PumpUntil([&] { return Form->RecordingsWritten(); }));
  ASSERT_EQ(List().topLevelItemCount(), 1);
  const std::string path = Form->FileItemOf(0).FileName;
  auto probe = pvx::test::ProbeAudio(path);
  EXPECT_NEAR(std::stod(probe["duration"]), recorded, 0.3) << "the recording is not whole";
  EXPECT_NEAR(pvx::test::DominantFrequency(pvx::test::DecodeWithFfmpeg(path, 1), 44100), 1000, 2);
  EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
}

}  // namespace
}  // namespace pvx::recorder
