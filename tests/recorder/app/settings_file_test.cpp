/*
 * Runs the recorder's settings record through its INI file and back, and checks window positions,
 * the version string and registry values, which live in INI files as well. The fixture gives each
 * test a fresh home and settings folder, so a test starts without a settings file unless it writes
 * one. A record from DefaultSettings or a hand-filled one goes through SaveSettings and
 * LoadSettings, and the result is compared as a whole record or byte for byte as file text. Where
 * the loader must meet bad input, the test writes the raw text itself before loading.
 */
#include "recorder/app/settings_file.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/os/ini_file.h"
#include "platform/os/user_folders.h"
#include "platform/ui/window_placement.h"
#include "tests/recorder/app/settings_environment.h"
#include "tests/support/offscreen_application.h"
#include "tests/support/test_support.h"

namespace pvx::recorder {
namespace {

using SettingsFileTest = test::SettingsEnvironmentTest;

// 2026-12-12 09:05:07 local time.
std::tm FixedMoment() {
  // The braces zero the fields not set below, so tm_wday stays 0 instead of being worked out from
  // the date.
  std::tm moment{};
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 stand for December 2026.
  moment.tm_year = 126;
  moment.tm_mon = 11;
  moment.tm_mday = 12;
  moment.tm_hour = 9;
  moment.tm_min = 5;
  moment.tm_sec = 7;
  return moment;
}

// The whole settings file of the default record: the second run of SYSTEM keys joins the first section.
std::string DefaultFileText(const std::string& outputFolder, const std::string& lastOpenDir) {
  // The text is compared byte for byte, so key spelling, order and line ends all count. The two
  // folders are parameters; the once-only date 2026-12-12 and both times 09:05:07 follow from
  // FixedMoment, so a change there must be repeated here.
  return "[SYSTEM]\n"
         "OutputWAVType=0\n"
         "OutputWAVPersets=1\n"
         "OutputWAVSampleType=7\n"
         "OutputWAVBitesPerSample=1\n"
         "OutputWAVMode=0\n"
         "OutputMP3Type=0\n"
         "OutputMP3Presets=8\n"
         "OutputMP3Mode=0\n"
         "OutputMP3CBR=1\n"
         "OutputMP3CBRBitRate=10\n"
         "OutputMP3VBRBitRateMin=8\n"
         "OutputMP3VBRBitRateMax=12\n"
         "OutputMP3QualityLevel=1\n"
         "OutputMP3QualityLevelValue=2\n"
         "OutputMP3ABRBitRate=10\n"
         "OutputMP3WriteXING=1\n"
         "OutputMP3Checksum=0\n"
         "OutputOGGType=0\n"
         "OutputOGGPresets=4\n"
         "OutputOGGMode=0\n"
         "OutputOGGABR=0\n"
         "OutputOGGABRBitRate=4\n"
         "OutputOGGQualityValue=60\n"
         "OutputWMAPresets=5\n"
         "OP_OutputFolder=" + outputFolder + "\n"
         "OP_OutputFormat=0\n"
         "OP_AutoMakeName=1\n"
         "OP_SetTop=1\n"
         "OP_ActiveHotKey=1\n"
         "OP_HotKeyStartRecording=F2\n"
         "OP_HotKeyStopRecording=F3\n"
         "OP_EnableSchRecording=0\n"
         "OP_SchDate=0\n"
         "OP_SchDateOnce=2026-12-12\n"
         "OP_SchDateWeekly=0\n"
         "OP_SchTimeStartAt=09:05:07\n"
         "OP_SchTimeStopAt=09:05:07\n"
         "ShowTroubleshooter=0\n"
         "OP_ShowMixerWindows=0\n"
         "OP_ShowBottomPanel=1\n"
         "LastOpenDir=" + lastOpenDir + "\n"
         "DeleteFromDisk=1\n"
         "OP_RecordingDevice=\n"
         "OP_RecordingDeviceName=\n"
         "[AGC]\n"
         "AGCEnabled=0\n"
         "AGCAttackTime=4\n"
         "AGCHightLevel=-10\n"
         "AGCLowLevel=-40\n"
         "[Accu]\n"
         "AccuEnabled=0\n"
         "AccuAttackTime=100\n"
         "AccuReleaseTime=300\n"
         "AccuAttackLevel=-45\n"
         "AccuReleaseLevel=-45\n";
}

std::string ToolbarPath() {
  return TIniFile(RegistryFileName(kApplicationTitle))
      .ReadString("HKEY_CURRENT_USER\\SOFTWARE\\Conduit\\AppPaths\\Play.exe", "Path", "<none>");
}

// Follows two starts on an empty home: the first load finds no file and creates it, the second
// reads what the first wrote.
TEST_F(SettingsFileTest, FirstStartWritesEveryDefaultInOrder) {
  // Building the defaults also creates the output folder on disk: the home folder is new, and the
  // folder exists right after this call.
  const TGlobalVars defaults = DefaultSettings(FixedMoment());
  EXPECT_EQ(defaults.OP_OutputFolder, Home() + "/Corvanta/");
  EXPECT_TRUE(std::filesystem::is_directory(defaults.OP_OutputFolder));
  EXPECT_EQ(defaults.LastOpenDir, Home());  // no user-dirs file: music is the home folder

  const std::string fileName = GetSettingsFileName();
  EXPECT_EQ(fileName, Config() + "/Corvanta/kzvsys9.5.dat");
  EXPECT_EQ(GetListFileName(), Config() + "/Corvanta/kzvlst9.5.dat");
  TGlobalVars vars = defaults;
  // False means that there was no file to read. The call still leaves the record as it was, writes
  // the full default file and enters the output folder in the registry file.
  EXPECT_FALSE(LoadSettings(vars));
  EXPECT_EQ(vars, defaults);
  EXPECT_EQ(pvx::test::ReadFileBytes(fileName), DefaultFileText(Home() + "/Corvanta/", Home()));
  EXPECT_EQ(ToolbarPath(), Home() + "/Corvanta/");

  // The second start finds the file.
  EXPECT_TRUE(LoadSettings(vars));
  EXPECT_EQ(vars, defaults);
}

// Two stored fields and three unstored ones are changed; the expected text differs from the
// default in the two folders alone, so an unstored field that reached the file would break the
// match.
TEST_F(SettingsFileTest, KnownRecordGivesTheExactFileText) {
  TGlobalVars vars = DefaultSettings(FixedMoment());
  vars.OP_OutputFolder = "/srv/rec/";
  vars.LastOpenDir = "/home/u/Music";
  vars.RecordingFile = "/srv/rec/now.mp3";  // never stored
  vars.FullHeight = 1;
  vars.HomePage = "https://elsewhere/";
  ASSERT_TRUE(SaveSettings(vars));
  EXPECT_EQ(pvx::test::ReadFileBytes(GetSettingsFileName()), DefaultFileText("/srv/rec/", "/home/u/Music"));
  EXPECT_EQ(ToolbarPath(), "/srv/rec/");
}

// The stored fields get values other than those in DefaultFileText, so a key dropped on saving or
// loading shows up as a difference. A new stored setting needs a line here with a non-default
// value.
TEST_F(SettingsFileTest, EveryStoredSettingSurvivesTheFile) {
  TGlobalVars changed;
  changed.ShowTroubleshooter = true;
  // The blanks at both ends must survive, although INI readers often trim values.
  changed.LastOpenDir = " /music with spaces/ ";
  changed.OutputWAVType = 1;
  changed.OutputWAVPersets = 2;
  changed.OutputWAVSampleType = 9;
  changed.OutputWAVBitesPerSample = 3;
  changed.OutputWAVMode = 1;
  changed.OutputMP3Type = 1;
  changed.OutputMP3Presets = 10;
  changed.OutputMP3Mode = 3;
  changed.OutputMP3CBR = false;
  // 13 is valid for this rate, while the damaged-file test sees 13 refused for
  // OutputMP3VBRBitRateMax: the two fields have different ranges.
  changed.OutputMP3CBRBitRate = 13;
  changed.OutputMP3VBRBitRateMin = 1;
  changed.OutputMP3VBRBitRateMax = 2;
  changed.OutputMP3QualityLevel = false;
  changed.OutputMP3QualityLevelValue = 9;
  changed.OutputMP3ABRBitRate = 3;
  changed.OutputMP3WriteXING = false;
  changed.OutputMP3Checksum = true;
  changed.OutputOGGType = 1;
  changed.OutputOGGPresets = 6;
  changed.OutputOGGMode = 1;
  changed.OutputOGGABR = true;
  changed.OutputOGGABRBitRate = 6;
  changed.OutputOGGQualityValue = 100;
  changed.OutputWMAPresets = 0;
  // Quotes within the value must come back as they are, neither stripped nor taken as delimiters.
  changed.OP_OutputFolder = "/out/\"quoted\"";
  changed.OP_OutputFormat = 3;
  changed.OP_AutoMakeName = false;
  changed.OP_SetTop = false;
  changed.OP_ActiveHotKey = false;
  changed.OP_HotKeyStartRecording = "Ctrl+Shift+F9";
  // An empty hot key is a value of its own and must not turn back into the default F3.
  changed.OP_HotKeyStopRecording = "";
  changed.OP_EnableSchRecording = true;
  changed.OP_SchDate = 2;
  changed.OP_SchDateOnce = "2030-01-31";
  changed.OP_SchDateWeekly = 6;
  changed.OP_SchTimeStartAt = "23:59:58";
  changed.OP_SchTimeStopAt = "23:59:59";
  changed.AGCEnabled = true;
  // The numbers in this group lie at or near the limits. AGCLowLevel, for one, takes 100 here,
  // while 101 is refused in the damaged-file test.
  changed.AGCAttackTime = 10000;
  changed.AGCHightLevel = -92;
  changed.AGCLowLevel = 100;
  changed.AccuEnabled = true;
  changed.AccuAttackTime = 5000;
  changed.AccuReleaseTime = 10;
  changed.AccuAttackLevel = -92;
  changed.AccuReleaseLevel = 100;
  changed.OP_ShowMixerWindows = true;
  changed.OP_ShowBottomPanel = false;
  changed.DeleteFromDisk = false;
  changed.OP_RecordingDevice = "alsa_input.usb-Headset-00.analog-stereo";
  changed.OP_RecordingDeviceName = "Headset Analog Stereo";
  // Not stored: a reader keeps its own values of these.
  changed.EditorExe = "other.exe";
  changed.RecordingFile = "/x.wav";
  changed.FullHeight = 5;
  changed.CompactHeight = 6;
  ASSERT_TRUE(SaveSettings(changed));

  TGlobalVars loaded;
  ASSERT_TRUE(LoadSettings(loaded));
  // The expected record is the saved one with the four unstored fields taken from the loaded one,
  // so the comparison covers the stored fields. The two checks after it show that EditorExe and
  // FullHeight kept the reader's own values.
  TGlobalVars expected = changed;
  expected.EditorExe = loaded.EditorExe;
  expected.RecordingFile = loaded.RecordingFile;
  expected.FullHeight = loaded.FullHeight;
  expected.CompactHeight = loaded.CompactHeight;
  EXPECT_EQ(loaded, expected);
  EXPECT_EQ(loaded.EditorExe, "Brevello.exe");
  EXPECT_EQ(loaded.FullHeight, 478);
}

// Bad values are dropped field by field: one that cannot be used leaves its default in place and
// does not stop the rest of the file from being read.
TEST_F(SettingsFileTest, DamagedOrPartialFilesKeepTheDefaults) {
  struct Case {
    const char* name;
    // A std::string can hold the NUL byte that one case starts with; a plain character pointer
    // would end the text there.
    std::string text;
    std::function<void(TGlobalVars&)> expect;  // what differs from the defaults after loading
  };
  // The hot key with a control character is built from two pieces because a 5 directly after \x01
  // would be read as part of the hex escape. The case that is not text at all passes its length,
  // 11, since its first byte is NUL.
  const Case cases[] = {
      {"only the format", "[SYSTEM]\nOP_OutputFormat=2\n", [](TGlobalVars& v) { v.OP_OutputFormat = 2; }},
      {"out of range",
       "[SYSTEM]\nOP_OutputFormat=99\nOutputMP3Presets=-5\nOutputWAVSampleType=1000\nOutputWAVMode=-1\n"
       "OutputMP3VBRBitRateMax=13\nOutputOGGQualityValue=0\nOutputWMAPresets=256\nOP_SchDateWeekly=7\n"
       "[AGC]\nAGCAttackTime=-1\nAGCLowLevel=101\n[Accu]\nAccuAttackTime=9\nAccuReleaseLevel=-93\n",
       [](TGlobalVars&) {}},
      {"ranges hold their ends",
       "[SYSTEM]\nOP_OutputFormat=3\nOutputMP3Presets=0\nOutputWAVSampleType=9\nOutputOGGQualityValue=1\n"
       "[AGC]\nAGCLowLevel=-92\n",
       [](TGlobalVars& v) {
         // Values at the edge are accepted: 1 is taken for OutputOGGQualityValue, where the case
         // before has 0 refused.
         v.OP_OutputFormat = 3;
         v.OutputMP3Presets = 0;
         v.OutputWAVSampleType = 9;
         v.OutputOGGQualityValue = 1;
         v.AGCLowLevel = -92;
       }},
      {"an empty output folder is the default one", "[SYSTEM]\nOP_OutputFolder=\nLastOpenDir=\n",
       [](TGlobalVars& v) { v.LastOpenDir.clear(); }},
      {"text that is no text", std::string("[SYSTEM]\nOP_OutputFolder=\xff\xfe/x\nOP_HotKeyStartRecording=F\x01") + "5\n",
       [](TGlobalVars&) {}},
      {"texts not of their kind",
       "[SYSTEM]\nOP_HotKeyStartRecording=Ctrl+Banana\nOP_HotKeyStopRecording=F99\nOP_SchDateOnce=notadate\n"
       "OP_SchTimeStartAt=99:99:99\nOP_SchTimeStopAt=9:05\n",
       [](TGlobalVars&) {}},
      {"texts of their kind",
       "[SYSTEM]\nOP_HotKeyStartRecording=Shift+Ctrl+R\nOP_HotKeyStopRecording=\nOP_SchDateOnce=2028-02-29\n"
       "OP_SchTimeStartAt=00:00:00\nOP_SchTimeStopAt=23:59:59\n",
       [](TGlobalVars& v) {
         v.OP_HotKeyStartRecording = "Shift+Ctrl+R";
         // An empty hot key is accepted as it stands, unlike an empty output folder, which gives
         // the default folder.
         v.OP_HotKeyStopRecording.clear();
         // 2028 is a leap year, so February 29 is valid; the next case asks for the same day in
         // 2027 and keeps the default.
         v.OP_SchDateOnce = "2028-02-29";
         v.OP_SchTimeStartAt = "00:00:00";
         v.OP_SchTimeStopAt = "23:59:59";
       }},
      {"a day the calendar lacks", "[SYSTEM]\nOP_SchDateOnce=2027-02-29\n", [](TGlobalVars&) {}},
      {"any integer is true", "[system]\noutputmp3cbr=5\nOutputMP3Checksum=-1\n",
       [](TGlobalVars& v) { v.OutputMP3Checksum = true; }},
      {"bad numbers", "[SYSTEM]\nOutputMP3CBR=yes\nOP_OutputFormat=2.0\n[AGC]\nAGCAttackTime=abc\nAGCLowLevel=\n",
       [](TGlobalVars&) {}},
      {"keys in the wrong section", "[AGC]\nOP_OutputFormat=1\n[SYSTEM]\nAccuEnabled=1\n", [](TGlobalVars&) {}},
      {"no sections", "OP_OutputFormat=1\nAGCEnabled=1\n", [](TGlobalVars&) {}},
      {"not text at all", std::string("\x00\xff[\x01]=\n==\n[", 11), [](TGlobalVars&) {}},
      {"empty", "", [](TGlobalVars&) {}},
  };
  const TGlobalVars defaults = DefaultSettings(FixedMoment());
  for (const Case& c : cases) {
    pvx::test::WriteFileBytes(GetSettingsFileName(), c.text);
    // Loading starts from the defaults, so a field that the text omits or spoils has to equal them
    // afterwards.
    TGlobalVars loaded = defaults;
    // The result is true even for an empty or garbled file: it tells that a file was there, not
    // that its contents were good.
    EXPECT_TRUE(LoadSettings(loaded)) << c.name;
    TGlobalVars expected = defaults;
    c.expect(expected);
    EXPECT_EQ(loaded, expected) << c.name;
  }
  // A Boolean read as 5 is written back as 1.
  pvx::test::WriteFileBytes(GetSettingsFileName(), "[SYSTEM]\nOutputMP3CBR=5\n");
  TGlobalVars vars = defaults;
  // Set to false first, so that a true value after loading can come only from the 5 in the file.
  vars.OutputMP3CBR = false;
  ASSERT_TRUE(LoadSettings(vars));
  ASSERT_TRUE(SaveSettings(vars));
  EXPECT_EQ(TIniFile(GetSettingsFileName()).ReadString("SYSTEM", "OutputMP3CBR", ""), "1");
}

// Whatever else a damaged file holds is not written back: the file gets the record and the window's place.
TEST_F(SettingsFileTest, SavingDropsWhatTheRecordDoesNotHold) {
  const TGlobalVars defaults = DefaultSettings(FixedMoment());
  ASSERT_TRUE(SaveSettings(defaults));
  // The text of a plain save serves as the yardstick for the save made after the junk was loaded.
  const std::string clean = pvx::test::ReadFileBytes(GetSettingsFileName());
  std::string junk;
  // A fixed seed gives the same junk on each run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  for (int i = 0; i < 3072; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, which is well defined. The first step turns 12345
    // into 3554416254; shifted right by 16 that is 54236, whose low byte, 220, becomes the first
    // junk character.
    seed = seed * 1103515245 + 12345;
    junk += static_cast<char>(seed >> 16);
  }
  // The line break after the first junk makes [FormPos] start a line of its own. The second junk
  // lands inside [SYSTEM], where its lines could pass for keys of the record.
  pvx::test::WriteFileBytes(GetSettingsFileName(),
                            junk + "\n[FormPos]\nx=12\ny=34\n[SYSTEM]\nOP_OutputFormat=99\n" + junk);
  TGlobalVars vars = defaults;
  ASSERT_TRUE(LoadSettings(vars));
  EXPECT_EQ(vars, defaults);
  ASSERT_TRUE(SaveSettings(vars));
  // The window's section is kept but now follows the record, while the junk is gone and the
  // refused 99 is replaced by the default format.
  EXPECT_EQ(pvx::test::ReadFileBytes(GetSettingsFileName()), clean + "[FormPos]\nx=12\ny=34\n");
}

TEST_F(SettingsFileTest, SettingsFallBackToTheUserFolderWhenTheirOwnCannotBeMade) {
  std::filesystem::create_directories(Config());
  // A plain file holding the folder's name keeps that folder from being created, so both file
  // names move one level up, into Config() itself. The same obstacle in the home folder makes the
  // output folder fall back to home.
  pvx::test::WriteFileBytes(Config() + "/Corvanta", "a file in the way");
  EXPECT_EQ(GetSettingsFileName(), Config() + "/kzvsys9.5.dat");
  EXPECT_EQ(GetListFileName(), Config() + "/kzvlst9.5.dat");
  pvx::test::WriteFileBytes(Home() + "/Corvanta", "a file in the way");
  EXPECT_EQ(DefaultOutputFolder(), Home());
}

TEST_F(SettingsFileTest, FormPositionReadsAndWritesLeftAndTop) {
  // Qt needs an application object before the first widget is made.
  pvx::test::OffscreenApplication();
  QWidget window;
  // The size matters below: 200 and 100 are subtracted from the screen's edges to get the expected
  // places.
  window.resize(200, 100);
  MoveWindowTo(&window, {100, 50});

  // Nothing stored yet: the window stays.
  LoadFormPosition("FormPos", &window, "");
  EXPECT_EQ(WindowPosition(&window).Left, 100);
  EXPECT_EQ(WindowPosition(&window).Top, 50);

  // A left of -30 is pulled to the screen's edge at 0 while 40 stays. The file name of blanks in
  // the next call stands for the settings file, as the empty one does.
  pvx::test::WriteFileBytes(GetSettingsFileName(), "[FormPos]\nx=-30\ny=40\n");
  LoadFormPosition("FormPos", &window, "   ");
  EXPECT_EQ(WindowPosition(&window).Left, 0);
  EXPECT_EQ(WindowPosition(&window).Top, 40);

  // A place off the screen, saved on a larger monitor, comes back onto the screen there is.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // QRect::right() is the last pixel inside, so right() + 1 is the edge: on a screen 800 wide
  // starting at 0, 799 + 1 - 200 puts the window at 600. The last case uses the largest int, to
  // which a width cannot be added without overflow.
  const struct {
    const char* text;
    int left, top;
  } offScreen[] = {{"[FormPos]\nx=40\ny=99999\n", 40, screen.bottom() + 1 - 100},
                   {"[FormPos]\nx=99999\ny=99999\n", screen.right() + 1 - 200, screen.bottom() + 1 - 100},
                   {"[FormPos]\nx=2147483647\ny=30\n", screen.right() + 1 - 200, 30}};
  for (const auto& c : offScreen) {
    pvx::test::WriteFileBytes(GetSettingsFileName(), c.text);
    LoadFormPosition("FormPos", &window, "");
    EXPECT_EQ(WindowPosition(&window).Left, c.left) << c.text;
    EXPECT_EQ(WindowPosition(&window).Top, c.top) << c.text;
  }

  MoveWindowTo(&window, {321, 123});
  ASSERT_TRUE(SaveFormPosition("FormPos", &window, ""));
  EXPECT_EQ(pvx::test::ReadFileBytes(GetSettingsFileName()), "[FormPos]\nx=321\ny=123\n");

  const std::string other = Home() + "/pos.ini";
  ASSERT_TRUE(SaveFormPosition("Elsewhere", &window, other));
  // The window is moved away first, so that finding it at 321, 123 again proves that the load
  // moved it.
  MoveWindowTo(&window, {0, 0});
  LoadFormPosition("Elsewhere", &window, other);
  EXPECT_EQ(WindowPosition(&window).Left, 321);
  EXPECT_EQ(WindowPosition(&window).Top, 123);
}

TEST_F(SettingsFileTest, VersionFileAndRegistryValues) {
  // The name is joined without a separator, so ExecutableFolder has to end in one.
  EXPECT_EQ(GetVersionFileName(), ExecutableFolder() + "lame_KZV.dll");
  const std::string version = Home() + "/lame_KZV.dll";
  // A missing file and a file without the key in [SYSTEM] both give an empty version.
  EXPECT_EQ(ReadVersion(version), "");
  pvx::test::WriteFileBytes(version, "[OTHER]\nVersion=1\n");
  EXPECT_EQ(ReadVersion(version), "");
  // With Windows line ends, the carriage return must not become part of the version.
  pvx::test::WriteFileBytes(version, "[SYSTEM]\r\nVersion=9.5.1\r\n");
  EXPECT_EQ(ReadVersion(version), "9.5.1");

  // The root and the key constant together select the section, and the value name becomes the INI
  // key.
  ASSERT_TRUE(RegWriteString("AppPath", "/opt/corvanta/Play.exe", TRegistryRoot::LocalMachine, kToolbarPlayKey));
  ASSERT_TRUE(RegWriteString("AppPath", "/opt/corvanta/Corvanta", TRegistryRoot::CurrentUser, kToolbarRecordKey));
  const TIniFile registry(RegistryFileName(kApplicationTitle));
  EXPECT_EQ(registry.ReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Conduit\\AppPaths\\Play.exe", "AppPath", ""),
            "/opt/corvanta/Play.exe");
  EXPECT_EQ(registry.ReadString("HKEY_CURRENT_USER\\SOFTWARE\\Conduit\\AppPaths\\RecordAudio.exe", "AppPath", ""),
            "/opt/corvanta/Corvanta");
  // A line break would split the value over two lines of the INI file, so the write is refused.
  EXPECT_FALSE(RegWriteString("AppPath", "two\nlines", TRegistryRoot::CurrentUser, kToolbarPlayKey));
}

}  // namespace
}  // namespace pvx::recorder
