// The recorder's settings file (INI text in the user's settings folder), the window-position section, the
// version file beside the program, and the registry values written for an outside toolbar.
#pragma once

#include <string>

#include "platform/os/registry.h"
#include "platform/ui/window_handle.h"
#include "recorder/app/global_vars.h"

namespace pvx::recorder {

// The key under which the toolbar finds the recorder.
inline constexpr char kToolbarPlayKey[] = "SOFTWARE\\Conduit\\AppPaths\\Play.exe";
inline constexpr char kToolbarRecordKey[] = "SOFTWARE\\Conduit\\AppPaths\\RecordAudio.exe";

// Full paths of the settings file "kzvsys9.5.dat" and the recordings list "kzvlst9.5.dat": in the
// application's folder under the user's settings folder, made when missing, or directly in the user's
// settings folder when it cannot be made.
std::string GetSettingsFileName();
std::string GetListFileName();

// Reads every stored key into the record, a missing key or an unreadable number keeping the record's value.
// When there is no settings file, writes one with the record's values instead and answers false.
bool LoadSettings(TGlobalVars& vars);

// Writes every stored key, then the toolbar's "Path" value (whose failure is ignored). False when the
// settings file could not be written.
bool SaveSettings(const TGlobalVars& vars);

// The section of the main window's place in the settings file.
inline constexpr char kFormPositionSection[] = "FormPos";

// Read and write the window's left and top as "x" and "y" of the section in the file, the settings file
// when the name is blank. A negative coordinate read becomes 0; a missing or unreadable one keeps the
// window's; a place off the screens (saved on a larger monitor) moves onto one, and one at the screen's top
// comes down for the title bar to show.
void LoadFormPosition(const std::string& section, TWindowHandle window, const std::string& fileName);
bool SaveFormPosition(const std::string& section, TWindowHandle window, const std::string& fileName);

// The version file, beside the program: INI text despite its name.
inline constexpr char kVersionFileName[] = "lame_KZV.dll";
std::string GetVersionFileName();
// "Version" of section "SYSTEM" of the version file; empty when the file or the key is missing.
std::string ReadVersion(const std::string& versionFileName);

// Writes one text value into the recorder's registry. False when it could not be written; callers that
// write several values in a row stop at the first failure.
bool RegWriteString(const std::string& valueName, const std::string& value, TRegistryRoot root,
                    const std::string& keyPath);

}  // namespace pvx::recorder
