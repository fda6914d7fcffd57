// The folder picker: a modal dialog in which the user chooses a folder of the file system, with a callback
// that is told when the picker opens and when the selection changes, and may steer the picker then.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/window_handle.h"

namespace pvx {

enum class TFolderPickerMessage : std::uint32_t { Initialized = 1, SelectionChanged = 2 };

// What a callback may do to the open picker.
class TFolderPicker {
public:
  virtual ~TFolderPicker() = default;
  // Opens the folder of that path; an empty path changes nothing.
  virtual void SetSelection(const std::string& path) = 0;
  // The line of text that the picker shows under its folder list.
  virtual void SetStatusText(const std::string& text) = 0;
  // Enables or disables the button that accepts the selection, until the selection changes again.
  virtual void EnableOK(bool enable) = 0;
};

// Called with Initialized (and an empty path) before the picker shows, and with SelectionChanged and the
// newly selected item's path, empty when that item is not an existing folder.
using TFolderPickerCallback =
    std::function<void(TFolderPicker& picker, TFolderPickerMessage message, const std::string& path)>;

// Shows the picker centred on the owner, starting in root when root is not empty. True, with the chosen
// folder's path in folder, when the user accepted a folder; false, folder unchanged, when cancelled.
bool PickFolder(TWindowHandle owner, const std::string& title, const std::string& root,
                const TFolderPickerCallback& callback, std::string& folder);

}  // namespace pvx
