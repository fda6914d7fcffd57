#include "recorder/app/recorder_dialogs.h"

#include <QDialog>

#include "platform/ui/window_placement.h"
#include "recorder/app/global_vars.h"
#include "recorder/app/recorder_funcs.h"
#include "workbench/util/util_funcs.h"

namespace pvx::recorder {

TRecorderDialogs DesktopRecorderDialogs() {
  TRecorderDialogs dialogs;
  dialogs.MessageBox = [](QWidget* owner, const QString& text, const QString& caption, QMessageBox::Icon icon) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.exec();
  };
  dialogs.ShowModal = [](QDialog& dialog) { return dialog.exec(); };
  dialogs.PickFolder = [](QWidget* owner, std::string& folder) {
    return BrowseForFolder(owner, folder, "Please select a folder", "");
  };
  dialogs.ShellOpen = [](const std::string& target) { ShellOpenBusy(target); };
  return dialogs;
}

int RunDialog(const TRecorderDialogs& dialogs, QDialog& dialog, QWidget* owner) {
  CenterOnOwner(dialog, owner);
  return dialogs.ShowModal(dialog);
}

QString ApplicationCaption() { return QString::fromUtf8(kApplicationTitle); }

}  // namespace pvx::recorder
