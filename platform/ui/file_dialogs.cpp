#include "platform/ui/file_dialogs.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QObject>
#include <QSettings>

namespace pvx {

namespace {

// Icons and type names by the file's name. Qt's own provider asks the MIME database about the file, which
// reads its first bytes when the name says nothing - on the window's thread, as the dialog's model lists the
// folder - and a read of /proc/kmsg never returns.
class TNameOnlyIconProvider : public QFileIconProvider {
public:
  using QFileIconProvider::icon;

  QIcon icon(const QFileInfo& info) const override {
    if (info.isRoot()) return icon(Drive);
    if (info.isDir()) return icon(Folder);
    const QMimeType type = MimeTypeOf(info);
    QIcon themed = QIcon::fromTheme(type.iconName());
    if (themed.isNull()) themed = QIcon::fromTheme(type.genericIconName());
    return themed.isNull() ? icon(File) : themed;
  }

  QString type(const QFileInfo& info) const override {
    if (info.isRoot()) return QObject::tr("Drive");
    if (info.isFile()) {
      const QMimeType type = MimeTypeOf(info);
      return type.comment().isEmpty() ? type.name() : type.comment();
    }
    if (info.isDir()) return QObject::tr("Folder");
    return QObject::tr("Unknown");
  }

private:
  QMimeType MimeTypeOf(const QFileInfo& info) const {
    // The name alone: the string overload with MatchExtension neither opens nor reads the file.
    return fTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  }

  QMimeDatabase fTypes;
};

// The provider lives as long as its dialog: a child of the dialog made after the dialog's file list, so
// freed after it, and with it the thread that asks the provider about the files.
class TIconProviderHolder : public QObject {
public:
  explicit TIconProviderHolder(QObject* dialog) : QObject(dialog) {}
  TNameOnlyIconProvider Provider;
};

// The folders dialogs accepted, the one accepted last first. They are kept beside the dialog's own state
// (its history and sidebar) so that the next start opens where the user last worked, as the system's dialogs
// do; read afresh each time, as dialogs are few and another copy of the program may have changed them.
QSettings DialogSettings() { return QSettings(QSettings::UserScope, QStringLiteral("QtProject")); }
const QString kStartFoldersKey = QStringLiteral("FileDialog/startFolders");

QStringList AcceptedFolders() { return DialogSettings().value(kStartFoldersKey).toStringList(); }
void KeepAcceptedFolders(const QStringList& folders) { DialogSettings().setValue(kStartFoldersKey, folders); }

// Enough to go back past the folders that commands could not use, one by one.
constexpr qsizetype kAcceptedFoldersKept = 16;

QString CleanFolder(const QString& path) { return path.isEmpty() ? path : QDir::cleanPath(QDir(path).absolutePath()); }

// True when path is folder or lies inside it.
bool IsInside(const QString& path, const QString& folder) {
  if (path == folder) return true;
  return path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

void RememberFolder(const QString& chosen) {
  const QString folder = CleanFolder(chosen);
  if (folder.isEmpty()) return;
  QStringList folders = AcceptedFolders();
  folders.removeAll(folder);
  folders.prepend(folder);
  if (folders.size() > kAcceptedFoldersKept) folders.removeLast();
  KeepAcceptedFolders(folders);
}

}  // namespace

void PrepareFileDialog(QFileDialog& dialog, const QString& folder) {
  auto* holder = new TIconProviderHolder(&dialog);
  dialog.setIconProvider(&holder->Provider);
  dialog.setDirectory(folder.isEmpty() ? StartFolder() : folder);
}

int ExecFileDialog(QFileDialog& dialog) {
  const int answer = dialog.exec();
  if (answer != QDialog::Accepted) return answer;
  const QStringList chosen = dialog.selectedFiles();
  if (dialog.fileMode() == QFileDialog::Directory && !chosen.isEmpty())
    RememberFolder(chosen.front());
  else if (!chosen.isEmpty())
    RememberFolder(QFileInfo(chosen.front()).absolutePath());
  return answer;
}

QString StartFolder() {
  for (const QString& folder : AcceptedFolders())
    if (QFileInfo(folder).isDir()) return folder;
  return QDir::currentPath();
}

void ForgetFolder(const QString& path) {
  const QString failed = CleanFolder(path);
  if (failed.isEmpty()) return;
  // The deepest folder that holds it: the one the user chose for the command, not the folders above it.
  QStringList folders = AcceptedFolders();
  qsizetype deepest = -1;
  for (qsizetype i = 0; i < folders.size(); ++i)
    if (IsInside(failed, folders[i]) && (deepest < 0 || folders[i].size() > folders[deepest].size())) deepest = i;
  if (deepest < 0) return;
  folders.removeAt(deepest);
  KeepAcceptedFolders(folders);
}

bool IsRememberedFolder(const QString& folder) { return AcceptedFolders().contains(CleanFolder(folder)); }

QString OpenFileName(QWidget* owner, const QString& caption, const QString& folder, const QString& filter) {
  QFileDialog dialog(owner, caption, folder.isEmpty() ? StartFolder() : folder, filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  PrepareFileDialog(dialog, folder);
  if (ExecFileDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

QStringList OpenFileNames(QWidget* owner, const QString& caption, const QString& folder, const QString& filter,
                          QFileDialog::Options options) {
  QFileDialog dialog(owner, caption, folder.isEmpty() ? StartFolder() : folder, filter);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setOptions(options);
  PrepareFileDialog(dialog, folder);
  if (ExecFileDialog(dialog) != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

}  // namespace pvx
