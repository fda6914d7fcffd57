/*
 * Asks whether to delete the selected history item and whether its file should go too. The dialog
 * deletes nothing itself: it just carries the check box between the settings record and the
 * screen.
 */
#include "recorder/app/form_delete_confirm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>

namespace pvx::recorder {

TFormDeleteConfirmation::TFormDeleteConfirmation(QWidget* owner, TGlobalVars& vars)
    : TSettingsDialog(owner, vars, "Delete Confirmation") {
  auto* question = new QLabel("Delete the selected recording history item?", this);
  QFont bold = question->font();
  bold.setBold(true);
  question->setFont(bold);
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  CheckBoxDeleteFromDisk = new QCheckBox("Also delete the recorded file from disk.", this);
  auto* layout = new QGridLayout(this);
  layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  layout->addWidget(question, 0, 1);
  layout->addWidget(CheckBoxDeleteFromDisk, 1, 1);
  layout->addWidget(NewOkCancel(this), 2, 0, 1, 2);
}

// The box starts from the stored choice, so a saved answer is offered again next time.
void TFormDeleteConfirmation::LoadFromSettings() { CheckBoxDeleteFromDisk->setChecked(fVars.DeleteFromDisk); }

// Until this runs, a changed box has no effect on the settings.
void TFormDeleteConfirmation::SaveToSettings() { fVars.DeleteFromDisk = CheckBoxDeleteFromDisk->isChecked(); }

}  // namespace pvx::recorder
