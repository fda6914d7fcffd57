#include "bench/scripted_dialogs.h"

#include <cstdio>

namespace pvx::bench {

TWorkbenchDialogs ScriptedDialogs(const QString& book) {
  TWorkbenchDialogs dialogs;
  dialogs.MessageBox = [](QWidget*, const QString& text, const QString&, QMessageBox::Icon) {
    std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
  };
  dialogs.OpenPdf = [book](QWidget*) { return book; };
  dialogs.OpenPdfFiles = [](QWidget*) { return QStringList(); };
  dialogs.FileDialog = [](QWidget*, const TFileDialogRequest&) -> std::optional<std::u16string> {
    return std::nullopt;
  };
  dialogs.ShowModal = [](QDialog&) { return 0; };
  dialogs.ShellOpen = [](const QString&) {};
  return dialogs;
}

}  // namespace pvx::bench
