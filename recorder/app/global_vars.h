// The recorder's settings record: every user choice, the product constants and the two window heights.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace pvx::recorder {

// The application title: the caption, the settings folder's name, the registry file's program.
inline constexpr char kApplicationTitle[] = "Corvanta";

struct TGlobalVars {
  // Product constants, never stored.
  std::string EditorExe = "Brevello.exe";
  std::string EditorName = "Brevello";
  std::string HomePage = "https://www.corvanta.example/";
  std::string VistaHelpPage = "https://www.corvanta.example/vistaproblem/";
  std::string EditorPage = "https://www.brevello.example/";
  std::string SupportMail = "mailto:support@corvanta.example";
  std::string WelcomePage = "https://www.corvanta.example/welcome.htm";

  bool ShowTroubleshooter = false;
  std::string LastOpenDir;
  std::string RecordingFile;  // the file being recorded; never stored
  std::int32_t FullHeight = 478;
  std::int32_t CompactHeight = 241;

  std::uint8_t OutputWAVType = 0;
  std::uint8_t OutputWAVPersets = 1;
  std::uint8_t OutputWAVSampleType = 7;
  std::uint8_t OutputWAVBitesPerSample = 1;
  std::uint8_t OutputWAVMode = 0;
  std::uint8_t OutputMP3Type = 0;
  std::uint8_t OutputMP3Presets = 8;
  std::uint8_t OutputMP3Mode = 0;
  bool OutputMP3CBR = true;
  std::uint8_t OutputMP3CBRBitRate = 10;
  std::uint8_t OutputMP3VBRBitRateMin = 8;
  std::uint8_t OutputMP3VBRBitRateMax = 12;
  bool OutputMP3QualityLevel = true;
  std::int32_t OutputMP3QualityLevelValue = 2;
  std::uint8_t OutputMP3ABRBitRate = 10;
  bool OutputMP3WriteXING = true;
  bool OutputMP3Checksum = false;
  std::uint8_t OutputOGGType = 0;
  std::uint8_t OutputOGGPresets = 4;
  std::uint8_t OutputOGGMode = 0;
  bool OutputOGGABR = false;
  std::uint8_t OutputOGGABRBitRate = 4;
  std::int32_t OutputOGGQualityValue = 60;
  std::uint8_t OutputWMAPresets = 5;

  std::string OP_OutputFolder;
  std::uint8_t OP_OutputFormat = 0;
  bool OP_AutoMakeName = true;
  bool OP_SetTop = true;
  bool OP_ActiveHotKey = true;
  std::string OP_HotKeyStartRecording = "F2";
  std::string OP_HotKeyStopRecording = "F3";
  bool OP_EnableSchRecording = false;
  std::uint8_t OP_SchDate = 0;
  std::string OP_SchDateOnce;
  std::int32_t OP_SchDateWeekly = 0;
  std::string OP_SchTimeStartAt;
  std::string OP_SchTimeStopAt;

  bool AGCEnabled = false;
  std::int32_t AGCAttackTime = 4;
  std::int32_t AGCHightLevel = -10;
  std::int32_t AGCLowLevel = -40;
  bool AccuEnabled = false;
  std::int32_t AccuAttackTime = 100;
  std::int32_t AccuReleaseTime = 300;
  std::int32_t AccuAttackLevel = -45;
  std::int32_t AccuReleaseLevel = -45;

  // The recording device the user chose, by the sound server's name for it and by the name shown; empty
  // for the server's default.
  std::string OP_RecordingDevice;
  std::string OP_RecordingDeviceName;

  bool OP_ShowMixerWindows = false;
  bool OP_ShowBottomPanel = true;
  bool DeleteFromDisk = true;

  bool operator==(const TGlobalVars&) const = default;
};

// The one record of the running program, used on the user-interface thread only.
extern TGlobalVars GlobalVars;

// The date and time texts of the schedule. Fixed forms stand in for the system's short date and long time
// formats, so that the settings file means the same under every locale: "yyyy-mm-dd" and 24-hour
// "hh:nn:ss".
std::string ShortDateText(const std::tm& moment);
std::string LongTimeText(const std::tm& moment);

// The default output folder: the user's documents folder followed by the application title, created when
// missing; the documents folder itself when that cannot be made.
std::string DefaultOutputFolder();

// Every default: the fixed ones, the user's music folder as LastOpenDir, the default output folder (made
// when missing), and the schedule at the given local moment.
TGlobalVars DefaultSettings(const std::tm& now);

}  // namespace pvx::recorder
