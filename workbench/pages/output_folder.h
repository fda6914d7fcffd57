// What the commands that write into a folder of the user's choice share: the folder picker with its title,
// the making of the output folder, and the busy cursor for the length of the work.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "workbench/pages/dialog_services.h"

namespace pvx {

// Asks for the output folder with this title; the chosen folder, nothing when cancelled.
using TFolderChooser = std::function<std::optional<std::string>(QWidget* owner, const std::string& title)>;

// The picker of the desktop (BrowseForFolder).
TFolderChooser DesktopFolderChooser();

// The title of every output-folder picker.
inline constexpr char kSelectFolderTitle[] = "Please select a folder";

// The folder picker titled kSelectFolderTitle.
std::optional<std::string> ChooseOutputFolder(const TPageContext& context, const TFolderChooser& chooseFolder);

// Makes the folder with its missing parents. A folder that cannot be made is not reported here: the write
// into it fails and says so.
void ForceFolder(const std::string& folder);

// The busy cursor from construction to destruction, however the command ends.
class TBusy {
public:
  TBusy();
  ~TBusy();
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;
};

}  // namespace pvx
