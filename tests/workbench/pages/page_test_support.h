// A page context for tests: messages are recorded instead of shown, modal dialogs are driven by a function
// the test gives, file dialogs answer what the test queues.
#pragma once

#include <QDialog>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/offscreen_application.h"
#include "tests/support/test_support.h"
#include "workbench/pages/dialog_services.h"

namespace pvx::test {

inline std::u16string Wide(const std::string& utf8) { return QString::fromStdString(utf8).toStdU16String(); }
inline std::string Narrow(const std::u16string& wide) { return QString::fromStdU16String(wide).toStdString(); }

struct TRecordedMessage {
  std::u16string Text;
  TMessageIcon Icon;
  bool operator==(const TRecordedMessage&) const = default;
};

inline void PrintTo(const TRecordedMessage& message, std::ostream* out) {
  *out << '"' << Narrow(message.Text) << "\" icon " << static_cast<int>(message.Icon);
}

class TTestPageContext {
public:
  TTestPageContext() {
    OffscreenApplication();
    fContext.Message = [this](const std::u16string& text, TMessageIcon icon) { Messages.push_back({text, icon}); };
    fContext.RunModal = [this](QDialog& dialog) {
      ++ModalRuns;
      return Drive ? Drive(dialog) : static_cast<int>(QDialog::Rejected);
    };
    fContext.FileDialog = [this](QWidget*, const TFileDialogRequest& request) -> std::optional<std::u16string> {
      FileRequests.push_back(request);
      if (FileAnswers.empty()) return std::nullopt;
      std::optional<std::u16string> answer = FileAnswers.front();
      FileAnswers.pop_front();
      return answer;
    };
  }

  const TPageContext& Context() const { return fContext; }

  std::vector<TRecordedMessage> Messages;
  // Plays the user's part in a modal dialog and answers its result; unset means the dialog is cancelled.
  std::function<int(QDialog&)> Drive;
  int ModalRuns = 0;
  std::deque<std::optional<std::u16string>> FileAnswers;
  std::vector<TFileDialogRequest> FileRequests;

private:
  TPageContext fContext;
};

// The dialog's own result after the test has pressed its buttons.
template <typename TForm>
std::function<int(QDialog&)> DriveAs(std::function<void(TForm&)> play) {
  return [play = std::move(play)](QDialog& dialog) {
    auto& form = dynamic_cast<TForm&>(dialog);
    play(form);
    return form.result();
  };
}

}  // namespace pvx::test
