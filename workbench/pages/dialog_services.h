// What the workbench's dialogs and commands need from the window that runs them: the owner, the way a
// message is shown, the way a modal dialog runs and the way a file is chosen. Each can be replaced, so that
// tests drive the dialogs without a user and never block.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/window_placement.h"

class QDialog;
class QWidget;

namespace pvx {

class TParvix;

enum class TMessageIcon { Information, Warning, Error };

// Shows one message with an OK button and returns when it is dismissed.
using TMessageFunction = std::function<void(const std::u16string& text, TMessageIcon icon)>;

// Shows a dialog modally and answers its result (QDialog::Accepted when it closed with OK).
using TRunModalFunction = std::function<int(QDialog& dialog)>;

// A file dialog as the forms keep it: filter in the form "Description|*.a;*.b|Description|*.c".
struct TFileDialogRequest {
  std::u16string Title;
  std::u16string Filter;
  std::u16string FileName;
  bool Save = false;
  bool MustExist = false;        // open dialogs: path and file must exist
  bool OverwritePrompt = false;  // save dialogs
};

// Shows the file dialog; the chosen path, or nothing when cancelled.
using TFileDialogFunction =
    std::function<std::optional<std::u16string>(QWidget* owner, const TFileDialogRequest& request)>;

// The context of one command.
struct TPageContext {
  QWidget* Owner = nullptr;
  TMessageFunction Message;
  TRunModalFunction RunModal;
  TFileDialogFunction FileDialog;
};

// True when pdf holds an open document; otherwise tells the user that the command needs one.
bool DocumentIsOpen(const TPageContext& context, const TParvix* pdf);

// The message box icon of a message.
QMessageBox::Icon BoxIcon(TMessageIcon icon);

// A context whose messages are message boxes captioned with the application title, whose dialogs run with
// exec() and whose file dialogs are Qt's.
TPageContext DefaultPageContext(QWidget* owner, const std::u16string& applicationTitle);

// The chosen output name with ".pdf" appended unless its last four characters are ".pdf" exactly.
std::u16string ApplyPdfSaveRule(const std::u16string& fileName);

// The input's path less its extension, followed by suffix ("/docs/report_secure.pdf"): proposed beside the
// input, so that a save dialog opens in the input's folder rather than the last one any dialog used.
std::u16string ProposedOutputName(const std::u16string& inputFileName, const std::u16string& suffix);

inline QString ToQString(const std::u16string& text) { return QString::fromStdU16String(text); }
inline std::u16string FromQString(const QString& text) { return text.toStdU16String(); }

}  // namespace pvx
