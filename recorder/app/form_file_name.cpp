/*
 * Asks for the name of a new recording and keeps the dialog open until the name is valid or the
 * user cancels. LoadFromSettings fills the labels and the check box, and ButtonOKClick decides
 * whether the dialog may close. The two settings it edits are stored at different moments: the
 * folder as soon as it is picked, the automatic-naming choice in SaveToSettings.
 */
#include "recorder/app/form_file_name.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "platform/ui/link_label.h"
#include "recorder/app/recorder_funcs.h"

namespace pvx::recorder {

namespace {

QString EmptyFileNameMessage() { return "Please enter a name for the file."; }

}  // namespace

TFormName::TFormName(QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs)
    : TSettingsDialog(owner, vars, "File Name"), fDialogs(dialogs) {
  labName = new QLabel(this);
  EditFileName = new QLineEdit(this);
  EditFileName->setMinimumWidth(300);
  CheckBoxAutoMakeName = new QCheckBox("Auto make file name by date and time", this);
  auto* savedHere = new QLabel("Files are saved here (See [Options]):", this);
  labOutputPath = new QLabel(this);
  labOutputPath->setWordWrap(true);
  labChange = new TLinkLabel("Change", this);
  labChange->OnClick = [this] { labChangeClick(); };
  auto* ok = new QPushButton("&OK", this);
  ok->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", this);
  // OK goes through ButtonOKClick instead of straight to accept, so a refused name cannot close
  // the dialog.
  connect(ok, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QGridLayout(this);
  layout->addWidget(labName, 0, 0, 1, 3);
  layout->addWidget(EditFileName, 1, 0, 1, 3);
  layout->addWidget(CheckBoxAutoMakeName, 2, 0, 1, 3);
  layout->addWidget(savedHere, 3, 0, 1, 3);
  layout->addWidget(labOutputPath, 4, 0, 1, 2);
  layout->addWidget(labChange, 4, 2, Qt::AlignRight | Qt::AlignTop);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons, 5, 0, 1, 3);
}

void TFormName::LoadFromSettings() {
  // The order must match the values of OP_OutputFormat: 0 gives "Mp3" and 3 gives "Wav". A value
  // past the end leaves the format out of the label.
  static constexpr std::array<const char*, 4> kFormats{"Mp3", "Ogg", "Wma", "Wav"};
  const QString format = fVars.OP_OutputFormat < kFormats.size() ? kFormats[fVars.OP_OutputFormat] : "";
  labName->setText(QString("Enter the name of the %1 file:").arg(format));
  labOutputPath->setText(QString::fromStdString(fVars.OP_OutputFolder));
  CheckBoxAutoMakeName->setChecked(fVars.OP_AutoMakeName);
}

void TFormName::SaveToSettings() { fVars.OP_AutoMakeName = CheckBoxAutoMakeName->isChecked(); }

void TFormName::ButtonOKClick() {
  // Each press of OK sets the result anew, so cancelling after a refused name leaves Accepted
  // false.
  FAccepted = IsValidFileName(FileNameText().toStdString());
  if (FAccepted) {
    accept();
    return;
  }
  // An empty name holds none of the refused characters: saying so would send the user looking for them.
  fDialogs.MessageBox(this, FileNameText().isEmpty() ? EmptyFileNameMessage() : InvalidFileNameMessage(),
                      "Invalid File Name", QMessageBox::Critical);
  // Focus returns to the field, with the refused text still there to correct.
  EditFileName->setFocus();
}

void TFormName::labChangeClick() {
  // The picker works on a copy, so the settings keep their folder when it is cancelled.
  std::string folder = fVars.OP_OutputFolder;
  if (!fDialogs.BrowseFolder(this, folder, kSelectFolderTitle)) return;
  // Cancelling the name prompt afterwards does not bring the earlier folder back.
  fVars.OP_OutputFolder = folder;
  labOutputPath->setText(QString::fromStdString(folder));
}

// Returns the text as typed, without trimming spaces or adding an extension.
QString TFormName::FileNameText() const { return EditFileName->text(); }

QString InvalidFileNameMessage() {
  return "The name you entered is not valid. Please note that file name can not contain any of the following "
         "character:  + \\ / : * ? \" < > |";
}

}  // namespace pvx::recorder
