#include "recorder/app/settings_file.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <type_traits>
#include <variant>

#include "platform/os/ini_file.h"
#include "platform/os/user_folders.h"
#include "platform/ui/window_placement.h"
#include "recorder/app/schedule_texts.h"
#include "recorder/app/setting_ranges.h"
#include "recorder/app/shortcut_text.h"
#include "workbench/util/util_funcs.h"

namespace pvx::recorder {

namespace {

using TByteField = std::uint8_t TGlobalVars::*;
using TIntegerField = std::int32_t TGlobalVars::*;
using TBooleanField = bool TGlobalVars::*;
using TTextField = std::string TGlobalVars::*;

struct TSettingKey {
  const char* Section;
  const char* Name;  // the key, named as the field
  std::variant<TByteField, TIntegerField, TBooleanField, TTextField> Field;
  // The values a number may take; one outside leaves the field at its default.
  TValueRange Range{};
  // The texts a text key may hold, when not any text; another leaves the field at its default.
  bool (*Readable)(const std::string&) = nullptr;
};

// A hot key names a key the hot keys can register, or none at all.
bool IsHotKeyText(const std::string& text) { return text.empty() || TextToShortCut(text) != 0; }
bool IsScheduleDate(const std::string& text) { return ParseShortDate(text).has_value(); }
bool IsScheduleTime(const std::string& text) { return ParseLongTime(text).has_value(); }
// An empty output folder would put recordings in whatever folder the program was started from.
bool IsNonEmptyText(const std::string& text) { return !text.empty(); }

#define PVX_SETTING(section, field) TSettingKey{section, #field, &TGlobalVars::field}
// A number key takes a range or its two ends.
#define PVX_NUMBER(section, field, ...) TSettingKey{section, #field, &TGlobalVars::field, TValueRange{__VA_ARGS__}}
// A text key takes the check of its texts.
#define PVX_TEXT(section, field, readable) TSettingKey{section, #field, &TGlobalVars::field, {}, readable}

// Every stored key, in the order in which the file is read and written.
const TSettingKey kSettingKeys[] = {
    PVX_NUMBER("SYSTEM", OutputWAVType, 0, 1),
    PVX_NUMBER("SYSTEM", OutputWAVPersets, 0, 2),
    PVX_NUMBER("SYSTEM", OutputWAVSampleType, 0, 9),
    PVX_NUMBER("SYSTEM", OutputWAVBitesPerSample, 0, 3),
    PVX_NUMBER("SYSTEM", OutputWAVMode, 0, 1),
    PVX_NUMBER("SYSTEM", OutputMP3Type, 0, 1),
    PVX_NUMBER("SYSTEM", OutputMP3Presets, 0, 10),
    PVX_NUMBER("SYSTEM", OutputMP3Mode, 0, 3),
    PVX_SETTING("SYSTEM", OutputMP3CBR),
    PVX_NUMBER("SYSTEM", OutputMP3CBRBitRate, 0, 13),
    PVX_NUMBER("SYSTEM", OutputMP3VBRBitRateMin, 0, 12),
    PVX_NUMBER("SYSTEM", OutputMP3VBRBitRateMax, 0, 12),
    PVX_SETTING("SYSTEM", OutputMP3QualityLevel),
    PVX_NUMBER("SYSTEM", OutputMP3QualityLevelValue, 0, 9),
    PVX_NUMBER("SYSTEM", OutputMP3ABRBitRate, 0, 13),
    PVX_SETTING("SYSTEM", OutputMP3WriteXING),
    PVX_SETTING("SYSTEM", OutputMP3Checksum),
    PVX_NUMBER("SYSTEM", OutputOGGType, 0, 1),
    PVX_NUMBER("SYSTEM", OutputOGGPresets, 0, 6),
    PVX_NUMBER("SYSTEM", OutputOGGMode, 0, 1),
    PVX_SETTING("SYSTEM", OutputOGGABR),
    PVX_NUMBER("SYSTEM", OutputOGGABRBitRate, 0, 6),
    PVX_NUMBER("SYSTEM", OutputOGGQualityValue, 1, 100),
    PVX_NUMBER("SYSTEM", OutputWMAPresets, 0, 6),
    PVX_SETTING("AGC", AGCEnabled),
    PVX_NUMBER("AGC", AGCAttackTime, kAGCAttackTimeRange),
    PVX_NUMBER("AGC", AGCHightLevel, kLevelRange),
    PVX_NUMBER("AGC", AGCLowLevel, kLevelRange),
    PVX_SETTING("Accu", AccuEnabled),
    PVX_NUMBER("Accu", AccuAttackTime, kAccuAttackTimeRange),
    PVX_NUMBER("Accu", AccuReleaseTime, kAccuReleaseTimeRange),
    PVX_NUMBER("Accu", AccuAttackLevel, kLevelRange),
    PVX_NUMBER("Accu", AccuReleaseLevel, kLevelRange),
    PVX_TEXT("SYSTEM", OP_OutputFolder, IsNonEmptyText),
    PVX_NUMBER("SYSTEM", OP_OutputFormat, 0, 3),
    PVX_SETTING("SYSTEM", OP_AutoMakeName),
    PVX_SETTING("SYSTEM", OP_SetTop),
    PVX_SETTING("SYSTEM", OP_ActiveHotKey),
    PVX_TEXT("SYSTEM", OP_HotKeyStartRecording, IsHotKeyText),
    PVX_TEXT("SYSTEM", OP_HotKeyStopRecording, IsHotKeyText),
    PVX_SETTING("SYSTEM", OP_EnableSchRecording),
    PVX_NUMBER("SYSTEM", OP_SchDate, 0, 2),
    PVX_TEXT("SYSTEM", OP_SchDateOnce, IsScheduleDate),
    PVX_NUMBER("SYSTEM", OP_SchDateWeekly, 0, 6),
    PVX_TEXT("SYSTEM", OP_SchTimeStartAt, IsScheduleTime),
    PVX_TEXT("SYSTEM", OP_SchTimeStopAt, IsScheduleTime),
    PVX_SETTING("SYSTEM", ShowTroubleshooter),
    PVX_SETTING("SYSTEM", OP_ShowMixerWindows),
    PVX_SETTING("SYSTEM", OP_ShowBottomPanel),
    PVX_SETTING("SYSTEM", LastOpenDir),
    PVX_SETTING("SYSTEM", DeleteFromDisk),
    PVX_SETTING("SYSTEM", OP_RecordingDevice),
    PVX_SETTING("SYSTEM", OP_RecordingDeviceName),
};

#undef PVX_SETTING
#undef PVX_NUMBER
#undef PVX_TEXT

// Text as the settings hold it: UTF-8 without control characters.
bool IsSettingText(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }) &&
         QString::fromUtf8(text).toUtf8().toStdString() == text;
}

// A value out of its range, a number that is none, or text that is no text or not of its key's kind leaves
// the field's default.
void ReadKey(const TIniFile& file, const TSettingKey& key, TGlobalVars& vars) {
  std::visit(
      [&](auto field) {
        auto& value = vars.*field;
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, bool>) {
          value = file.ReadBool(key.Section, key.Name, value);
        } else if constexpr (std::is_same_v<T, std::string>) {
          const std::string text = file.ReadString(key.Section, key.Name, value);
          if (IsSettingText(text) && (!key.Readable || key.Readable(text))) value = text;
        } else {
          const std::int32_t number = file.ReadInteger(key.Section, key.Name, value);
          if (number >= key.Range.Low && number <= key.Range.High) value = static_cast<T>(number);
        }
      },
      key.Field);
}

bool WriteKey(TIniFile& file, const TSettingKey& key, const TGlobalVars& vars) {
  return std::visit(
      [&](auto field) {
        const auto& value = vars.*field;
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, bool>)
          return file.WriteBool(key.Section, key.Name, value);
        else if constexpr (std::is_same_v<T, std::string>)
          return file.WriteString(key.Section, key.Name, value);
        else
          return file.WriteInteger(key.Section, key.Name, value);
      },
      key.Field);
}

// The settings folder, made when missing; the user's settings folder itself when it cannot be made.
std::string SettingsFolder() {
  const std::string appData = AddTrailingBackslash(GetShellFolder("AppData"));
  const std::string folder = AddTrailingBackslash(appData + kApplicationTitle);
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) std::filesystem::create_directories(folder, error);
  return std::filesystem::is_directory(folder, error) ? folder : appData;
}

std::string PositionFileName(const std::string& fileName) {
  return fileName.find_first_not_of(' ') == std::string::npos ? GetSettingsFileName() : fileName;
}

}  // namespace

std::string GetSettingsFileName() { return SettingsFolder() + "kzvsys9.5.dat"; }

std::string GetListFileName() { return SettingsFolder() + "kzvlst9.5.dat"; }

bool LoadSettings(TGlobalVars& vars) {
  const std::string fileName = GetSettingsFileName();
  std::error_code error;
  if (!std::filesystem::exists(fileName, error)) {
    SaveSettings(vars);
    return false;
  }
  const TIniFile file(fileName);
  for (const TSettingKey& key : kSettingKeys) ReadKey(file, key, vars);
  return true;
}

bool SaveSettings(const TGlobalVars& vars) {
  TIniFile file(GetSettingsFileName());
  // The file gets the record and the window's place, nothing else it may have gathered (damage, say).
  const std::string left = file.ReadString(kFormPositionSection, "x", "");
  const std::string top = file.ReadString(kFormPositionSection, "y", "");
  file.Clear();
  bool written = true;
  for (const TSettingKey& key : kSettingKeys) written = WriteKey(file, key, vars) && written;
  if (!left.empty()) file.WriteString(kFormPositionSection, "x", left);
  if (!top.empty()) file.WriteString(kFormPositionSection, "y", top);
  written = file.UpdateFile() && written;
  RegWriteString("Path", vars.OP_OutputFolder, TRegistryRoot::CurrentUser, kToolbarPlayKey);
  return written;
}

void LoadFormPosition(const std::string& section, TWindowHandle window, const std::string& fileName) {
  const TIniFile file(PositionFileName(fileName));
  const TWindowPosition current = WindowPosition(window);
  const std::int32_t left = file.ReadInteger(section, "x", current.Left);
  const std::int32_t top = file.ReadInteger(section, "y", current.Top);
  PlaceOnScreen(window, {left < 0 ? 0 : left, top < 0 ? 0 : top});
}

bool SaveFormPosition(const std::string& section, TWindowHandle window, const std::string& fileName) {
  TIniFile file(PositionFileName(fileName));
  const TWindowPosition current = WindowPosition(window);
  return file.WriteInteger(section, "x", current.Left) && file.WriteInteger(section, "y", current.Top) &&
         file.UpdateFile();
}

std::string GetVersionFileName() { return ExecutableFolder() + kVersionFileName; }

std::string ReadVersion(const std::string& versionFileName) {
  return TIniFile(versionFileName).ReadString("SYSTEM", "Version", "");
}

bool RegWriteString(const std::string& valueName, const std::string& value, TRegistryRoot root,
                    const std::string& keyPath) {
  return RegistryWriteString(kApplicationTitle, root, keyPath, valueName, value);
}

}  // namespace pvx::recorder
