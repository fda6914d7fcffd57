// The recorder's window on a private X display and a private sound server whose null sink plays test
// tones: the level gauges, recordings made with the window's own buttons, playback, the recordings list.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QProgressBar>
#include <QSlider>
#include <cmath>
#include <filesystem>

#include "platform/os/user_folders.h"
#include "recorder/app/form_delete_confirm.h"
#include "recorder/app/settings_file.h"
#include "tests/platform/audio/audio_test_signals.h"
#include "tests/recorder/app/window/recorder_window_support.h"
#include "tests/support/file_size_limit.h"

namespace pvx::recorder {
namespace {

// The display and application of the whole test program.
const auto* const kWindowEnvironment = ::testing::AddGlobalTestEnvironment(new test::TWindowEnvironment);

using FormMainTest = test::RecorderWindowTest;
using pvx::test::TChildProcess;

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

double Decibels(double level, double reference) { return 20 * std::log10(level / reference); }

TEST_F(FormMainTest, ShowsTheMonitorOfTheSoundCardAndItsLevel) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  EXPECT_TRUE(Form->windowTitle().startsWith("Corvanta"));
  EXPECT_EQ(Text("LabelStaus"), "Ready!");
  EXPECT_EQ(Text("LabelTime"), "0:00:00");
  EXPECT_EQ(Text("LabelFormat"), "MP3 192 kbps CBR, 44100 Hz, Stereo") << "the default output is the CD preset";
  EXPECT_TRUE(Child<QComboBox>("ComboBoxDevice").currentText().contains("Monitor"))
      << Child<QComboBox>("ComboBoxDevice").currentText().toStdString();
  EXPECT_EQ(Form->height(), GlobalVars.FullHeight);

  int loudestLeft = 0, loudestRight = 0;
  QObject::connect(&Child<QProgressBar>("spSkinGaugeLeft"), &QProgressBar::valueChanged,
                   [&](int value) { loudestLeft = std::max(loudestLeft, value); });
  QObject::connect(&Child<QProgressBar>("spSkinGaugeRight"), &QProgressBar::valueChanged,
                   [&](int value) { loudestRight = std::max(loudestRight, value); });
  auto player = fDaemon->Play(pvx::test::StereoTone(20.0, 1000, 16000));
  ASSERT_TRUE(WaitForSound());
  // The gauges reach the tone's level (a loaded machine may take many blocks), and go no higher.
  const auto atLevel = [](int loudest, int level) { return std::abs(Decibels(loudest, level)) <= 1; };
  EXPECT_TRUE(test::PumpUntil([&] { return atLevel(loudestLeft, 16000) && atLevel(loudestRight, 8000); }))
      << loudestLeft << " " << loudestRight;
  player->End();
  // The gauges fall back once the sound stops, and nothing was too loud.
  EXPECT_TRUE(test::PumpUntil([&] { return Child<QProgressBar>("spSkinGaugeLeft").value() == 0; }));
  EXPECT_FALSE(Child<QLabel>("LabelHigh").isVisible());
}

struct TFormatCase {
  const char* name;
  std::function<void(TGlobalVars&)> choose;
  const char* extension;
  const char* codec;
  int sampleRate;
  int channels;
};

// Each format recorded with the Record and Stop buttons from a tone on the sound card: the file is where the
// settings say, at the chosen rate and channels, as long as the recording ran, and holds the tone.
TEST_F(FormMainTest, RecordsEveryFormatFromTheWindowsButtons) {
  const TFormatCase cases[] = {
      {"MP3 CD preset", [](TGlobalVars& v) { v.OP_OutputFormat = 0; }, ".mp3", "mp3", 44100, 2},
      {"OGG mono preset",
       [](TGlobalVars& v) {
         v.OP_OutputFormat = 1;
         v.OutputOGGPresets = 0;
       },
       ".ogg", "vorbis", 44100, 1},
      {"WMA 48 kbps mono",
       [](TGlobalVars& v) {
         v.OP_OutputFormat = 2;
         v.OutputWMAPresets = 2;
       },
       ".wma", "wmav2", 44100, 1},
      {"WAV FM preset",
       [](TGlobalVars& v) {
         v.OP_OutputFormat = 3;
         v.OutputWAVPersets = 0;
       },
       ".wav", "pcm_s16le", 22050, 2},
  };
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  const std::string folder = GlobalVars.OP_OutputFolder;
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  // Each take hears a tone of this length from start to end: the file must hold all of it. What the sound
  // card played is the measure, not the time between the clicks, which a busy machine stretches at will.
  constexpr double kToneSeconds = 1.5;
  int rows = 0;
  for (const TFormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.choose(GlobalVars);
    Form->ApplySettings();
    const auto before = FilesIn(folder);
    Click("Recordbutton");
    ASSERT_TRUE(Form->Recording());
    EXPECT_EQ(Text("LabelStaus"), "Recording");
    ASSERT_TRUE(SoundATone(kToneSeconds, [&] {
      if (rows != 1) return;  // the first recording is listed by now
      // Taken as a block of sound arrives, while the gauges stand high.
      EXPECT_TRUE(test::PumpUntil([&] { return Child<QProgressBar>("spSkinGaugeLeft").value() > 10000; }));
      const std::string artifacts = ExecutableFolder() + "../artifacts/";
      std::filesystem::create_directories(artifacts);
      EXPECT_TRUE(Form->grab().save(QString::fromStdString(artifacts + "corvanta_recording.png")));
    }));
    EXPECT_NE(Text("LabelTime"), "0:00:00");
    Click("Stopbutton");
    EXPECT_FALSE(Form->Recording());
    EXPECT_EQ(Text("LabelStaus"), "Ready!");
    ASSERT_TRUE(test::PumpUntil([&] { return Form->RecordingsWritten(); }));
    ++rows;
    ASSERT_EQ(List().topLevelItemCount(), rows);

    const auto after = FilesIn(folder);
    ASSERT_EQ(after.size(), before.size() + 1);
    const std::string path = Form->FileItemOf(rows - 1).FileName;
    EXPECT_NE(std::find(after.begin(), after.end(), path), after.end());
    const std::string name = std::filesystem::path(path).filename().string();
    EXPECT_EQ(name.substr(0, 3), "rec");
    EXPECT_EQ(name.size(), 3 + 11 + std::string(c.extension).size()) << name;
    EXPECT_EQ(std::filesystem::path(path).extension().string(), c.extension);
    auto probe = pvx::test::ProbeAudio(path);
    EXPECT_EQ(probe["codec_name"], c.codec);
    EXPECT_EQ(probe["sample_rate"], std::to_string(c.sampleRate));
    EXPECT_EQ(probe["channels"], std::to_string(c.channels));
    // The whole tone is in the file, in as many pieces as a busy machine starved the player into.
    const auto heard = pvx::test::DecodeWithFfmpeg(path, 1);
    const pvx::test::TToneRuns tone = pvx::test::MeasureToneRuns(heard, c.sampleRate, 1);
    EXPECT_NEAR(tone.SoundingSeconds, kToneSeconds, 0.05) << tone.Gaps << " gaps";
    EXPECT_GE(std::stod(probe["duration"]), tone.SoundingSeconds);
    EXPECT_GE(tone.LongestFrames, static_cast<std::size_t>(c.sampleRate / 4)) << tone.Gaps << " gaps";
    EXPECT_GT(tone.Peak, 4000) << "the tone, not a codec's hiss";
    EXPECT_NEAR(pvx::test::DominantFrequency(pvx::test::LongestRun(heard, 1, tone), c.sampleRate), 1000, 2);
  }
  EXPECT_TRUE(Messages.empty());
}

TEST_F(FormMainTest, PlaysARecordingBackThroughTheSoundCard) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  FilesToOpen = {QString::fromStdString(test::MakeToneFile(Home() + "/tone.wav", 1.5, 440))};
  Trigger("ActionListAddFiles");
  ASSERT_EQ(List().topLevelItemCount(), 1);
  EXPECT_EQ(List().topLevelItem(0)->text(2), "0:00:01");
  SelectRow(0);

  const std::string captured = fDaemon->File("window-played.raw");
  TChildProcess monitor({"parec", std::string("--device=") + pvx::test::TPulseTestDaemon::kMonitor,
                         "--format=s16le", "--rate=44100", "--channels=2", "--raw"},
                        captured, fDaemon->File("window-parec.log"));
  test::PumpFor(0.3);
  Trigger("ActionPlay");
  ASSERT_TRUE(Form->Playing());
  EXPECT_FALSE(Child<QAction>("ActionRecord").isEnabled()) << "recording waits while playing";
  int furthest = 0;
  ASSERT_TRUE(test::PumpUntil([&] {
    furthest = std::max(furthest, Child<QSlider>("SliderPlay").value());
    return !Form->Playing();
  }));
  test::PumpFor(0.3);
  monitor.End();
  EXPECT_GE(furthest, 80);
  EXPECT_EQ(Child<QSlider>("SliderPlay").value(), 0);
  EXPECT_EQ(Text("LabelTime"), "0:00:00");
  EXPECT_TRUE(Child<QAction>("ActionRecord").isEnabled());
  // What the sound card heard: the tone, at its level, for about its length. A busy machine may starve the
  // player into gaps of silence; they are counted and left out of the measure, not taken for a wrong pitch.
  const auto heard = pvx::test::BytesToSamples(pvx::test::ReadFileBytes(captured));
  const pvx::test::TToneRuns tone = pvx::test::MeasureToneRuns(heard, 44100, 2);
  EXPECT_NEAR(tone.Frequency, 440, 5) << tone.Gaps << " gaps";
  EXPECT_NEAR(tone.Peak, 16384, 800) << "the file's level, sox's vol 0.5";
  EXPECT_GE(tone.SoundingSeconds, 1.0) << "most of the 1.5 s tone sounds";
  EXPECT_LE(tone.SoundingSeconds, 1.6);
}

// A run starts where the slider stands; a paused run resumes where it stopped, whichever row is selected.
TEST_F(FormMainTest, PlaybackFollowsTheSliderAndResumesAfterAPause) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  FilesToOpen = {QString::fromStdString(test::MakeToneFile(Home() + "/long.wav", 6.0, 440)),
                 QString::fromStdString(test::MakeToneFile(Home() + "/short.wav", 1.0, 880))};
  Trigger("ActionListAddFiles");
  ASSERT_EQ(List().topLevelItemCount(), 2);
  SelectRow(0);
  Child<QSlider>("SliderPlay").setValue(50);
  std::vector<QString> times;
  Trigger("ActionPlay");
  ASSERT_TRUE(Form->Playing());
  ASSERT_TRUE(test::PumpUntil([&] {
    times.push_back(Text("LabelTime"));
    return Text("LabelTime") == "0:00:04";
  }));
  EXPECT_EQ(std::count(times.begin(), times.end(), "0:00:01"), 0) << "the run began at 0:00:03";
  EXPECT_GE(Child<QSlider>("SliderPlay").value(), 60);

  Trigger("ActionPlayPause");
  EXPECT_TRUE(Form->PlayPaused());
  EXPECT_FALSE(Form->Playing());
  const int pausedAt = Child<QSlider>("SliderPlay").value();
  test::PumpFor(0.5);
  SelectRow(1);
  Trigger("ActionPlay");
  ASSERT_TRUE(Form->Playing());
  // The run goes on past where it paused, in the first file: the second, a second long, shows no 0:00:04.
  EXPECT_TRUE(test::PumpUntil([&] { return Child<QSlider>("SliderPlay").value() > pausedAt; }));
  EXPECT_TRUE(Text("LabelTime") == "0:00:04" || Text("LabelTime") == "0:00:05")
      << Text("LabelTime").toStdString() << ": the first file goes on";

  Trigger("ActionPlayStop");
  EXPECT_FALSE(Form->Playing());
  EXPECT_FALSE(Form->PlayPaused());
  EXPECT_EQ(Text("LabelTime"), "0:00:00");
  EXPECT_EQ(Child<QSlider>("SliderPlay").value(), 0);
}

// The list is kept in its file and comes back at the next start; rows are removed only after the
// confirmation, and their files only when it says so.
TEST_F(FormMainTest, ListSurvivesARestartAndDeleteAsksFirst) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  const std::string first = test::MakeToneFile(Home() + "/first.wav", 1.0, 440);
  const std::string second = test::MakeToneFile(Home() + "/second.wav", 2.0, 880);
  const std::string third = test::MakeToneFile(Home() + "/third.wav", 1.0, 660);
  FilesToOpen = {QString::fromStdString(first), QString::fromStdString(second), QString::fromStdString(third)};
  Trigger("ActionListAddFiles");
  ASSERT_EQ(List().topLevelItemCount(), 3);
  CloseWindow();
  EXPECT_EQ(pvx::test::ReadFileBytes(GetListFileName()), first + "\r\n" + second + "\r\n" + third + "\r\n");

  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  ASSERT_EQ(List().topLevelItemCount(), 3);
  EXPECT_EQ(List().topLevelItem(1)->text(0).toStdString(), second);
  EXPECT_EQ(List().topLevelItem(1)->text(2), "0:00:02");
  EXPECT_EQ(List().topLevelItem(1)->text(3), "0.34 MB");
  // Every column shows whole within the list: the time, duration and size texts are not cut short.
  QApplication::processEvents();
  int columns = 0;
  for (int column = 0; column < 4; ++column) {
    columns += List().columnWidth(column);
    if (column > 0) {
      EXPECT_GE(List().columnWidth(column),
                List().fontMetrics().horizontalAdvance(List().topLevelItem(1)->text(column)))
          << column;
    }
  }
  EXPECT_LE(columns, List().viewport()->width());

  // Nothing selected: the command says so and does nothing.
  List().clearSelection();
  Trigger("ActionListDel");
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, "You need to select a file first.");
  EXPECT_EQ(Messages[0].Caption, "No file selected");

  struct TAnswer {
    const char* name;
    int result;
    bool deleteFromDisk;
    int rowsLeft;
    bool fileLeft;
  };
  const TAnswer answers[] = {{"cancelled", QDialog::Rejected, true, 3, true},
                             {"rows only", QDialog::Accepted, false, 2, true},
                             {"rows and files", QDialog::Accepted, true, 1, false}};
  for (const TAnswer& a : answers) {
    SCOPED_TRACE(a.name);
    SelectRow(0);
    const std::string path = Form->FileItemOf(0).FileName;
    AnswerModal = [&](QDialog& dialog) {
      auto* confirmation = dynamic_cast<TFormDeleteConfirmation*>(&dialog);
      EXPECT_NE(confirmation, nullptr);
      if (confirmation) confirmation->CheckBoxDeleteFromDisk->setChecked(a.deleteFromDisk);
      return a.result;
    };
    Trigger("ActionListDel");
    EXPECT_EQ(List().topLevelItemCount(), a.rowsLeft);
    EXPECT_EQ(std::filesystem::exists(path), a.fileLeft);
  }
  EXPECT_EQ(pvx::test::ReadFileBytes(GetListFileName()), third + "\r\n");
  EXPECT_TRUE(List().topLevelItem(0)->isSelected());

  // A file that vanished is left out at the next start.
  std::filesystem::remove(third);
  CloseWindow();
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  EXPECT_EQ(List().topLevelItemCount(), 0);
}

// A recording that cannot start says why and leaves neither a file nor a row behind.
TEST_F(FormMainTest, AFailedRecordingTellsTheUserAndListsNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  const std::string folder = GlobalVars.OP_OutputFolder;

  // An output folder that is gone.
  GlobalVars.OP_OutputFolder = Home() + "/missing/";
  Click("Recordbutton");
  EXPECT_FALSE(Form->Recording());
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_TRUE(Messages[0].Text.startsWith("The file \"")) << Messages[0].Text.toStdString();
  EXPECT_EQ(Messages[0].Icon, QMessageBox::Critical);
  EXPECT_EQ(Text("LabelStaus"), "Ready!");
  GlobalVars.OP_OutputFolder = folder;
  CloseWindow();

  // No sound server at all: no device to record from.
  SetEnv("PULSE_SERVER", "unix:" + Home() + "/no-such-server");
  Messages.clear();
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  Messages.clear();  // the start's own word that no server runs
  Click("Recordbutton");
  EXPECT_TRUE(test::PumpUntil([&] { return Form->RecordingsWritten(); }));
  EXPECT_FALSE(Form->Recording());
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text,
            "No sound server is running, so nothing can be recorded. Please start the sound server (PulseAudio or "
            "PipeWire) and try again.");
  EXPECT_EQ(Messages[0].Caption, "Corvanta");
  EXPECT_TRUE(FilesIn(GlobalVars.OP_OutputFolder).empty());
  EXPECT_EQ(List().topLevelItemCount(), 0);
}

// A disk that fills up while recording cuts the recording short: the sound that fitted is kept as a file
// that the list measures and the window plays, the file is listed, and the user is told why the recording
// stopped. A WMA cut short has no length in its header; it is measured from its packets, as ffmpeg does.
TEST_F(FormMainTest, AFullDiskCutsTheRecordingShortAndKeepsWhatFitted) {
  const struct {
    const char* Name;
    int Format;
    std::uint64_t Limit;
    const char* Codec;
    const char* Duration;  // the length the probe gives, when it is exact
  } cases[] = {
      // Seven blocks of 200 ms of CD sound and the header fit in 256 KiB, the eighth does not.
      {"WAV", 3, 256 * 1024, "pcm_s16le", "1.400000"},
      // About five and a half seconds of 128 kbps.
      {"WMA", 2, 88 * 1024, "wmav2", nullptr},
  };
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    GlobalVars.OP_OutputFormat = static_cast<std::uint8_t>(c.Format);
    Form->ApplySettings();
    Messages.clear();
    const int rows = List().topLevelItemCount();
    {
      const pvx::test::TFileSizeLimit limit(c.Limit);
      ASSERT_TRUE(limit.Held());
      Click("Recordbutton");
      ASSERT_TRUE(Form->Recording());
      ASSERT_TRUE(test::PumpUntil([&] { return !Form->Recording() && Form->RecordingsWritten() && !Messages.empty(); }));
    }
    EXPECT_EQ(Text("LabelStaus"), "Ready!");
    ASSERT_EQ(List().topLevelItemCount(), rows + 1);
    const std::string path = Form->FileItemOf(rows).FileName;
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text.toStdString(),
              "The recording \"" + path +
                  "\" was cut short: the disk could not take any more (is it full?). What was recorded up to then is "
                  "kept.");
    auto probe = pvx::test::ProbeAudio(path);
    EXPECT_EQ(probe["codec_name"], c.Codec);
    if (c.Duration) {
      EXPECT_EQ(probe["duration"], c.Duration);
    }
    // The list's length is the one ffmpeg decodes, to the second it shows.
    const double decoded = static_cast<double>(pvx::test::DecodeWithFfmpeg(path, 1).size()) / 44100;
    EXPECT_GT(decoded, 1.0);
    const QString listed = List().topLevelItem(rows)->text(2);
    const double listedSeconds = listed.section(':', 0, 0).toInt() * 3600 + listed.section(':', 1, 1).toInt() * 60 +
                                 listed.section(':', 2, 2).toInt();
    EXPECT_NEAR(listedSeconds, decoded - 0.5, 0.6) << listed.toStdString() << " listed, " << decoded << " s decoded";

    Messages.clear();
    SelectRow(rows);
    Trigger("ActionPlay");
    EXPECT_TRUE(Form->Playing()) << (Messages.empty() ? "" : Messages[0].Text.toStdString());
    Trigger("ActionPlayStop");
  }
  std::vector<std::string> kept;
  for (int row = 0; row < List().topLevelItemCount(); ++row) kept.push_back(Form->FileItemOf(row).FileName);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(FilesIn(GlobalVars.OP_OutputFolder), kept) << "no temporary file is left";
}

// A list entry without sound to decode, and a web page with no browser to show it: each says what failed.
TEST_F(FormMainTest, WhatCannotBePlayedOrOpenedIsSaid) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  const std::string empty = Home() + "/empty.wav";
  const std::string text = Home() + "/notes.mp3";
  pvx::test::WriteFileBytes(empty, "");
  pvx::test::WriteFileBytes(text, "These are notes, not sound.\n");
  FilesToOpen = {QString::fromStdString(empty), QString::fromStdString(text)};
  Trigger("ActionListAddFiles");
  ASSERT_EQ(List().topLevelItemCount(), 2);
  for (int row = 0; row < 2; ++row) {
    const std::string path = Form->FileItemOf(row).FileName;
    SCOPED_TRACE(path);
    SelectRow(row);
    Messages.clear();
    Trigger("ActionPlay");
    EXPECT_FALSE(Form->Playing());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages[0].Text.startsWith(QString::fromStdString("The file \"" + path + "\" cannot be played")))
        << Messages[0].Text.toStdString();
    EXPECT_TRUE(Child<QAction>("ActionRecord").isEnabled());
  }

  CanOpen = false;
  Messages.clear();
  Trigger("ActionViewWelcome");
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].toStdString(), GlobalVars.WelcomePage);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_TRUE(Messages[0].Text.contains("could not be opened")) << Messages[0].Text.toStdString();
  EXPECT_TRUE(Messages[0].Text.contains("web browser"));
}

// A place saved on a larger monitor, below the bottom of this screen, opens the window on the screen.
TEST_F(FormMainTest, AWindowSavedOffTheScreenOpensOnIt) {
  pvx::test::WriteFileBytes(GetSettingsFileName(), "[FormPos]\nx=40\ny=99999\n");
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.contains(Form->geometry()))
      << Form->geometry().x() << "," << Form->geometry().y() << " on " << screen.width() << "x" << screen.height();
  EXPECT_EQ(Form->geometry().x(), 40);
}

// Voice activation over pure silence keeps nothing; the user is told so instead of finding no file.
TEST_F(FormMainTest, AVoiceActivatedRecordingOfSilenceSaysNothingWasRecorded) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  GlobalVars.OP_OutputFormat = 3;
  GlobalVars.AccuEnabled = true;
  Form->ApplySettings();
  Click("Recordbutton");
  ASSERT_TRUE(Form->Recording());
  test::PumpFor(1.0);
  Click("Stopbutton");
  EXPECT_TRUE(test::PumpUntil([&] { return Form->RecordingsWritten() && !Messages.empty(); }));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text,
            "Nothing was recorded: the sound never rose above the voice activation level, so no file was made.");
  EXPECT_EQ(Messages[0].Icon, QMessageBox::Information);
  EXPECT_TRUE(FilesIn(GlobalVars.OP_OutputFolder).empty());
  EXPECT_EQ(List().topLevelItemCount(), 0);
  EXPECT_EQ(Text("LabelStaus"), "Ready!");
}

// While recording, the commands that would disturb it are refused or disabled; pause keeps the file open.
// A tone sounds in each stretch, recording or paused: the file holds those heard while recording, none of
// the pause's.
TEST_F(FormMainTest, RecordingStatesSteerTheCommands) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  GlobalVars.OP_OutputFormat = 3;
  Form->ApplySettings();
  constexpr double kToneSeconds = 0.6;
  Click("Recordbutton");
  ASSERT_TRUE(Form->Recording());
  EXPECT_FALSE(Child<QAction>("ActionOptions").isEnabled());
  EXPECT_FALSE(Child<QAction>("ActionPlay").isEnabled());
  Click("Optionsbutton");
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, "Please stop recording first.");
  EXPECT_EQ(Messages[0].Icon, QMessageBox::Warning);
  ASSERT_TRUE(SoundATone(kToneSeconds));
  Click("Pausebutton");
  EXPECT_TRUE(Form->RecordPaused());
  EXPECT_EQ(Text("LabelStaus"), "Pause");
  ASSERT_TRUE(SoundATone(kToneSeconds));
  Click("Recordbutton");  // continues
  EXPECT_TRUE(Form->Recording());
  ASSERT_TRUE(SoundATone(kToneSeconds));
  Click("Pausebutton");
  Click("Stopbutton");  // stop while paused lists the file
  EXPECT_FALSE(Form->RecordPaused());
  EXPECT_EQ(Text("LabelStaus"), "Ready!");
  EXPECT_TRUE(Child<QLabel>("LabelStaus").isVisible());
  ASSERT_TRUE(test::PumpUntil([&] { return Form->RecordingsWritten(); }));
  ASSERT_EQ(List().topLevelItemCount(), 1);
  const std::string path = Form->FileItemOf(0).FileName;
  const int rate = std::stoi(pvx::test::ProbeAudio(path)["sample_rate"]);
  const pvx::test::TToneRuns tone = pvx::test::MeasureToneRuns(pvx::test::DecodeWithFfmpeg(path, 1), rate, 1);
  EXPECT_NEAR(tone.SoundingSeconds, 2 * kToneSeconds, 0.05) << "the pause is not recorded; " << tone.Gaps << " gaps";
}

// A suite of its own: its sound server loses the sound card.
using FormMainLostDeviceTest = test::RecorderWindowTest;

// A device that disappears while recording ends the recording, says so, and keeps what was recorded.
TEST_F(FormMainLostDeviceTest, ARecordingWhoseDeviceGoesAwayStopsAndKeepsItsSound) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  Click("Recordbutton");
  ASSERT_TRUE(Form->Recording());
  test::PumpFor(1.0);
  const auto unload = pvx::test::RunCommand("pactl unload-module module-null-sink 2>&1");
  ASSERT_EQ(unload.Status, 0) << unload.Output;
  ASSERT_TRUE(test::PumpUntil([&] { return !Form->Recording() && Form->RecordingsWritten(); }));
  EXPECT_EQ(Text("LabelStaus"), "Ready!");
  EXPECT_NE(std::find_if(Messages.begin(), Messages.end(),
                         [](const test::TShownMessage& m) { return m.Text.contains("stopped delivering sound"); }),
            Messages.end());
  ASSERT_EQ(List().topLevelItemCount(), 1);
  EXPECT_GT(std::stod(pvx::test::ProbeAudio(Form->FileItemOf(0).FileName)["duration"]), 0.5);
}

}  // namespace
}  // namespace pvx::recorder
