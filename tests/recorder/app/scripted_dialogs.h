// Modal steps answered by the test: messages and opened addresses are written down, modal dialogs are shown
// (so that they run their show handlers) and handed to the test, the folder picker answers what the test set.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "recorder/app/recorder_dialogs.h"
#include "tests/support/offscreen_application.h"

namespace pvx::recorder::test {

struct TScriptedDialogs {
  struct TMessage {
    QString Text;
    QString Caption;
    QMessageBox::Icon Icon;
  };

  TRecorderDialogs Dialogs() {
    pvx::test::OffscreenApplication();
    TRecorderDialogs dialogs;
    dialogs.MessageBox = [this](QWidget*, const QString& text, const QString& caption, QMessageBox::Icon icon) {
      Messages.push_back({text, caption, icon});
    };
    dialogs.ShowModal = [this](QDialog& dialog) {
      dialog.show();
      Modal.push_back(&dialog);
      const int result = OnModal ? OnModal(dialog) : int(QDialog::Rejected);
      dialog.hide();
      return result;
    };
    dialogs.BrowseFolder = [this](QWidget*, std::string& folder, const std::string&) {
      PickerOpenedOn.push_back(folder);
      if (!PickedFolder) return false;
      folder = *PickedFolder;
      return true;
    };
    dialogs.ShellOpen = [this](const QString& target) {
      Opened.push_back(target.toStdString());
      return ShellOpens;
    };
    return dialogs;
  }

  // Answers each modal dialog; Rejected when unset.
  std::function<int(QDialog&)> OnModal;
  std::optional<std::string> PickedFolder;
  // Whether the desktop has a program for what is opened.
  bool ShellOpens = true;

  std::vector<TMessage> Messages;
  std::vector<QDialog*> Modal;  // valid only inside OnModal
  std::vector<std::string> PickerOpenedOn;
  std::vector<std::string> Opened;
};

}  // namespace pvx::recorder::test
