/*
 * Collects what is needed to sign a PDF file, has the engine write the signed copy, and reports
 * the outcome. The browse buttons fill their edits through one shared open request. The sign
 * button checks the required edits, asks for the output file, runs the engine and shows its result
 * code as text. The dialog closes itself after a successful signing; after a blank field, a
 * cancelled save dialog or a failure it stays open with the entries kept, so the user can correct
 * them and try again. Messages and file dialogs go through the caller's context, which is held by
 * reference and must outlive the form.
 */
#include "workbench/pages/form_digital_signature.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <memory>

#include "engine/api/parvix.h"

namespace pvx {

namespace {

constexpr std::u16string_view kPdfFilter = u"PDF Files (*.pdf)|*.pdf";

// An edit row of the "Sign File" group: the edit, an optional browse button, and a help line below.
QLineEdit* AddRow(QFormLayout& form, QWidget& parent, const QString& label, const QString& help,
                  QPushButton** browse = nullptr) {
  // The edit and the button start out as children of parent; adding their line to the column's
  // layout moves them into cell, which the form then treats as the single field of the row.
  auto* edit = new QLineEdit(&parent);
  auto* cell = new QWidget(&parent);
  auto* column = new QVBoxLayout(cell);
  column->setContentsMargins(0, 0, 0, 0);
  auto* line = new QHBoxLayout;
  line->addWidget(edit, 1);
  if (browse) {
    *browse = new QPushButton(QStringLiteral("..."), &parent);
    // As wide as its caption: a push button's usual minimum width would take half a short row.
    const int width = (*browse)->fontMetrics().horizontalAdvance(QStringLiteral("...")) * 3;
    (*browse)->setFixedWidth(std::max(width, (*browse)->sizeHint().height()));
    line->addWidget(*browse);
  }
  column->addLayout(line);
  // An empty help text adds no label, so the row takes no extra height.
  if (!help.isEmpty()) {
    auto* helpLabel = new QLabel(help, &parent);
    helpLabel->setWordWrap(true);
    column->addWidget(helpLabel);
  }
  form.addRow(label, cell);
  return edit;
}

// Text made of spaces alone counts as blank.
bool IsBlank(const QLineEdit& edit) { return edit.text().trimmed().isEmpty(); }

std::u16string TextOf(const QLineEdit& edit) { return FromQString(edit.text()); }

}  // namespace

// Codes start at 1, so the text is found at code - 1: code 7 reads entry 6, "Incorrect certificate
// password". The order of the table is therefore tied to the engine's codes. Zero, negative codes
// and codes above 11 fall through to the general text.
std::u16string SignResultText(std::int32_t code) {
  static constexpr std::array<std::u16string_view, 11> kTexts = {
      u"The file was signed successfully",  u"Input PDF not found",
      u"Input PDF cannot be read",          u"Input PDF password incorrect",
      u"Certificate file not found",        u"Certificate file is invalid",
      u"Incorrect certificate password",    u"Unknown certificate format",
      u"No private key found in certificate file", u"Could not write output file",
      u"Could not apply signature"};
  if (code >= 1 && code <= static_cast<std::int32_t>(kTexts.size())) return std::u16string(kTexts[code - 1]);
  return u"Unknow Reason";
}

TFormDigitalSignature::TFormDigitalSignature(const TPageContext& context)
    : QDialog(context.Owner), fContext(context) {
  setWindowTitle(QStringLiteral("Apply a Digital Signature"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Sign File"), this);
  auto* form = new QFormLayout(group);
  EditFileName = AddRow(*form, *group, QStringLiteral("Input File Name:"), {}, &ButtonBrowseFileName);
  EditOpenPassword = AddRow(*form, *group, QStringLiteral("Open Password:"), {});
  EditSignatureFieldName =
      AddRow(*form, *group, QStringLiteral("Signature Field Name:"),
             QStringLiteral("The name of the signature field to sign. If the field with this name does not exist it "
                            "will be created."));
  EditPFXfilename = AddRow(*form, *group, QStringLiteral("PFX file name:"),
                           QStringLiteral("The path and name of the PKCS#12 certificate/private key file (.pfx file)."),
                           &ButtonPFXfilename);
  EditPFXpassword =
      AddRow(*form, *group, QStringLiteral("PFX password:"), QStringLiteral("The password to open the PFX file."));
  EditReason = AddRow(*form, *group, QStringLiteral("Reason:"),
                      QStringLiteral("An optional string indicating the reason for signing."));
  EditLocation = AddRow(*form, *group, QStringLiteral("Location:"),
                        QStringLiteral("An optional string indicating the location that the signing was done."));
  EditContactInformation =
      AddRow(*form, *group, QStringLiteral("Contact Information:"),
             QStringLiteral("An optional string indicating the contact information of the signer."));
  layout->addWidget(group);

  auto* buttons = new QDialogButtonBox(this);
  ButtonOK = buttons->addButton(QStringLiteral("Sign File"), QDialogButtonBox::AcceptRole);
  ButtonCancel = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
  ButtonOK->setDefault(true);
  layout->addWidget(buttons);

  // The fixed parts of both requests are set once here. Title, Filter and FileName of OpenDialog
  // change with each browse, and SaveDialog.FileName with each signing.
  OpenDialog.MustExist = true;
  SaveDialog.Save = true;
  SaveDialog.Filter = kPdfFilter;
  SaveDialog.OverwritePrompt = true;

  connect(ButtonBrowseFileName, &QPushButton::clicked, this, &TFormDigitalSignature::ButtonBrowseFileNameClick);
  connect(ButtonPFXfilename, &QPushButton::clicked, this, &TFormDigitalSignature::ButtonPFXfilenameClick);
  // The accept role closes nothing by itself, since the button box's accepted signal is not
  // connected; ButtonOKClick decides whether the dialog closes.
  connect(ButtonOK, &QPushButton::clicked, this, &TFormDigitalSignature::ButtonOKClick);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormDigitalSignature::BrowseInto(QLineEdit& edit, const std::u16string& title, const std::u16string& filter) {
  OpenDialog.Title = title;
  OpenDialog.Filter = filter;
  // Both browse buttons share this request, so the name left by the last choice is cleared;
  // otherwise the certificate picker would be offered the PDF chosen before it. On cancel the edit
  // keeps its text.
  OpenDialog.FileName.clear();
  if (const std::optional<std::u16string> chosen = fContext.FileDialog(this, OpenDialog)) {
    OpenDialog.FileName = *chosen;
    edit.setText(ToQString(*chosen));
  }
}

void TFormDigitalSignature::ButtonBrowseFileNameClick() {
  BrowseInto(*EditFileName, u"Select file for Input File Name", std::u16string(kPdfFilter));
}

void TFormDigitalSignature::ButtonPFXfilenameClick() {
  BrowseInto(*EditPFXfilename, u"Select file for PFX File Name", u"PKCS #12 Files (*.pfx, *.p12)|*.pfx;*.p12");
}

void TFormDigitalSignature::ButtonOKClick() {
  // Checked in this order, and the first blank field ends the click with its own message. The
  // passwords, reason, location and contact information may stay empty.
  const std::pair<const QLineEdit*, std::u16string_view> required[] = {
      {EditFileName, u"The Input File Name was blank."},
      {EditSignatureFieldName, u"The Signature Field Name was blank."},
      {EditPFXfilename, u"The PFX file name was blank."}};
  for (const auto& [edit, message] : required) {
    if (IsBlank(*edit)) {
      fContext.Message(std::u16string(message), TMessageIcon::Information);
      return;
    }
  }
  // Proposed afresh from the input on each click: "/docs/report.pdf" gives
  // "/docs/report_signed.pdf". A name chosen in an earlier attempt is not offered again.
  SaveDialog.FileName = ProposedOutputName(FromQString(EditFileName->text().trimmed()), u"_signed.pdf");
  const std::optional<std::u16string> output = fContext.FileDialog(this, SaveDialog);
  if (!output) return;
  SaveDialog.FileName = ApplyPdfSaveRule(*output);
  std::int32_t code = 0;
  {
    // The block ends the signer's life before the result is shown, so the engine object does not
    // stay around while the message waits for the user.
    TParvix0814 signer;
    code = signer.SignFile(TextOf(*EditFileName), TextOf(*EditOpenPassword), TextOf(*EditSignatureFieldName),
                           SaveDialog.FileName, TextOf(*EditPFXfilename), TextOf(*EditPFXpassword),
                           TextOf(*EditReason), TextOf(*EditLocation), TextOf(*EditContactInformation));
  }
  fContext.Message(SignResultText(code), TMessageIcon::Information);
  if (code == kSignDone) accept();
}

// The form lives on the stack for the length of the modal run, which keeps it within the lifetime
// of the context it refers to.
void ApplyDigitalSignature(const TPageContext& context) {
  TFormDigitalSignature form(context);
  CenterOnOwner(form, context.Owner);
  context.RunModal(form);
}

}  // namespace pvx
