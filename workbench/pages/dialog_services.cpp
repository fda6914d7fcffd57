/*
 * Supplies the ready-made window services a command works with (message boxes, modal dialogs, file
 * dialogs) and the rules for output file names. DefaultPageContext binds them into function
 * objects, which the forms call instead of going to Qt themselves. A file request passes through
 * QtFilter into a QFileDialog, and the chosen path comes back as UTF-16 text, or as nothing on
 * cancel. The context keeps a bare pointer to its owner, so the owner has to outlive it.
 */
#include "workbench/pages/dialog_services.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include "platform/ui/file_dialogs.h"

namespace pvx {

namespace {

// "Description|*.a;*.b|..." as Qt's "Description (*.a *.b);;...". Qt reads the patterns from the last
// parenthesised group, so a description that already names its patterns stays as it is shown.
QString QtFilter(const std::u16string& filter) {
  // Descriptions and patterns alternate, so the loop takes them in pairs: "PDF Files
  // (*.pdf)|*.pdf" becomes "PDF Files (*.pdf) (*.pdf)". A last description without a pattern is
  // dropped.
  const QStringList parts = ToQString(filter).split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
  return filters.join(QStringLiteral(";;"));
}

std::optional<std::u16string> RunQtFileDialog(QWidget* owner, const TFileDialogRequest& request) {
  QFileDialog dialog(owner, ToQString(request.Title), StartFolder(), QtFilter(request.Filter));
  dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.Save || !request.MustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // Qt asks before overwriting unless told not to, so the option is needed just for a save request
  // without the prompt.
  if (request.Save && !request.OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  PrepareFileDialog(dialog);
  if (!request.FileName.empty()) dialog.selectFile(ToQString(request.FileName));
  if (ExecFileDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return FromQString(dialog.selectedFiles().front());
}

}  // namespace

bool DocumentIsOpen(const TPageContext& context, const TParvix* pdf) {
  if (pdf) return true;
  context.Message(u"No PDF is open. Please load one with Load PDF first.", TMessageIcon::Information);
  return false;
}

QMessageBox::Icon BoxIcon(TMessageIcon icon) {
  switch (icon) {
    case TMessageIcon::Information: return QMessageBox::Information;
    case TMessageIcon::Warning: return QMessageBox::Warning;
    case TMessageIcon::Error: return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

TPageContext DefaultPageContext(QWidget* owner, const std::u16string& applicationTitle) {
  TPageContext context;
  context.Owner = owner;
  context.Message = [owner, caption = ToQString(applicationTitle)](const std::u16string& text, TMessageIcon icon) {
    QMessageBox box(BoxIcon(icon), caption, ToQString(text), QMessageBox::Ok, owner);
    box.exec();
  };
  context.RunModal = [](QDialog& dialog) { return dialog.exec(); };
  context.FileDialog = RunQtFileDialog;
  return context;
}

std::u16string ApplyPdfSaveRule(const std::u16string& fileName) {
  const std::u16string extension = u".pdf";
  // The length test comes first because the subtraction is unsigned and would wrap for a name
  // shorter than four characters. The match is case-sensitive: "a.PDF" becomes "a.PDF.pdf".
  if (fileName.size() >= extension.size() && fileName.compare(fileName.size() - extension.size(), extension.size(), extension) == 0)
    return fileName;
  return fileName + extension;
}

std::u16string ProposedOutputName(const std::u16string& inputFileName, const std::u16string& suffix) {
  const QString path = ToQString(inputFileName);
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  // Up to the name's last dot; a dot in a folder's name does not count.
  const qsizetype stemEnd = path.size() - name.size() + (dot < 0 ? name.size() : dot);
  // For "/docs/report.pdf" the sizes are 16 and 10 and the dot is at 6, so 16 - 10 + 6 = 12
  // characters stay: "/docs/report". Without a dot the whole path stays.
  return FromQString(path.left(stemEnd)) + suffix;
}

}  // namespace pvx
