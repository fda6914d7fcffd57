// The modal steps of the workbench's commands: message boxes, file dialogs, modal dialogs and shell opens.
// The main window reaches them only through this record, so that tests answer them without a modal loop.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

#include "workbench/pages/dialog_services.h"

class QDialog;
class QWidget;

namespace pvx {

struct TWorkbenchDialogs {
  // A message box with an OK button, centred on the owner.
  std::function<void(QWidget* owner, const QString& text, const QString& caption, QMessageBox::Icon icon)> MessageBox;
  // The open dialog "Open PDF"; the chosen file, empty when cancelled.
  std::function<QString(QWidget* owner)> OpenPdf;
  // The open dialog of the merge list ("PDF-Files|*.pdf|All Files|*.*", several files); empty when cancelled.
  std::function<QStringList(QWidget* owner)> OpenPdfFiles;
  // Any other file dialog, as the pages describe it.
  TFileDialogFunction FileDialog;
  // A dialog shown modally; answers its result when it closes.
  std::function<int(QDialog& dialog)> ShowModal;
  // Opens a file, folder, web or mail address with the desktop.
  std::function<void(const QString& target)> ShellOpen;
};

// The real dialogs of the desktop.
TWorkbenchDialogs DesktopDialogs();

}  // namespace pvx
