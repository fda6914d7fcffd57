// The two global hot keys that start and stop recordings, registered through the hot-key manager as the
// settings say. A key that cannot be registered (another program holds it) is reported, not ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recorder/app/global_vars.h"
#include "recorder/app/recorder_commands.h"
#include "recorder/hotkeys/hot_key_manager.h"

namespace pvx::recorder {

class TRecordingHotKeys {
public:
  // Takes the manager's key presses.
  TRecordingHotKeys(THotKeyManager& manager, TRecorderCommands& commands);

  // Unregisters the keys registered before, then registers the start and stop keys when the settings turn
  // hot keys on. Answers a message for the user naming the keys that could not be registered, or "".
  std::string ApplyHotKeys(const TGlobalVars& vars);

  // The shortcuts the record and record-stop commands take while the window has the focus: the hot keys
  // while they are on, else 0.
  std::uint32_t StartShortCut() const { return fStart; }
  std::uint32_t StopShortCut() const { return fStop; }

  // A registered key was pressed: the start key runs the record command, the stop key the record-stop one.
  void HotKeyPressed(std::uint32_t hotKey);

private:
  THotKeyManager& fManager;
  TRecorderCommands& fCommands;
  std::uint32_t fStart = 0;
  std::uint32_t fStop = 0;
  std::vector<std::uint32_t> fRegistered;
};

}  // namespace pvx::recorder
