/*
 * Fills the record of dialog functions with ones that open real windows. The message box and the
 * dialogs run by ShowModal block their caller until closed. The functions written here capture
 * nothing, so they stay valid wherever the record is copied.
 */
#include "workbench/app/workbench_dialogs.h"

#include <QDialog>

#include "platform/ui/file_dialogs.h"
#include "workbench/util/util_funcs.h"

namespace pvx {

TWorkbenchDialogs DesktopDialogs() {
  TWorkbenchDialogs dialogs;
  dialogs.MessageBox = [](QWidget* owner, const QString& text, const QString& caption, QMessageBox::Icon icon) {
    // QMessageBox takes the title before the text, the reverse of this function's own parameters.
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.exec();
  };
  dialogs.OpenPdf = [](QWidget* owner) {
    return OpenFileName(owner, "Open PDF", QString(), "Adobe PDF Files (*.pdf);;All Files (*)");
  };
  dialogs.OpenPdfFiles = [](QWidget* owner) {
    return OpenFileNames(owner, QString(), QString(), "PDF-Files (*.pdf);;All Files (*)");
  };
  // The page context is made only to take its file dialog function, then dropped.
  dialogs.FileDialog = DefaultPageContext(nullptr, u"").FileDialog;
  dialogs.ShowModal = [](QDialog& dialog) { return dialog.exec(); };
  dialogs.ShellOpen = [](const QString& target) { pvx::ShellOpen(target.toStdString()); };
  return dialogs;
}

}  // namespace pvx
