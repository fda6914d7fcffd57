/*
 * Builds the two modal password dialogs, which share the masked edits and the button row. Neither
 * returns the password itself: the caller runs the dialog and, once it is accepted, reads
 * EditPassword1 while the form still exists. Only the dialog for a new password checks its input;
 * the other accepts at once and leaves the test to the loading of the file.
 */
#include "workbench/pages/password_forms.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pvx {

namespace {

// A password edit that masks each character with "*".
QLineEdit* MaskedEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setEchoMode(QLineEdit::Password);
  // The property takes a character code, 42 being "*", and has effect only with the Password echo
  // mode set above.
  edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  return edit;
}

// The OK and Cancel buttons under the fields; OK is the default button.
void AddButtons(QDialog& dialog, QVBoxLayout& layout, QPushButton*& ok, QPushButton*& cancel) {
  auto* buttons = new QDialogButtonBox(&dialog);
  ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  // Cancel acts alike in both dialogs and is connected here. OK is only handed back, since each
  // dialog connects it to a slot of its own.
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  layout.addWidget(buttons);
}

}  // namespace

TFormEnterPSW::TFormEnterPSW(QWidget* owner, TMessageFunction message) : QDialog(owner), fMessage(std::move(message)) {
  setWindowTitle(QStringLiteral("Apply Password"));
  auto* layout = new QVBoxLayout(this);
  auto* fields = new QFormLayout;
  EditPassword1 = MaskedEdit(this);
  EditPassword2 = MaskedEdit(this);
  fields->addRow(QStringLiteral("Enter password:"), EditPassword1);
  fields->addRow(QStringLiteral("Comfirm password:"), EditPassword2);
  layout->addLayout(fields);
  // Has to run before the connect below, because it is what sets ButtonOK.
  AddButtons(*this, *layout, ButtonOK, ButtonCancel);
  connect(ButtonOK, &QPushButton::clicked, this, &TFormEnterPSW::ButtonOKClick);
}

// The comparison is exact, so "abc" and "Abc" do not match. The dialog then stays open with both
// texts kept and the cursor in the first field.
void TFormEnterPSW::ButtonOKClick() {
  if (EditPassword1->text() == EditPassword2->text()) {
    accept();
    return;
  }
  fMessage(u"Your passwords do not match, please re-enter.", TMessageIcon::Warning);
  EditPassword1->setFocus();
}

TFormRemovePSW::TFormRemovePSW(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Remove Password"));
  auto* layout = new QVBoxLayout(this);
  auto* fields = new QFormLayout;
  EditPassword1 = MaskedEdit(this);
  fields->addRow(QStringLiteral("Enter password: "), EditPassword1);
  layout->addLayout(fields);
  AddButtons(*this, *layout, ButtonOK, ButtonCancel);
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace pvx
