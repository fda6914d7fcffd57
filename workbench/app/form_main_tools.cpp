// The main window's commands that hand the open document or a chosen file to the pages: saving, document
// properties, and the Tools tab.
#include <QDialog>

#include "engine/api/parvix.h"
#include "workbench/app/application_title.h"
#include "workbench/app/form_main.h"
#include "workbench/pages/form_digital_signature.h"
#include "workbench/pages/form_properties.h"

namespace pvx {

namespace {

QMessageBox::Icon MessageBoxIcon(TMessageIcon icon) {
  switch (icon) {
    case TMessageIcon::Information: return QMessageBox::Information;
    case TMessageIcon::Warning: return QMessageBox::Warning;
    case TMessageIcon::Error: return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

TPageContext TFormMain::PageContext() {
  TPageContext context;
  context.Owner = this;
  context.Message = [this](const std::u16string& text, TMessageIcon icon) {
    fDialogs.MessageBox(this, ToQString(text), ApplicationTitle(), MessageBoxIcon(icon));
  };
  context.RunModal = fDialogs.ShowModal;
  context.FileDialog = fDialogs.FileDialog;
  return context;
}

// SaveDialog: it adds no extension itself; the commands apply the save rule to what it answers.
std::optional<std::u16string> TFormMain::RunSaveDialog(const std::u16string& proposedName) {
  TFileDialogRequest request;
  request.Filter = u"PDF Files (*.pdf)|*.pdf";
  request.FileName = proposedName;
  request.Save = true;
  request.OverwritePrompt = true;
  return fDialogs.FileDialog(this, request);
}

TPasswordFileDialogs TFormMain::PasswordFileDialogs() {
  TPasswordFileDialogs dialogs;
  dialogs.OpenPDF = [this]() -> std::optional<std::u16string> {
    const QString fileName = fDialogs.OpenPdf(this);
    if (fileName.isEmpty()) return std::nullopt;
    return FromQString(fileName);
  };
  dialogs.SavePDF = [this](const std::u16string& proposedName) { return RunSaveDialog(proposedName); };
  return dialogs;
}

void TFormMain::SaveDocumentAs(const std::u16string& fileName) {
  // A save that fails leaves the earlier file as it was; the user must hear that the changes are not in it.
  if (FPDF->SaveToFile(fileName) != 1)
    fDialogs.MessageBox(this, ToQString(SaveFailedText(*FPDF, fileName)), ApplicationTitle(), QMessageBox::Critical);
}

void TFormMain::dxBarLargeButtonSavePDFClick() {
  if (DocumentIsOpen(PageContext(), FPDF.get())) SaveDocumentAs(ApplyPdfSaveRule(FromQString(FFileName)));
}

// The dialog opens on the document's own name and folder, not on the folder some other dialog used last.
void TFormMain::dxBarLargeButtonSaveAsClick() {
  if (!DocumentIsOpen(PageContext(), FPDF.get())) return;
  if (const std::optional<std::u16string> target = RunSaveDialog(FromQString(FFileName)))
    SaveDocumentAs(ApplyPdfSaveRule(*target));
}

void TFormMain::dxBarLargeButtonDocPropertiesClick() {
  ShowDocumentProperties(PageContext(), FPDF.get(), FromQString(FFileName), FShowSecurityTab);
}

void TFormMain::dxBarLargeButtonAddOpenPasswordClick() {
  AddOpenPassword(PageContext(), PasswordFileDialogs(), FPasswordPDF);
}

void TFormMain::dxBarLargeButtonRemoveOpenPasswordClick() {
  RemoveOpenPassword(PageContext(), PasswordFileDialogs(), FPasswordPDF);
}

void TFormMain::dxBarLargeButtonApplyaDigitalSignatureClick() { ApplyDigitalSignature(PageContext()); }

void TFormMain::dxBarLargeButtonViewSecurityDetailsClick() {
  if (!FPDF) dxBarLargeButtonLoadClick();
  // A load the user cancelled or that failed has said all there is to say.
  if (!FPDF) return;
  FShowSecurityTab = true;
  dxBarLargeButtonDocPropertiesClick();
  FShowSecurityTab = false;
}

}  // namespace pvx
