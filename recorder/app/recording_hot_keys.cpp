/*
 * Turns the two shortcut texts of the settings into registered hot keys and routes their presses
 * to the recorder's commands. ApplyHotKeys rebuilds the registrations on every call, and
 * HotKeyPressed compares a pressed code with the fStart and fStop that call left.
 */
#include "recorder/app/recording_hot_keys.h"

#include <algorithm>

#include "recorder/app/shortcut_text.h"

namespace pvx::recorder {

TRecordingHotKeys::TRecordingHotKeys(THotKeyManager& manager, TRecorderCommands& commands)
    : fManager(manager), fCommands(commands) {
  fManager.OnHotKeyPressed = [this](std::uint32_t hotKey, std::uint16_t) { HotKeyPressed(hotKey); };
}

std::string TRecordingHotKeys::ApplyHotKeys(const TGlobalVars& vars) {
  for (std::uint32_t key : fRegistered) fManager.RemoveHotKey(key);
  fRegistered.clear();
  // Zeroed before the early return, so that with hot keys off no press matches.
  fStart = fStop = 0;
  if (!vars.OP_ActiveHotKey) return "";

  fStart = TextToShortCut(vars.OP_HotKeyStartRecording);
  fStop = TextToShortCut(vars.OP_HotKeyStopRecording);
  std::vector<std::string> refused;
  for (const auto& [key, text] : {std::pair{fStart, vars.OP_HotKeyStartRecording},
                                  std::pair{fStop, vars.OP_HotKeyStopRecording}}) {
    // No key, or the same key for both commands, registers nothing more.
    if (key == 0 || std::find(fRegistered.begin(), fRegistered.end(), key) != fRegistered.end()) continue;
    // Only accepted keys enter fRegistered, so the next call removes just those; a refused one
    // still stays in fStart or fStop.
    if (fManager.AddHotKey(key) != 0)
      fRegistered.push_back(key);
    else
      refused.push_back(text);
  }
  if (refused.empty()) return "";
  std::string names;
  for (const std::string& text : refused) names += (names.empty() ? "" : " and ") + text;
  const bool several = refused.size() > 1;
  return (several ? "The hot keys " : "The hot key ") + names + (several ? " are" : " is") +
         " already used by another program and cannot start or stop recordings. Please choose another key in "
         "Options.";
}

void TRecordingHotKeys::HotKeyPressed(std::uint32_t hotKey) {
  // An unset fStart or fStop is 0 too and would match.
  if (hotKey == 0) return;
  if (hotKey == fStart)
    fCommands.RecordCommand();
  else if (hotKey == fStop)
    fCommands.RecordStopCommand();
}

}  // namespace pvx::recorder
