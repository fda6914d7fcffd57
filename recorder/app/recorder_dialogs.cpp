#include "recorder/app/recorder_dialogs.h"

#include <QDialog>
#include <QProcess>

#include "platform/ui/file_dialogs.h"
#include "platform/ui/window_placement.h"
#include "recorder/app/global_vars.h"
#include "recorder/app/recorder_funcs.h"
#include "workbench/util/util_funcs.h"

namespace pvx::recorder {

namespace {

// A box wraps its text only where a line may break; a long run without one (a file's path) would widen it
// to the screen's whole width, and its frame past that. Such a run may break after each slash and at least
// every few dozen characters, at breaks that show nothing.
QString WithLineBreaks(const QString& text) {
  constexpr int kLongestRun = 32;
  constexpr QChar kZeroWidthSpace(0x200B);
  QString broken;
  int run = 0;
  for (const QChar c : text) {
    broken += c;
    run = c.isSpace() ? 0 : run + 1;
    if (run >= kLongestRun || (c == '/' && run > 1)) {
      broken += kZeroWidthSpace;
      run = 0;
    }
  }
  return broken;
}

}  // namespace

TRecorderDialogs DesktopRecorderDialogs() {
  TRecorderDialogs dialogs;
  dialogs.MessageBox = [](QWidget* owner, const QString& text, const QString& caption, QMessageBox::Icon icon) {
    QMessageBox box(icon, caption, WithLineBreaks(text), QMessageBox::Ok, owner);
    // With no window of its own on the screen to stand over (a second copy that is starting, say), the
    // message would open behind another program's top-most window, where nobody sees it.
    if (!owner || !owner->isVisible()) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
  };
  dialogs.Ask = [](QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    owner);
    return static_cast<QMessageBox::StandardButton>(box.exec());
  };
  dialogs.ShowModal = [](QDialog& dialog) { return dialog.exec(); };
  dialogs.OpenFiles = [](QWidget* owner, const QString& folder, const QString& filter) {
    return OpenFileNames(owner, QString(), folder, filter, QFileDialog::ReadOnly | QFileDialog::DontResolveSymlinks);
  };
  dialogs.BrowseFolder = [](QWidget* owner, std::string& folder, const std::string& title) {
    return pvx::BrowseForFolder(owner, folder, title, "");
  };
  dialogs.ShellOpen = [](const QString& target) { return ShellOpenBusy(target.toStdString()); };
  dialogs.StartProgram = [](const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
  };
  return dialogs;
}

int RunDialog(const TRecorderDialogs& dialogs, QDialog& dialog, QWidget* owner) {
  CenterOnOwner(dialog, owner);
  return dialogs.ShowModal(dialog);
}

QString ApplicationCaption() { return QString::fromUtf8(kApplicationTitle); }

void ShellOpenOrWarn(const TRecorderDialogs& dialogs, QWidget* owner, const QString& target) {
  if (dialogs.ShellOpen(target)) return;
  dialogs.MessageBox(owner,
                     QString("\"%1\" could not be opened: no program on this computer opens it (a web page needs a "
                             "web browser).")
                         .arg(target),
                     ApplicationCaption(), QMessageBox::Warning);
}

}  // namespace pvx::recorder
