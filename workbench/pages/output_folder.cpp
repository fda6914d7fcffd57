#include "workbench/pages/output_folder.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/os/file_stream.h"
#include "platform/ui/file_dialogs.h"
#include "workbench/util/util_funcs.h"

namespace pvx {

TFolderChooser DesktopFolderChooser() {
  // Each picker opens on the folder chosen last, where the user most likely wants the next output too - unless
  // a command could not use that folder, which is no place to send the user back to.
  return [last = std::make_shared<std::string>()](QWidget* owner, const std::string& title) -> std::optional<std::string> {
    std::string folder = IsRememberedFolder(QString::fromStdString(*last)) ? *last : std::string();
    if (!BrowseForFolder(owner, folder, title, "")) return std::nullopt;
    *last = folder;
    return folder;
  };
}

std::optional<std::string> ChooseOutputFolder(const TPageContext& context, const TFolderChooser& chooseFolder) {
  return chooseFolder(context.Owner, kSelectFolderTitle);
}

bool ForceFolder(const TMessageFunction& message, const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!error) return true;
  ForgetFolder(QString::fromStdString(folder));
  message(FromQString(QStringLiteral("Cannot create folder \"%1\": %2.")
                          .arg(QString::fromStdString(folder), QString::fromLocal8Bit(std::strerror(error.value())))),
          TMessageIcon::Error);
  return false;
}

bool WriteOutputFile(const TPageContext& context, const std::string& path, std::string_view bytes) {
  const int error = ReplaceFileContents(path, bytes);
  if (error == 0) return true;
  ForgetFolder(QString::fromStdString(path));
  context.Message(FromQString(QStringLiteral("Cannot create file \"%1\": %2.")
                                  .arg(QString::fromStdString(path), QString::fromLocal8Bit(std::strerror(error)))),
                  TMessageIcon::Error);
  return false;
}

TBusy::TBusy() { BeginBusy(); }

TBusy::~TBusy() { EndBusy(); }

}  // namespace pvx
