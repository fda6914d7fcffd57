/*
 * Shows a modal folder dialog that the caller's callback can steer while it is open. PickFolder
 * wraps the dialog in a TQtFolderPicker, ties the dialog's selection signals to the callback and
 * passes it the picker, through which it can change the folder, the status line or the accept
 * button. The picker lives on PickFolder's stack, so nothing may use it after the call returns.
 */
#include "platform/ui/folder_picker.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/ui/file_dialogs.h"

namespace pvx {

namespace {

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// Qt's own file dialog (not the desktop's native one), so that the status line and the accept button can be
// reached while it is open.
class TQtFolderPicker : public TFolderPicker {
public:
  TQtFolderPicker(TWindowHandle owner, const std::string& title) : fDialog(owner, FromUtf8(title), StartFolder()) {
    fDialog.setOption(QFileDialog::DontUseNativeDialog);
    fDialog.setOption(QFileDialog::ShowDirsOnly);
    fDialog.setFileMode(QFileDialog::Directory);
    PrepareFileDialog(fDialog);
    // The label takes a new last row across all columns. Without a grid layout fStatus stays null
    // and SetStatusText does nothing.
    if (auto* grid = qobject_cast<QGridLayout*>(fDialog.layout())) {
      fStatus = new QLabel(&fDialog);
      grid->addWidget(fStatus, grid->rowCount(), 0, 1, -1);
    }
  }

  QFileDialog& Dialog() { return fDialog; }

  void SetSelection(const std::string& path) override {
    if (!path.empty()) fDialog.setDirectory(FromUtf8(path));
  }
  void SetStatusText(const std::string& text) override {
    if (fStatus) fStatus->setText(FromUtf8(text));
  }
  void EnableOK(bool enable) override {
    if (auto* buttons = fDialog.findChild<QDialogButtonBox*>()) {
      for (QAbstractButton* button : buttons->buttons())
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) button->setEnabled(enable);
    }
  }

private:
  QFileDialog fDialog;
  QLabel* fStatus = nullptr;
};

}  // namespace

bool PickFolder(TWindowHandle owner, const std::string& title, const std::string& root,
                const TFolderPickerCallback& callback, std::string& folder) {
  TQtFolderPicker picker(owner, title);
  QFileDialog& dialog = picker.Dialog();
  if (!root.empty()) dialog.setDirectory(FromUtf8(root));
  // Each selection starts with the accept button enabled, so a callback that disabled it for one
  // folder need not undo that for the next. A path that is not a folder reaches the callback as an
  // empty string.
  const auto selectionChanged = [&](const QString& path) {
    const QFileInfo item(path);
    // The dialog has already set its own accept state for the new selection; the callback comes last.
    picker.EnableOK(true);
    if (callback) callback(picker, TFolderPickerMessage::SelectionChanged, item.isDir() ? ToUtf8(item.absoluteFilePath()) : "");
  };
  QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, selectionChanged);
  QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, selectionChanged);
  // Sent before the dialog runs, so a selection made by the callback here replaces root as the
  // opening folder.
  if (callback) callback(picker, TFolderPickerMessage::Initialized, "");
  if (ExecFileDialog(dialog) != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  folder = ToUtf8(chosen.front());
  return true;
}

}  // namespace pvx
