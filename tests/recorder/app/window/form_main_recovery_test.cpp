// The recorder's window after a recording process was killed: at the next start the recordings it left
// unfinished are completed, listed, and named to the user.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <filesystem>

#include "tests/platform/audio/audio_test_signals.h"
#include "tests/platform/audio/killed_recording.h"
#include "tests/recorder/app/window/recorder_window_support.h"
#include "workbench/util/util_funcs.h"

namespace pvx::recorder {
namespace {

using FormMainRecoveryTest = test::RecorderWindowTest;

TEST_F(FormMainRecoveryTest, NextStartListsTheRecordingsAKillLeft) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  const std::string folder = AddTrailingBackslash(GlobalVars.OP_OutputFolder);
  CloseWindow();
  const std::string wma = folder + "rec1210-160548.wma";
  const std::string wav = folder + "rec1210-170000.wav";
  ASSERT_TRUE(pvx::test::KillWhileRecording(wma, TAudioFile2::kFormatWma, [](TAudioFile2& f) { f.SetWmaPreset(10); }, 2.5));
  ASSERT_TRUE(pvx::test::KillWhileRecording(wav, TAudioFile2::kFormatWav, [](TAudioFile2&) {}, 1.0));

  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  ASSERT_TRUE(test::PumpUntil([this] { return List().topLevelItemCount() == 2; }));
  EXPECT_EQ(Form->FileItemOf(0).FileName, wma);
  EXPECT_EQ(Form->FileItemOf(1).FileName, wav);
  // The encoder's last frame or two went with the kill; the list drops the fraction of a second.
  EXPECT_EQ(List().topLevelItem(0)->text(2).toStdString(), "0:00:02");
  EXPECT_EQ(List().topLevelItem(1)->text(2).toStdString(), "0:00:01");
  EXPECT_NEAR(std::stod(pvx::test::ProbeAudio(wma)["duration"]), 2.5, 0.3);
  EXPECT_NEAR(std::stod(pvx::test::ProbeAudio(wav)["duration"]), 1.0, 0.01);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_TRUE(Messages[0].Text.contains(QString::fromStdString(wma))) << Messages[0].Text.toStdString();
  EXPECT_TRUE(Messages[0].Text.contains(QString::fromStdString(wav)));
  EXPECT_EQ(Messages[0].Icon, QMessageBox::Information);
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_NE(entry.path().filename().string()[0], '.') << "left over: " << entry.path();

  // They are in the saved list, and are not offered again.
  CloseWindow();
  Messages.clear();
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  EXPECT_EQ(List().topLevelItemCount(), 2);
  EXPECT_TRUE(Messages.empty());
}

}  // namespace
}  // namespace pvx::recorder
