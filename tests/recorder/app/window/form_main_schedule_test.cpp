// Recordings that the window starts and stops by its global hot keys and by its schedule.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <ctime>
#include <filesystem>

#include "platform/os/ini_file.h"
#include "recorder/app/global_vars.h"
#include "recorder/app/schedule_texts.h"
#include "recorder/app/settings_file.h"
#include "tests/platform/audio/audio_test_signals.h"
#include "tests/recorder/app/window/recorder_window_support.h"

namespace pvx::recorder {
namespace {

class FormMainScheduleTest : public test::RecorderWindowTest {
protected:
  // Opens the window recording WAV, with a clock the test moves, and a 1 kHz tone sounding.
  void OpenWindowWithClock() {
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    Form->SetScheduleClock([this] {
      ++Checks;
      return Now;
    });
    GlobalVars.OP_OutputFormat = 3;
    Tone = fDaemon->PlayOnRepeat(pvx::test::StereoTone(1.0, 1000, 12000));
    ASSERT_TRUE(WaitForSound());
  }
  // Schedules a recording once, today, from the start moment for the seconds, as the confirmed Options
  // dialog does; false when that span would cross midnight.
  bool ScheduleOnce(std::int64_t start, int seconds) {
    std::tm fields{};
    const std::time_t moment = std::time_t(start);
    localtime_r(&moment, &fields);
    GlobalVars.OP_EnableSchRecording = true;
    GlobalVars.OP_SchDate = 0;
    GlobalVars.OP_SchDateOnce = ShortDateText(fields);
    GlobalVars.OP_SchTimeStartAt = LongTimeText(fields);
    fields.tm_sec += seconds;
    std::mktime(&fields);
    GlobalVars.OP_SchTimeStopAt = LongTimeText(fields);
    Form->ApplySettings();
    return GlobalVars.OP_SchTimeStopAt > GlobalVars.OP_SchTimeStartAt;
  }
  // A listed take that holds the sound card's 1 kHz tone for at least the seconds.
  void ExpectToneTake(const std::string& file, double seconds) {
    ASSERT_FALSE(file.empty());
    const auto probe = pvx::test::ProbeAudio(file);
    EXPECT_GE(std::atof(probe.count("duration") ? probe.at("duration").c_str() : "0"), seconds) << file;
    EXPECT_NEAR(pvx::test::DominantFrequency(pvx::test::DecodeWithFfmpeg(file, 1), 44100), 1000, 2) << file;
  }
  std::vector<std::string> Listed() {
    EXPECT_TRUE(test::PumpUntil([this] { return Form->RecordingsWritten(); }));
    std::vector<std::string> files;
    for (int row = 0; row < List().topLevelItemCount(); ++row) files.push_back(Form->FileItemOf(row).FileName);
    return files;
  }

  // Runs the window until the schedule has been checked a few more times.
  bool PumpChecks() {
    const int until = Checks + 4;
    return test::PumpUntil([&] { return Checks >= until; }, 10);
  }

  std::int64_t Now = std::time(nullptr) + 3600;
  int Checks = 0;
};

// The file the window listed last, once it is written.
std::string LastListed(TFormMain& form, QTreeWidget& list) {
  EXPECT_TRUE(test::PumpUntil([&] { return form.RecordingsWritten(); }));
  const int rows = list.topLevelItemCount();
  return rows > 0 ? form.FileItemOf(rows - 1).FileName : std::string();
}

TEST_F(FormMainScheduleTest, TheStartKeyRecordsAndTheStopKeyEnds) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  GlobalVars.OP_OutputFormat = 3;
  GlobalVars.OP_ActiveHotKey = true;
  GlobalVars.OP_HotKeyStartRecording = "Ctrl+F9";
  GlobalVars.OP_HotKeyStopRecording = "Ctrl+F10";
  Form->ApplySettings();
  EXPECT_TRUE(Messages.empty());
  auto player = fDaemon->Play(pvx::test::StereoTone(30.0, 1000, 12000));
  ASSERT_TRUE(WaitForSound());

  ASSERT_TRUE(pvx::test::TPrivateXServer::Press("ctrl+F9"));
  ASSERT_TRUE(test::PumpUntil([this] { return Form->Recording(); }));
  test::PumpFor(1.0);
  ASSERT_TRUE(pvx::test::TPrivateXServer::Press("ctrl+F10"));
  ASSERT_TRUE(test::PumpUntil([this] { return !Form->Recording(); }));
  const std::string file = LastListed(*Form, List());
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(GlobalVars.OP_OutputFolder).parent_path());
  const auto probe = pvx::test::ProbeAudio(file);
  EXPECT_EQ(probe.count("codec_name") ? probe.at("codec_name") : "", "pcm_s16le");
  EXPECT_GT(std::atof(probe.count("duration") ? probe.at("duration").c_str() : "0"), 0.5);

  // Hot keys off: the keys do nothing.
  GlobalVars.OP_ActiveHotKey = false;
  Form->ApplySettings();
  ASSERT_TRUE(pvx::test::TPrivateXServer::Press("ctrl+F9"));
  test::PumpFor(0.5);
  EXPECT_FALSE(Form->Recording());
}

// A hand-edited settings file whose hot key names no key and whose schedule texts are no date or time: the
// window keeps the default key, which records, and writes back texts it can read.
TEST_F(FormMainScheduleTest, UnreadableKeyAndScheduleTextsKeepTheirDefaults) {
  pvx::test::WriteFileBytes(GetSettingsFileName(),
                            "[SYSTEM]\nOP_OutputFormat=3\nOP_ActiveHotKey=1\nOP_HotKeyStartRecording=Ctrl+Banana\n"
                            "OP_HotKeyStopRecording=F3\nOP_SchDateOnce=notadate\nOP_SchTimeStartAt=99:99:99\n"
                            "OP_SchTimeStopAt=12:00\n");
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  EXPECT_EQ(GlobalVars.OP_HotKeyStartRecording, "F2");
  auto player = fDaemon->Play(pvx::test::StereoTone(30.0, 1000, 12000));
  ASSERT_TRUE(WaitForSound());
  ASSERT_TRUE(pvx::test::TPrivateXServer::Press("F2"));
  ASSERT_TRUE(test::PumpUntil([this] { return Form->Recording(); })) << "F2 does nothing";
  test::PumpFor(0.5);
  ASSERT_TRUE(pvx::test::TPrivateXServer::Press("F3"));
  ASSERT_TRUE(test::PumpUntil([this] { return !Form->Recording(); }));
  EXPECT_FALSE(LastListed(*Form, List()).empty());
  CloseWindow();

  const TIniFile saved(GetSettingsFileName());
  EXPECT_EQ(saved.ReadString("SYSTEM", "OP_HotKeyStartRecording", ""), "F2");
  for (const char* key : {"OP_SchTimeStartAt", "OP_SchTimeStopAt"}) {
    const std::string text = saved.ReadString("SYSTEM", key, "");
    EXPECT_TRUE(ParseLongTime(text).has_value()) << key << "=" << text;
  }
  const std::string date = saved.ReadString("SYSTEM", "OP_SchDateOnce", "");
  EXPECT_TRUE(ParseShortDate(date).has_value()) << date;
  EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
}

TEST_F(FormMainScheduleTest, AKeyAnotherProgramHoldsIsReported) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  // The first window holds F2 and F3; a second one cannot have them.
  TFormMain second(Home() + "/", Dialogs);
  second.ApplySettings();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text,
            "The hot keys F2 and F3 are already used by another program and cannot start or stop recordings. Please "
            "choose another key in Options.");
  EXPECT_EQ(Messages[0].Icon, QMessageBox::Warning);
}

TEST_F(FormMainScheduleTest, TheScheduleStartsAndStopsARecordingAtItsTimes) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  std::int64_t now = std::time(nullptr) + 3600;
  Form->SetScheduleClock([&now] { return now; });
  const std::time_t start = std::time_t(now + 10);
  std::tm fields{};
  localtime_r(&start, &fields);
  GlobalVars.OP_OutputFormat = 3;
  GlobalVars.OP_EnableSchRecording = true;
  GlobalVars.OP_SchDate = 0;
  GlobalVars.OP_SchDateOnce = ShortDateText(fields);
  GlobalVars.OP_SchTimeStartAt = LongTimeText(fields);
  fields.tm_sec += 2;
  std::mktime(&fields);
  GlobalVars.OP_SchTimeStopAt = LongTimeText(fields);
  if (GlobalVars.OP_SchTimeStopAt < GlobalVars.OP_SchTimeStartAt) GTEST_SKIP() << "the span would cross midnight";
  Form->ApplySettings();  // as the confirmed Options dialog does
  auto player = fDaemon->Play(pvx::test::StereoTone(30.0, 1000, 12000));
  ASSERT_TRUE(WaitForSound());
  const int rows = List().topLevelItemCount();

  test::PumpFor(0.6);
  EXPECT_FALSE(Form->Recording());
  now = start;
  ASSERT_TRUE(test::PumpUntil([this] { return Form->Recording(); }));
  test::PumpFor(1.0);
  now = start + 1;
  test::PumpFor(0.6);
  EXPECT_TRUE(Form->Recording());
  now = start + 2;
  ASSERT_TRUE(test::PumpUntil([this] { return !Form->Recording(); }));
  const std::string file = LastListed(*Form, List());
  EXPECT_EQ(List().topLevelItemCount(), rows + 1);
  EXPECT_TRUE(std::filesystem::exists(file));
  // The same times on another day do nothing: the schedule was once.
  now = start + 86400;
  test::PumpFor(0.6);
  EXPECT_FALSE(Form->Recording());
}

// A scheduled start that comes while a take started by hand runs leaves that take alone and says so; the
// scheduled take starts once the user stops it, and both are listed.
TEST_F(FormMainScheduleTest, AScheduledStartWaitsForTheTakeRunning) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowWithClock());
  const std::int64_t start = Now + 10;
  if (!ScheduleOnce(start, 6)) GTEST_SKIP() << "the span would cross midnight";
  Click("Recordbutton");
  ASSERT_TRUE(Form->Recording());
  const std::string byHand = GlobalVars.RecordingFile;
  test::PumpFor(1.2);
  Now = start;
  ASSERT_TRUE(test::PumpUntil([this] { return !Messages.empty(); })) << "the due schedule was not said";
  test::PumpFor(0.8);
  EXPECT_TRUE(Form->Recording());
  EXPECT_EQ(GlobalVars.RecordingFile, byHand) << "the scheduled start cut the take running";
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_TRUE(Messages[0].Text.startsWith("A scheduled recording is due, but a recording is running."))
      << Messages[0].Text.toStdString();

  Click("Stopbutton");
  Now = start + 2;
  ASSERT_TRUE(test::PumpUntil([this] { return Form->Recording(); })) << "the scheduled take never started";
  const std::string scheduled = GlobalVars.RecordingFile;
  EXPECT_NE(scheduled, byHand);
  test::PumpFor(2.0);
  Now = start + 6;
  ASSERT_TRUE(test::PumpUntil([this] { return !Form->Recording(); }));
  EXPECT_EQ(Listed(), (std::vector<std::string>{byHand, scheduled}));
  ExpectToneTake(byHand, 1.6);
  ExpectToneTake(scheduled, 1.0);
  EXPECT_EQ(Messages.size(), 1u);
}

// With names asked for, a scheduled take still starts on time with nobody there: it is named by the date
// and time, and no prompt opens.
TEST_F(FormMainScheduleTest, AScheduledTakeNamesItselfWhenNamesAreAskedFor) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowWithClock());
  GlobalVars.OP_AutoMakeName = false;
  int prompts = 0;
  AnswerModal = [&prompts](QDialog&) {
    ++prompts;
    return int(QDialog::Rejected);
  };
  const std::int64_t start = Now + 10;
  if (!ScheduleOnce(start, 3)) GTEST_SKIP() << "the span would cross midnight";
  Now = start;
  ASSERT_TRUE(test::PumpUntil([this] { return Form->Recording(); })) << prompts << " prompt(s) opened";
  EXPECT_EQ(prompts, 0);
  const std::string file = GlobalVars.RecordingFile;
  // "rec", then mmdd-hhnnss.
  const std::string name = std::filesystem::path(file).filename().string();
  EXPECT_EQ(name.size(), 18u) << file;
  EXPECT_TRUE(name.starts_with("rec") && name.ends_with(".wav") && name[7] == '-') << file;
  test::PumpFor(2.0);
  Now = start + 3;
  ASSERT_TRUE(test::PumpUntil([this] { return !Form->Recording(); }));
  EXPECT_EQ(Listed(), std::vector<std::string>{file});
  ExpectToneTake(file, 1.0);
  EXPECT_FALSE(GlobalVars.OP_AutoMakeName);
  EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
}

// The user stops a scheduled take and records by hand: the schedule's stop time leaves the take by hand
// alone, and both takes are listed.
TEST_F(FormMainScheduleTest, TheStopTimeLeavesATakeStartedByHand) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowWithClock());
  const std::int64_t start = Now + 10;
  if (!ScheduleOnce(start, 8)) GTEST_SKIP() << "the span would cross midnight";
  Now = start;
  ASSERT_TRUE(test::PumpUntil([this] { return Form->Recording(); }, 5));
  const std::string scheduled = GlobalVars.RecordingFile;
  test::PumpFor(1.0);
  Click("Stopbutton");
  ASSERT_FALSE(Form->Recording());
  Click("Recordbutton");
  ASSERT_TRUE(Form->Recording());
  const std::string byHand = GlobalVars.RecordingFile;
  EXPECT_NE(byHand, scheduled);
  test::PumpFor(1.0);
  Now = start + 8;
  ASSERT_TRUE(PumpChecks());
  EXPECT_TRUE(Form->Recording()) << "the stop time ended the take started by hand";
  EXPECT_EQ(GlobalVars.RecordingFile, byHand);
  Now = start + 9;
  ASSERT_TRUE(PumpChecks());
  EXPECT_TRUE(Form->Recording());
  Click("Stopbutton");
  EXPECT_EQ(Listed(), (std::vector<std::string>{scheduled, byHand}));
  ExpectToneTake(scheduled, 0.6);
  ExpectToneTake(byHand, 1.2);
  EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
}

// A scheduled start whose file cannot be made (its folder is gone, a stick unplugged) says so and leaves
// nothing armed: a take the user then starts by hand runs on past the schedule's stop time.
TEST_F(FormMainScheduleTest, AScheduledStartThatFailedLeavesTheTakeByHandAlone) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowWithClock());
  const std::int64_t start = Now + 10;
  if (!ScheduleOnce(start, 6)) GTEST_SKIP() << "the span would cross midnight";
  const std::string folder = GlobalVars.OP_OutputFolder;
  GlobalVars.OP_OutputFolder = Home() + "/unplugged stick/";
  Now = start;
  ASSERT_TRUE(test::PumpUntil([this] { return !Messages.empty(); })) << "the failed start was not said";
  EXPECT_FALSE(Form->Recording());
  EXPECT_TRUE(Messages[0].Text.startsWith(QString::fromStdString("The file \"" + Home() + "/unplugged stick/rec")))
      << Messages[0].Text.toStdString();
  GlobalVars.OP_OutputFolder = folder;

  Now = start + 2;
  ASSERT_TRUE(PumpChecks());
  Click("Recordbutton");
  ASSERT_TRUE(Form->Recording());
  const std::string byHand = GlobalVars.RecordingFile;
  test::PumpFor(1.0);
  Now = start + 6;
  ASSERT_TRUE(PumpChecks());
  EXPECT_TRUE(Form->Recording()) << "the stop time ended the take started by hand";
  Now = start + 7;
  ASSERT_TRUE(PumpChecks());
  EXPECT_TRUE(Form->Recording());
  Click("Stopbutton");
  EXPECT_EQ(Listed(), std::vector<std::string>{byHand});
  ExpectToneTake(byHand, 0.6);
  EXPECT_EQ(Messages.size(), 1u);
}

// The recorder started inside a scheduled span (the settings say so from an earlier session): the start
// that passed is not made up for, and the window says so once it checks the schedule.
TEST_F(FormMainScheduleTest, AStartThatPassedBeforeTheRecorderRanIsSaid) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  const std::int64_t start = std::time(nullptr) - 5;
  std::tm fields{};
  const std::time_t moment = std::time_t(start);
  localtime_r(&moment, &fields);
  GlobalVars.OP_EnableSchRecording = true;
  GlobalVars.OP_SchDate = 1;
  GlobalVars.OP_SchTimeStartAt = LongTimeText(fields);
  fields.tm_sec += 120;
  std::mktime(&fields);
  GlobalVars.OP_SchTimeStopAt = LongTimeText(fields);
  if (GlobalVars.OP_SchTimeStopAt < GlobalVars.OP_SchTimeStartAt) GTEST_SKIP() << "the span would cross midnight";
  const std::string startText = GlobalVars.OP_SchTimeStartAt, stopText = GlobalVars.OP_SchTimeStopAt;
  CloseWindow();

  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  ASSERT_TRUE(test::PumpUntil([this] { return !Messages.empty(); }, 10)) << "nothing said of the span";
  EXPECT_FALSE(Form->Recording());
  EXPECT_EQ(Messages[0].Text.toStdString(),
            "A recording is scheduled from " + startText + " to " + stopText +
                " today, but it was not started: the recorder was not running, or the schedule was off, at " +
                startText + ", and a start that has passed is not made up for. You can press Record to record the "
                "rest of it yourself: that recording is not stopped at " + stopText + ", it runs until you stop it.");
  EXPECT_EQ(Messages[0].Icon, QMessageBox::Information);
  EXPECT_EQ(List().topLevelItemCount(), 0);
}

}  // namespace
}  // namespace pvx::recorder
