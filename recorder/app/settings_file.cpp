#include "recorder/app/settings_file.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <type_traits>
#include <variant>

#include "platform/os/ini_file.h"
#include "platform/os/user_folders.h"
#include "platform/ui/window_placement.h"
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
};

#define PVX_SETTING(section, field) TSettingKey{section, #field, &TGlobalVars::field}

// Every stored key, in the order in which the file is read and written.
const TSettingKey kSettingKeys[] = {
    PVX_SETTING("SYSTEM", OutputWAVType),
    PVX_SETTING("SYSTEM", OutputWAVPersets),
    PVX_SETTING("SYSTEM", OutputWAVSampleType),
    PVX_SETTING("SYSTEM", OutputWAVBitesPerSample),
    PVX_SETTING("SYSTEM", OutputWAVMode),
    PVX_SETTING("SYSTEM", OutputMP3Type),
    PVX_SETTING("SYSTEM", OutputMP3Presets),
    PVX_SETTING("SYSTEM", OutputMP3Mode),
    PVX_SETTING("SYSTEM", OutputMP3CBR),
    PVX_SETTING("SYSTEM", OutputMP3CBRBitRate),
    PVX_SETTING("SYSTEM", OutputMP3VBRBitRateMin),
    PVX_SETTING("SYSTEM", OutputMP3VBRBitRateMax),
    PVX_SETTING("SYSTEM", OutputMP3QualityLevel),
    PVX_SETTING("SYSTEM", OutputMP3QualityLevelValue),
    PVX_SETTING("SYSTEM", OutputMP3ABRBitRate),
    PVX_SETTING("SYSTEM", OutputMP3WriteXING),
    PVX_SETTING("SYSTEM", OutputMP3Checksum),
    PVX_SETTING("SYSTEM", OutputOGGType),
    PVX_SETTING("SYSTEM", OutputOGGPresets),
    PVX_SETTING("SYSTEM", OutputOGGMode),
    PVX_SETTING("SYSTEM", OutputOGGABR),
    PVX_SETTING("SYSTEM", OutputOGGABRBitRate),
    PVX_SETTING("SYSTEM", OutputOGGQualityValue),
    PVX_SETTING("SYSTEM", OutputWMAPresets),
    PVX_SETTING("AGC", AGCEnabled),
    PVX_SETTING("AGC", AGCAttackTime),
    PVX_SETTING("AGC", AGCHightLevel),
    PVX_SETTING("AGC", AGCLowLevel),
    PVX_SETTING("Accu", AccuEnabled),
    PVX_SETTING("Accu", AccuAttackTime),
    PVX_SETTING("Accu", AccuReleaseTime),
    PVX_SETTING("Accu", AccuAttackLevel),
    PVX_SETTING("Accu", AccuReleaseLevel),
    PVX_SETTING("SYSTEM", OP_OutputFolder),
    PVX_SETTING("SYSTEM", OP_OutputFormat),
    PVX_SETTING("SYSTEM", OP_AutoMakeName),
    PVX_SETTING("SYSTEM", OP_SetTop),
    PVX_SETTING("SYSTEM", OP_ActiveHotKey),
    PVX_SETTING("SYSTEM", OP_HotKeyStartRecording),
    PVX_SETTING("SYSTEM", OP_HotKeyStopRecording),
    PVX_SETTING("SYSTEM", OP_EnableSchRecording),
    PVX_SETTING("SYSTEM", OP_SchDate),
    PVX_SETTING("SYSTEM", OP_SchDateOnce),
    PVX_SETTING("SYSTEM", OP_SchDateWeekly),
    PVX_SETTING("SYSTEM", OP_SchTimeStartAt),
    PVX_SETTING("SYSTEM", OP_SchTimeStopAt),
    PVX_SETTING("SYSTEM", ShowTroubleshooter),
    PVX_SETTING("SYSTEM", OP_ShowMixerWindows),
    PVX_SETTING("SYSTEM", OP_ShowBottomPanel),
    PVX_SETTING("SYSTEM", LastOpenDir),
    PVX_SETTING("SYSTEM", DeleteFromDisk),
};

#undef PVX_SETTING

void ReadKey(const TIniFile& file, const TSettingKey& key, TGlobalVars& vars) {
  std::visit(
      [&](auto field) {
        auto& value = vars.*field;
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::uint8_t>)
          value = static_cast<std::uint8_t>(file.ReadInteger(key.Section, key.Name, value));
        else if constexpr (std::is_same_v<T, std::int32_t>)
          value = file.ReadInteger(key.Section, key.Name, value);
        else if constexpr (std::is_same_v<T, bool>)
          value = file.ReadBool(key.Section, key.Name, value);
        else
          value = file.ReadString(key.Section, key.Name, value);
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
  bool written = true;
  for (const TSettingKey& key : kSettingKeys) written = WriteKey(file, key, vars) && written;
  written = file.UpdateFile() && written;
  RegWriteString("Path", vars.OP_OutputFolder, TRegistryRoot::CurrentUser, kToolbarPlayKey);
  return written;
}

void LoadFormPosition(const std::string& section, TWindowHandle window, const std::string& fileName) {
  const TIniFile file(PositionFileName(fileName));
  const TWindowPosition current = WindowPosition(window);
  const std::int32_t left = file.ReadInteger(section, "x", current.Left);
  const std::int32_t top = file.ReadInteger(section, "y", current.Top);
  MoveWindowTo(window, {left < 0 ? 0 : left, top < 0 ? 0 : top});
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
