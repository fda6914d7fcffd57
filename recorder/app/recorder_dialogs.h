// The modal steps and outside programs of the recorder's commands: message boxes, the overwrite question,
// modal dialogs, the add-files and folder pickers, shell opens and program starts. The main window reaches
// them only through this record, so that tests can answer them without a modal loop.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QDialog;
class QWidget;

namespace pvx::recorder {

struct TRecorderDialogs {
  // A message box with an OK button, centred on the owner.
  std::function<void(QWidget* owner, const QString& text, const QString& caption, QMessageBox::Icon icon)> MessageBox;
  // A question with Yes, No and Cancel; the button pressed.
  std::function<QMessageBox::StandardButton(QWidget* owner, const QString& text, const QString& caption)> Ask;
  // A dialog shown modally; its result when it closes.
  std::function<int(QDialog& dialog)> ShowModal;
  // The open dialog for existing files, several selectable, starting in folder; the chosen files.
  std::function<QStringList(QWidget* owner, const QString& folder, const QString& filter)> OpenFiles;
  // The folder picker; true with the chosen folder in folder.
  std::function<bool(QWidget* owner, std::string& folder, const std::string& title)> BrowseFolder;
  // Opens a file, folder or web address with the desktop; false when nothing on the desktop can open it.
  std::function<bool(const QString& target)> ShellOpen;
  // Starts a program without waiting for it; false when it could not be started.
  std::function<bool(const QString& program, const QStringList& arguments)> StartProgram;
};

// The real dialogs and programs of the desktop.
TRecorderDialogs DesktopRecorderDialogs();

// The title of the recorder's folder pickers.
inline constexpr char kSelectFolderTitle[] = "Please select a folder";

// Places the dialog centred on its owner and runs it; its result.
int RunDialog(const TRecorderDialogs& dialogs, QDialog& dialog, QWidget* owner);

// The application title, the caption of the recorder's message boxes.
QString ApplicationCaption();

// Opens target with the desktop through dialogs.ShellOpen; when nothing could open it, says so in a warning
// over owner.
void ShellOpenOrWarn(const TRecorderDialogs& dialogs, QWidget* owner, const QString& target);

}  // namespace pvx::recorder
