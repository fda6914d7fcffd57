// What the commands that write into a folder of the user's choice share: the folder picker with its title,
// the making of the output folder, the writing of an output file, and the busy cursor for the length of the
// work.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "workbench/pages/dialog_services.h"

namespace pvx {

// Asks for the output folder with this title; the chosen folder, nothing when cancelled.
using TFolderChooser = std::function<std::optional<std::string>(QWidget* owner, const std::string& title)>;

// The picker of the desktop (BrowseForFolder). Each opens on the folder it answered last.
TFolderChooser DesktopFolderChooser();

// The title of every output-folder picker.
inline constexpr char kSelectFolderTitle[] = "Please select a folder";

// The folder picker titled kSelectFolderTitle.
std::optional<std::string> ChooseOutputFolder(const TPageContext& context, const TFolderChooser& chooseFolder);

// Makes the folder with its missing parents. A folder that cannot be made is told with its name and the
// system's reason (a read-only disk, no permission), which a write into it would hide behind "No such file
// or directory"; false then.
bool ForceFolder(const TMessageFunction& message, const std::string& folder);

// Writes bytes as the whole of the output file at path, replacing an earlier file only once all of them are
// written, so that a full disk leaves the earlier output as it was. A failure is told with the file's name
// and the reason; false then.
bool WriteOutputFile(const TPageContext& context, const std::string& path, std::string_view bytes);

// The busy cursor from construction to destruction, however the command ends.
class TBusy {
public:
  TBusy();
  ~TBusy();
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;
};

}  // namespace pvx
