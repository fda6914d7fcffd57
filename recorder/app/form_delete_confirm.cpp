#include "recorder/app/form_delete_confirm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace pvx::recorder {

TFormDeleteConfirmation::TFormDeleteConfirmation(QWidget* owner) : QDialog(owner) {
  setWindowTitle("Delete Confirmation");
  auto* layout = new QGridLayout(this);
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  auto* question = new QLabel("Delete the selected recording history item?", this);
  QFont bold = question->font();
  bold.setBold(true);
  question->setFont(bold);
  layout->addWidget(question, 0, 1);
  CheckBoxDeleteFromDisk = new QCheckBox("Also delete the recorded file from disk.", this);
  CheckBoxDeleteFromDisk->setObjectName("CheckBoxDeleteFromDisk");
  layout->addWidget(CheckBoxDeleteFromDisk, 1, 1);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton("&OK", QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons, 2, 0, 1, 2);
}

void TFormDeleteConfirmation::LoadFromSettings(const TGlobalVars& vars) {
  CheckBoxDeleteFromDisk->setChecked(vars.DeleteFromDisk);
}

void TFormDeleteConfirmation::SaveToSettings(TGlobalVars& vars) const {
  vars.DeleteFromDisk = CheckBoxDeleteFromDisk->isChecked();
}

}  // namespace pvx::recorder
