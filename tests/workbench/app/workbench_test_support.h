// What the window tests share: one offscreen application, a program folder with its own configuration,
// and dialogs that record what they were asked instead of waiting for a user.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QDialog>
#include <QToolBar>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/os/user_folders.h"
#include "tests/support/qt_pool_threads.h"
#include "tests/support/test_support.h"
#include "workbench/app/application_title.h"
#include "workbench/app/form_main.h"
#include "workbench/app/ribbon.h"
#include "workbench/app/workbench_dialogs.h"
#include "workbench/util/util_funcs.h"

namespace pvx::test {

// The offscreen application of the window tests, destroyed when the tests end and not by the exit
// handlers: key events leave an input device among its children whose destructor needs globals that the
// exit handlers may already have taken down.
class TWindowTestEnvironment : public testing::Environment {
public:
  std::unique_ptr<QApplication> Application;
  void TearDown() override { Application.reset(); }
};

inline QApplication& WindowTestApplication() {
  static int argc = 1;
  static char name[] = "workbench_app_tests";
  static char* argv[] = {name, nullptr};
  static TWindowTestEnvironment* environment = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* made = new TWindowTestEnvironment;  // owned by GoogleTest once added
    made->Application = std::make_unique<QApplication>(argc, argv);
    EndIdlePoolThreadsAtOnce();
    testing::AddGlobalTestEnvironment(made);
    return made;
  }();
  return *environment->Application;
}

// The folder where the build puts the program and the files beside it.
inline std::string BuiltProgramFolder() { return ExecutableFolder() + "../workbench/app/"; }

// A program folder holding a configuration made of these lines, the About and scan placeholder pictures
// and, when asked, the recognition plug-in of the build.
class TProgramFolder {
public:
  explicit TProgramFolder(const std::vector<std::string>& configLines, bool withPlugin = true) {
    std::string config;
    for (const std::string& line : configLines) config += ComplementText(line) + "\r\n";
    WriteFileBytes(fFolder.File("iecore.dll"), config);
    std::filesystem::copy_file(BuiltProgramFolder() + "leftlogo.bmp", fFolder.File("leftlogo.bmp"));
    std::filesystem::copy_file(BuiltProgramFolder() + "scantopdf.jpg", fFolder.File("scantopdf.jpg"));
    if (withPlugin)
      std::filesystem::create_symlink(std::filesystem::canonical(BuiltProgramFolder() + "libievision.so"),
                                      fFolder.File("libievision.so"));
  }
  std::string Path() const { return fFolder.Path() + "/"; }
  std::string File(const std::string& name) const { return fFolder.File(name); }

private:
  TTempDir fFolder;
};

struct TShownMessage {
  QString Text;
  QString Caption;
  QMessageBox::Icon Icon;
};

// Dialogs that answer from a script and keep what they were asked.
struct TRecordingDialogs {
  std::vector<TShownMessage> Messages;
  std::vector<QString> Opened;
  QString FileToOpen;
  // The answer of the merge list's open dialog.
  QStringList FilesToAdd;
  // Plays the user's part in a modal dialog; the dialog's result is what it was left with.
  std::function<void(QDialog&)> OnModal;
  // The other file dialogs: what they were asked, and their answers in turn (cancelled when none is left).
  std::vector<TFileDialogRequest> FileRequests;
  std::deque<std::optional<std::u16string>> FileAnswers;

  TWorkbenchDialogs Dialogs() {
    TWorkbenchDialogs dialogs;
    dialogs.MessageBox = [this](QWidget*, const QString& text, const QString& caption, QMessageBox::Icon icon) {
      Messages.push_back({text, caption, icon});
    };
    dialogs.OpenPdf = [this](QWidget*) { return FileToOpen; };
    dialogs.OpenPdfFiles = [this](QWidget*) { return FilesToAdd; };
    dialogs.FileDialog = [this](QWidget*, const TFileDialogRequest& request) -> std::optional<std::u16string> {
      FileRequests.push_back(request);
      if (FileAnswers.empty()) return std::nullopt;
      std::optional<std::u16string> answer = FileAnswers.front();
      FileAnswers.pop_front();
      return answer;
    };
    dialogs.ShowModal = [this](QDialog& dialog) {
      if (OnModal) OnModal(dialog);
      return dialog.result();
    };
    dialogs.ShellOpen = [this](const QString& target) { Opened.push_back(target); };
    return dialogs;
  }
};

inline const std::vector<std::string> kAllTabsOn = {
    "[SYSTEM]",        "APPName=Test Bench", "PDFPreview=True",   "PDFtoImage=True",       "PDFtoTXT=True",
    "PDFMerge=True",   "PDFSplit=True",      "ScantoPDF=True",    "OCR=True",              "Tools=True",
    "Company=Acme",    "Version=3.1",        "HelpLink=help.htm", "TourLink=https://t.example",
    "Homepage=https://home.example",         "SupportEMail=help@example.org"};

// A main window over a program folder of its own, its dialogs recorded; shown unless start-up ended it.
struct TOpenWindow {
  explicit TOpenWindow(const std::vector<std::string>& config, bool withPlugin = true) : Folder(config, withPlugin) {
    WindowTestApplication();
    SetApplicationTitle("Test Bench");
    Form = std::make_unique<TFormMain>(Folder.Path(), Recorder.Dialogs());
    if (!Form->Terminated()) Form->show();
  }
  // Opens a file through the Load PDF command, and waits until its first page is shown.
  void Open(const std::string& path) {
    Recorder.FileToOpen = QString::fromStdString(path);
    Form->dxBarLargeButtonLoadClick();
    Form->WaitForPreview();
  }

  TProgramFolder Folder;
  TRecordingDialogs Recorder;
  std::unique_ptr<TFormMain> Form;
};

// A ribbon group's tool bar, found by its caption.
inline QToolBar& Group(TFormMain& form, const QString& caption) {
  for (QToolBar* bar : form.Ribbon().findChildren<QToolBar*>())
    if (bar->windowTitle() == caption) return *bar;
  throw std::runtime_error("no group " + caption.toStdString());
}

inline std::vector<QString> Captions(TFormMain& form, const QString& group) {
  std::vector<QString> captions;
  for (const QAction* action : Group(form, group).actions()) captions.push_back(action->text());
  return captions;
}

// Presses a ribbon button as the user would.
inline void Press(TFormMain& form, const QString& group, const QString& caption) {
  for (QAction* action : Group(form, group).actions())
    if (action->text() == caption) return action->trigger();
  FAIL() << "no button " << caption.toStdString();
}

}  // namespace pvx::test
