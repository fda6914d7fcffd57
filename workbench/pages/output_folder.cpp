#include "workbench/pages/output_folder.h"

#include <filesystem>
#include <system_error>

#include "workbench/util/util_funcs.h"

namespace pvx {

TFolderChooser DesktopFolderChooser() {
  return [](QWidget* owner, const std::string& title) -> std::optional<std::string> {
    std::string folder;
    if (!BrowseForFolder(owner, folder, title, "")) return std::nullopt;
    return folder;
  };
}

std::optional<std::string> ChooseOutputFolder(const TPageContext& context, const TFolderChooser& chooseFolder) {
  return chooseFolder(context.Owner, kSelectFolderTitle);
}

void ForceFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
}

TBusy::TBusy() { BeginBusy(); }

TBusy::~TBusy() { EndBusy(); }

}  // namespace pvx
