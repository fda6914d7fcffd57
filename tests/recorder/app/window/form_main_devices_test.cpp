// The device the recorder records from and the one its level gauges listen to are one and the same: when
// the user chooses another, when the server's defaults change during the session, and when the chosen one
// goes away.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <filesystem>
#include <vector>

#include "tests/platform/audio/audio_test_signals.h"
#include "tests/recorder/app/window/recorder_window_support.h"

namespace pvx::recorder {
namespace {

class FormMainDevicesTest : public test::RecorderWindowTest {
protected:
  void TearDown() override {
    RecorderWindowTest::TearDown();
    // Back to the daemon the other tests expect: its null sink and monitor as the defaults, nothing added.
    for (const std::string& module : fModules) fDaemon->UnloadModule(module);
    fDaemon->Control(std::string("suspend-sink ") + pvx::test::TPulseTestDaemon::kSink + " 0");
    fDaemon->Control(std::string("set-default-sink ") + pvx::test::TPulseTestDaemon::kSink);
    fDaemon->Control(std::string("set-default-source ") + pvx::test::TPulseTestDaemon::kMonitor);
  }

  // A device plugged in: the module's index, kept to unplug it.
  std::string Plug(const std::string& module) {
    const std::string index = fDaemon->LoadModule(module);
    EXPECT_FALSE(index.empty()) << module;
    fModules.push_back(index);
    return index;
  }
  // The headset: a sink of its own, which plays 660 Hz while the tone returned is kept.
  std::string PlugHeadset() {
    return Plug("module-null-sink sink_name=pvxheadset rate=44100 sink_properties=device.description=Headset");
  }
  auto PlayHeadsetTone() { return fDaemon->PlayOnRepeat(pvx::test::StereoTone(1.0, 660, 8000), "pvxheadset"); }
  void Unplug(const std::string& index) {
    EXPECT_TRUE(fDaemon->UnloadModule(index));
    std::erase(fModules, index);
  }

  // Chooses the device whose name holds the text on the mixer page, as the user does.
  void ChooseDevice(const QString& name) {
    QComboBox& devices = Child<QComboBox>("ComboBoxDevice");
    const int item = devices.findText(name, Qt::MatchContains);
    ASSERT_GE(item, 0) << name.toStdString();
    devices.setCurrentIndex(item);
    emit devices.activated(item);
  }

  // The level the gauges show over a second, once they show the steady sound of their device, in dBFS: the
  // level shown for most of that second. A busy machine makes the server's monitor deliver the odd seam
  // (a stretch dropped or given twice), whose edge the meters' resampler rings at above the tone for a block,
  // and the gauge falls back from it within a few frames; the sound's own level is what a user reads. A
  // null sink that has just got a listener may deliver nothing for a second or two.
  double SettledGaugeDb() {
    QProgressBar& gauge = Child<QProgressBar>("spSkinGaugeLeft");
    test::PumpFor(0.5);
    test::PumpUntil([&] { return gauge.value() > 0; }, 10);
    test::PumpFor(0.5);
    std::vector<int> shown;
    test::PumpUntil(
        [&] {
          shown.push_back(gauge.value());
          return false;
        },
        1.0);
    std::nth_element(shown.begin(), shown.begin() + std::ptrdiff_t(shown.size() / 2), shown.end());
    const int level = shown.empty() ? 0 : shown[shown.size() / 2];
    return level > 0 ? 20 * std::log10(level / 32767.0) : std::numeric_limits<double>::lowest();
  }

  // Waits until the take under way holds the seconds of sound, however long a busy machine takes to deliver
  // them: 44.1 kHz stereo 16-bit WAV, written under a hidden name until it ends (earlier takes have their own).
  static bool WaitForSecondsTaken(double seconds) {
    const auto bytesTaken = [] {
      std::uintmax_t largest = 0;
      for (const auto& entry : std::filesystem::directory_iterator(GlobalVars.OP_OutputFolder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.starts_with('.') && name.find(".wav") != std::string::npos)
          largest = std::max(largest, entry.file_size());
      }
      return largest;
    };
    return test::PumpUntil([&] { return static_cast<double>(bytesTaken()) >= seconds * 176400; });
  }

  // Records the seconds of sound and returns the take's file.
  std::string Record(double seconds) {
    const int rows = List().topLevelItemCount();
    Click("Recordbutton");
    EXPECT_TRUE(Form->Recording()) << (Messages.empty() ? "" : Messages.back().Text.toStdString());
    if (!Form->Recording()) return {};
    EXPECT_TRUE(WaitForSecondsTaken(seconds)) << "the take holds no sound";
    Click("Stopbutton");
    EXPECT_TRUE(test::PumpUntil([this] { return Form->RecordingsWritten(); }));
    return List().topLevelItemCount() > rows ? Form->FileItemOf(List().topLevelItemCount() - 1).FileName : "";
  }

  // The take holds the tone the gauges showed: at least as long as it was recorded for, its pitch and its level
  // within 1.5 dB of theirs.
  void ExpectTakeAsShown(const std::string& take, double seconds, double frequency, double gaugeDb) {
    ASSERT_FALSE(take.empty());
    EXPECT_GE(std::stod(pvx::test::ProbeAudio(take)["duration"]), seconds - 0.4);
    EXPECT_NEAR(pvx::test::DominantFrequency(pvx::test::DecodeWithFfmpeg(take, 1), 44100), frequency, 2);
    const double takeDb = pvx::test::PeakLevelDb(take).value_or(std::numeric_limits<double>::lowest());
    EXPECT_NEAR(takeDb, gaugeDb, 1.5) << "the take's peak against the gauges' level, in dBFS";
  }

private:
  std::vector<std::string> fModules;
};

// The share of a stretch of mono sound that is a tone of the frequency: about 1 for that tone alone, near 0
// for a tone of another pitch.
double ShareOfTone(const std::vector<std::int16_t>& mono, std::size_t from, std::size_t length, double frequency) {
  double re = 0, im = 0, power = 0;
  const double step = 2 * std::numbers::pi * frequency / 44100;
  for (std::size_t n = 0; n < length; ++n) {
    const double sample = mono[from + n];
    re += sample * std::cos(step * static_cast<double>(n));
    im += sample * std::sin(step * static_cast<double>(n));
    power += sample * sample;
  }
  return power > 0 ? (re * re + im * im) / (power * static_cast<double>(length) / 2) : 0;
}

// The tone of the sound card (1 kHz at -8.7 dBFS) and a line (a second card) with a tone of 440 Hz at
// -4.3 dBFS. The user records from the line; a test input is plugged in and made the default source, then
// the default sink changes to another card and back: the gauges and the takes follow the device chosen.
TEST_F(FormMainDevicesTest, TheTakeHoldsWhatTheGaugesShowAcrossChangesOfTheDefault) {
  Plug("module-null-sink sink_name=pvxline rate=44100 sink_properties=device.description=Line");
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  auto lineTone = fDaemon->PlayOnRepeat(pvx::test::StereoTone(1.0, 440, 20000), "pvxline");
  const double monitorDb = SettledGaugeDb();
  EXPECT_NEAR(monitorDb, -8.7, 1.0);

  ASSERT_NO_FATAL_FAILURE(ChooseDevice("Monitor of Line"));
  const double lineDb = SettledGaugeDb();
  EXPECT_NEAR(lineDb, -4.3, 1.0) << "the gauges still show another device than the one chosen";
  ExpectTakeAsShown(Record(2.0), 2.0, 440, lineDb);

  // A test input plugged in and made the default, a second card taking the default output, and back.
  Plug("module-null-source source_name=pvxtestinput");
  Plug("module-null-sink sink_name=pvxcard rate=44100 sink_properties=device.description=Card");
  ASSERT_TRUE(fDaemon->Control("set-default-source pvxtestinput"));
  ASSERT_TRUE(fDaemon->Control("set-default-sink pvxcard"));
  test::PumpFor(0.5);
  ASSERT_TRUE(fDaemon->Control(std::string("set-default-source ") + pvx::test::TPulseTestDaemon::kMonitor));
  ASSERT_TRUE(fDaemon->Control(std::string("set-default-sink ") + pvx::test::TPulseTestDaemon::kSink));
  const double afterDb = SettledGaugeDb();
  EXPECT_NEAR(afterDb, -4.3, 1.0);
  ExpectTakeAsShown(Record(2.0), 2.0, 440, afterDb);

  // Back to the sound card, whose tone sounds on.
  Tone = fDaemon->PlayOnRepeat(pvx::test::StereoTone(1.0, 1000, 12000));
  ASSERT_NO_FATAL_FAILURE(ChooseDevice("Monitor of Null Output"));
  const double backDb = SettledGaugeDb();
  EXPECT_NEAR(backDb, -8.7, 1.0);
  ExpectTakeAsShown(Record(2.0), 2.0, 1000, backDb);
  EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
}

// A headset (a second card) plugged in, chosen and then unplugged: the gauges fall silent with it, Record
// says that the device is gone instead of making a silent take, and the gauges and the next take go over
// to the sound card.
TEST_F(FormMainDevicesTest, AChosenDeviceThatGoesAwayIsSaid) {
  const std::string headset = PlugHeadset();
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  auto headsetTone = PlayHeadsetTone();
  ASSERT_NO_FATAL_FAILURE(ChooseDevice("Monitor of Headset"));
  EXPECT_NEAR(SettledGaugeDb(), -12.2, 1.0);
  ASSERT_TRUE(fDaemon->Control("set-default-sink pvxheadset"));

  headsetTone.reset();
  Unplug(headset);
  EXPECT_TRUE(test::PumpUntil([this] { return Child<QProgressBar>("spSkinGaugeLeft").value() == 0; }))
      << "the gauges still show sound from a device that is gone";
  // It leaves the list, and the box says that it is the one chosen.
  QComboBox& devices = Child<QComboBox>("ComboBoxDevice");
  EXPECT_TRUE(test::PumpUntil([&] { return devices.findText("Monitor of Headset") < 0; }, 5));
  EXPECT_EQ(devices.currentIndex(), -1);
  EXPECT_EQ(devices.placeholderText(), "Monitor of Headset (not connected)");
  Click("Recordbutton");
  EXPECT_FALSE(Form->Recording());
  ASSERT_TRUE(test::PumpUntil([this] { return Form->RecordingsWritten(); }));
  EXPECT_EQ(List().topLevelItemCount(), 0);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_TRUE(Messages[0].Text.startsWith("The recording device \"Monitor of Headset\" is not there any more"))
      << Messages[0].Text.toStdString();
  EXPECT_EQ(Messages[0].Icon, QMessageBox::Warning);
  Messages.clear();

  const double cardDb = SettledGaugeDb();
  EXPECT_NEAR(cardDb, -8.7, 1.0) << "the gauges did not go over to the sound card";
  ExpectTakeAsShown(Record(2.0), 2.0, 1000, cardDb);
  EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
}

// The headset (660 Hz) is chosen and unplugged during a take while the sound card, the server's default,
// plays 1 kHz: the take ends there with a message, holds the headset's sound alone, and is listed.
TEST_F(FormMainDevicesTest, UnpluggingTheDeviceDuringATakeEndsTheTake) {
  const std::string headset = PlugHeadset();
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  auto headsetTone = PlayHeadsetTone();
  ASSERT_NO_FATAL_FAILURE(ChooseDevice("Monitor of Headset"));
  EXPECT_NEAR(SettledGaugeDb(), -12.2, 1.0);

  Click("Recordbutton");
  ASSERT_TRUE(Form->Recording());
  ASSERT_TRUE(WaitForSecondsTaken(2.0)) << "the take holds no sound";
  Unplug(headset);
  ASSERT_TRUE(test::PumpUntil([this] { return !Form->Recording(); })) << "the take went on without its device";
  ASSERT_TRUE(test::PumpUntil([this] { return Form->RecordingsWritten() && List().topLevelItemCount() == 1; }))
      << "the take was not listed";
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, "The recording device stopped delivering sound, so the recording was stopped.");
  EXPECT_EQ(Text("LabelStaus"), "Ready!");

  const std::string take = Form->FileItemOf(0).FileName;
  EXPECT_GE(std::stod(pvx::test::ProbeAudio(take)["duration"]), 1.9);
  const std::vector<std::int16_t> mono = pvx::test::DecodeWithFfmpeg(take, 1);
  constexpr std::size_t kWindow = 4410;
  int sounding = 0;
  for (std::size_t from = 0; from + kWindow <= mono.size(); from += kWindow) {
    if (pvx::test::Rms({mono.begin() + static_cast<std::ptrdiff_t>(from),
                        mono.begin() + static_cast<std::ptrdiff_t>(from + kWindow)}) < 500)
      continue;
    ++sounding;
    EXPECT_LT(ShareOfTone(mono, from, kWindow, 1000), 0.05) << "the sound card's tone at " << from / 44100.0 << " s";
    EXPECT_GT(ShareOfTone(mono, from, kWindow, 660), 0.8) << "not the headset's tone at " << from / 44100.0 << " s";
  }
  EXPECT_GE(sounding, 18);
}

// The headset is unplugged while the take is paused: Record, to go on, says that the device went away and
// that the take was stopped and kept, and the take is listed with the sound it held before the pause.
TEST_F(FormMainDevicesTest, UnpluggingTheDeviceWhilePausedStopsAndKeepsTheTake) {
  const std::string headset = PlugHeadset();
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  auto headsetTone = PlayHeadsetTone();
  ASSERT_NO_FATAL_FAILURE(ChooseDevice("Monitor of Headset"));

  Click("Recordbutton");
  ASSERT_TRUE(Form->Recording());
  ASSERT_TRUE(WaitForSecondsTaken(1.0)) << "the take holds no sound";
  Click("Pausebutton");
  ASSERT_TRUE(Form->RecordPaused());
  headsetTone.reset();
  Unplug(headset);
  QComboBox& devices = Child<QComboBox>("ComboBoxDevice");
  EXPECT_TRUE(test::PumpUntil([&] { return devices.findText("Monitor of Headset") < 0; }, 5));
  Click("Recordbutton");  // goes on
  EXPECT_FALSE(Form->Recording());
  EXPECT_FALSE(Form->RecordPaused());
  ASSERT_TRUE(test::PumpUntil([this] { return Form->RecordingsWritten() && List().topLevelItemCount() == 1; }))
      << "the take was not listed";
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text,
            "The recording device \"Monitor of Headset\" is not there any more (was it unplugged?), so the recording "
            "was stopped. What was recorded before the pause is kept. The level meters now show \"Monitor of Null "
            "Output\", which the next recording records; you can choose another device on the mixer page.");
  EXPECT_EQ(Text("LabelStaus"), "Ready!");
  const std::string take = Form->FileItemOf(0).FileName;
  EXPECT_GE(std::stod(pvx::test::ProbeAudio(take)["duration"]), 0.9);
  EXPECT_NEAR(pvx::test::DominantFrequency(pvx::test::DecodeWithFfmpeg(take, 1), 44100), 660, 2);
}

// The device recorded from is suspended during a take (as pactl suspend-source, pasuspender or a switch of a
// Bluetooth profile do): the display says so while it lasts, and the clock counts the sound the take holds,
// so it stands still meanwhile and shows the take's length at the end.
TEST_F(FormMainDevicesTest, ASuspendedDeviceIsSaidAndTheClockCountsWhatTheTakeHolds) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  const auto clockSeconds = [this] {
    const QStringList parts = Text("LabelTime").split(':');
    return parts.size() == 3 ? parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt() : -1;
  };
  QLabel& note = Child<QLabel>("LabelSuspended");
  Click("Recordbutton");
  ASSERT_TRUE(Form->Recording());
  ASSERT_TRUE(WaitForSecondsTaken(1.0)) << "the take holds no sound";
  EXPECT_TRUE(note.isHidden());

  // The sound card's monitor is suspended with the card.
  const std::string sink = pvx::test::TPulseTestDaemon::kSink;
  ASSERT_TRUE(fDaemon->Control("suspend-sink " + sink + " 1"));
  ASSERT_TRUE(test::PumpUntil([&] { return !note.isHidden(); })) << "the suspended device was not said";
  EXPECT_EQ(note.text(), "The device is suspended: nothing is being recorded.");
  EXPECT_TRUE(Child<QLabel>("LabelFormat").isHidden());
  EXPECT_EQ(Text("LabelStaus"), "Recording");
  // While the device delivers nothing the clock stands still, once the window has taken in what was captured
  // before (a busy machine may keep it seconds behind); the wall clock does not.
  int before = clockSeconds();
  auto standingSince = std::chrono::steady_clock::now();
  ASSERT_TRUE(test::PumpUntil([&] {
    const auto now = std::chrono::steady_clock::now();
    if (clockSeconds() != before) {
      before = clockSeconds();
      standingSince = now;
    }
    return now - standingSince >= std::chrono::seconds(2);
  })) << "the clock counted time the take does not hold";
  test::PumpFor(3.0);
  EXPECT_LE(clockSeconds(), before + 1) << "the clock counted time the take does not hold";

  ASSERT_TRUE(fDaemon->Control("suspend-sink " + sink + " 0"));
  ASSERT_TRUE(test::PumpUntil([&] { return note.isHidden(); })) << "the note stays after the device resumed";
  EXPECT_FALSE(Child<QLabel>("LabelFormat").isHidden());
  ASSERT_TRUE(WaitForSecondsTaken(3.0)) << "the take did not go on";
  const int shown = clockSeconds();
  Click("Stopbutton");
  ASSERT_TRUE(test::PumpUntil([this] { return Form->RecordingsWritten() && List().topLevelItemCount() == 1; }));
  const double length = std::stod(pvx::test::ProbeAudio(Form->FileItemOf(0).FileName)["duration"]);
  // The clock shows whole seconds and follows the take a block behind.
  EXPECT_NEAR(shown, length, 1.5) << "the clock showed " << shown << " s of a take of " << length << " s";
  EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
}

// The list follows the server while the window is open: a device that goes away leaves it, one plugged in
// joins it, and the device picked from it is the one recorded however the server's numbering moved. The
// sound card plays 1 kHz, a headset 660 Hz, and a card listed after the headset 440 Hz.
TEST_F(FormMainDevicesTest, TheListFollowsTheServerAndThePickIsTheDeviceRecorded) {
  const std::string line = Plug("module-null-sink sink_name=pvxline rate=44100 sink_properties=device.description=Line");
  PlugHeadset();
  Plug("module-null-sink sink_name=pvxcard rate=44100 sink_properties=device.description=Card");
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  auto headsetTone = PlayHeadsetTone();
  auto cardTone = fDaemon->PlayOnRepeat(pvx::test::StereoTone(1.0, 440, 20000), "pvxcard");
  QComboBox& devices = Child<QComboBox>("ComboBoxDevice");
  ASSERT_GE(devices.findText("Monitor of Line"), 0);

  Unplug(line);
  EXPECT_TRUE(test::PumpUntil([&] { return devices.findText("Monitor of Line") < 0; }, 5))
      << "a device that went away is still offered";
  EXPECT_EQ(devices.currentText(), "Monitor of Null Output");
  Plug("module-null-sink sink_name=pvxmic rate=44100 sink_properties=device.description=Microphone");
  EXPECT_TRUE(test::PumpUntil([&] { return devices.findText("Monitor of Microphone") >= 0; }, 5))
      << "a device plugged in is not offered";

  ASSERT_NO_FATAL_FAILURE(ChooseDevice("Monitor of Headset"));
  const double headsetDb = SettledGaugeDb();
  EXPECT_NEAR(headsetDb, -12.2, 1.0);
  ExpectTakeAsShown(Record(2.0), 2.0, 660, headsetDb);
  EXPECT_EQ(devices.currentText(), "Monitor of Headset");
  EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
}

// The device chosen is kept for the next start; when it is not there then, the default one records and the
// mixer page says so.
TEST_F(FormMainDevicesTest, TheChosenDeviceIsKeptForTheNextStart) {
  const std::string headset = PlugHeadset();
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  auto headsetTone = PlayHeadsetTone();
  ASSERT_NO_FATAL_FAILURE(ChooseDevice("Monitor of Headset"));
  CloseWindow();

  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  QLabel& note = Child<QLabel>("LabelDeviceNote");
  EXPECT_EQ(Child<QComboBox>("ComboBoxDevice").currentText(), "Monitor of Headset");
  EXPECT_TRUE(note.isHidden());
  const double headsetDb = SettledGaugeDb();
  EXPECT_NEAR(headsetDb, -12.2, 1.0);
  ExpectTakeAsShown(Record(2.0), 2.0, 660, headsetDb);
  CloseWindow();

  headsetTone.reset();
  Unplug(headset);
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  QLabel& absent = Child<QLabel>("LabelDeviceNote");
  EXPECT_EQ(Child<QComboBox>("ComboBoxDevice").currentText(), "Monitor of Null Output");
  EXPECT_FALSE(absent.isHidden());
  EXPECT_EQ(absent.text(),
            "The device chosen before, \"Monitor of Headset\", is not connected, so the default device is used.");
  const double cardDb = SettledGaugeDb();
  EXPECT_NEAR(cardDb, -8.7, 1.0);
  ExpectTakeAsShown(Record(2.0), 2.0, 1000, cardDb);
  EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();

  // Plugged in again: the note goes, and the headset is the device recorded again.
  PlugHeadset();
  headsetTone = PlayHeadsetTone();
  EXPECT_TRUE(test::PumpUntil([&] { return absent.isHidden(); }, 10)) << "the note stays with the device back";
  EXPECT_EQ(Child<QComboBox>("ComboBoxDevice").currentText(), "Monitor of Headset");
  const double backDb = SettledGaugeDb();
  EXPECT_NEAR(backDb, -12.2, 1.0);
  ExpectTakeAsShown(Record(2.0), 2.0, 660, backDb);
  EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
}

}  // namespace
}  // namespace pvx::recorder
