#include "recorder/app/form_file_name.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "recorder/app/recorder_funcs.h"
#include "workbench/util/util_funcs.h"

namespace pvx::recorder {

TFormName::TFormName(QWidget* owner) : QDialog(owner) {
  setWindowTitle("File Name");
  auto* layout = new QVBoxLayout(this);
  labName = new QLabel(this);
  layout->addWidget(labName);
  EditFileName = new QLineEdit(this);
  EditFileName->setObjectName("EditFileName");
  layout->addWidget(EditFileName);
  CheckBoxAutoName = new QCheckBox("Auto make file name by date and time", this);
  layout->addWidget(CheckBoxAutoName);
  layout->addWidget(new QLabel("Files are saved here (See [Options]):", this));
  labOutputPath = new QLabel(this);
  labOutputPath->setWordWrap(true);
  layout->addWidget(labOutputPath);
  auto* change = new QLabel("<a href=\"change\">Change</a>", this);
  change->setCursor(Qt::PointingHandCursor);
  connect(change, &QLabel::linkActivated, this, [this] { ChangeClick(); });
  layout->addWidget(change);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("&OK", QDialogButtonBox::ActionRole);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { OKClick(); });
  buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void TFormName::LoadFromSettings(const TGlobalVars& vars) {
  const char* const kinds[] = {"Mp3", "Ogg", "Wma", "Wav"};
  labName->setText(QString("Enter the name of the %1 file:").arg(vars.OP_OutputFormat < 4 ? kinds[vars.OP_OutputFormat] : ""));
  labOutputPath->setText(QString::fromStdString(vars.OP_OutputFolder));
  CheckBoxAutoName->setChecked(vars.OP_AutoMakeName);
}

void TFormName::SaveToSettings(TGlobalVars& vars) const { vars.OP_AutoMakeName = CheckBoxAutoName->isChecked(); }

std::string TFormName::FileName() const { return EditFileName->text().toStdString(); }

void TFormName::OKClick() {
  FAccepted = IsValidFileName(FileName());
  if (FAccepted) {
    accept();
    return;
  }
  QMessageBox::critical(this, "Invalid File Name",
                        "The name you entered is not valid. Please note that file name can not contain any of the "
                        "following character:  + \\ / : * ? \" < > |");
  EditFileName->setFocus();
}

void TFormName::ChangeClick() {
  std::string folder = labOutputPath->text().toStdString();
  if (!BrowseForFolder(this, folder, "Please select a folder", "")) return;
  GlobalVars.OP_OutputFolder = folder;
  labOutputPath->setText(QString::fromStdString(folder));
}

}  // namespace pvx::recorder
