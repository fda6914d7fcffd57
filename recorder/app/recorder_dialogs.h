// The modal steps of the recorder's dialogs and commands: message boxes, running a dialog, the folder picker
// and opening web pages. Everything reaches them through this record, so that tests answer them without a
// modal loop.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>

class QDialog;
class QWidget;

namespace pvx::recorder {

struct TRecorderDialogs {
  // A message box with an OK button, captioned as given.
  std::function<void(QWidget* owner, const QString& text, const QString& caption, QMessageBox::Icon icon)> MessageBox;
  // Runs a dialog modally and answers its result (QDialog::Accepted after OK).
  std::function<int(QDialog& dialog)> ShowModal;
  // The folder picker titled "Please select a folder", opening on folder; true with the chosen folder in it.
  std::function<bool(QWidget* owner, std::string& folder)> PickFolder;
  // Opens a web page or mail address under the busy cursor.
  std::function<void(const std::string& target)> ShellOpen;
};

// The desktop's own.
TRecorderDialogs DesktopRecorderDialogs();

// Places the dialog centred on its owner and runs it; its result.
int RunDialog(const TRecorderDialogs& dialogs, QDialog& dialog, QWidget* owner);

// The application title as the caption of the recorder's message boxes.
QString ApplicationCaption();

}  // namespace pvx::recorder
