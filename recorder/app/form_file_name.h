// The file-name prompt of a new recording when names are not made automatically.
#pragma once

#include "recorder/app/settings_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace pvx {
class TLinkLabel;
}

namespace pvx::recorder {

class TFormName : public TSettingsDialog {
public:
  TFormName(QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs);

  // The label names the output format; the folder and the automatic-naming box come from the record.
  void LoadFromSettings() override;
  // Only the automatic-naming box goes back; the recording's caller does this after an accepted name.
  void SaveToSettings() override;

  // Accepts a valid name and closes; otherwise says what a name may not hold and stays open.
  void ButtonOKClick();
  // The folder picker; a chosen folder is the output folder at once.
  void labChangeClick();

  bool Accepted() const { return FAccepted; }
  QString FileNameText() const;

  QLabel* labName;
  QLineEdit* EditFileName;
  QCheckBox* CheckBoxAutoMakeName;
  QLabel* labOutputPath;
  TLinkLabel* labChange;

private:
  const TRecorderDialogs& fDialogs;
  bool FAccepted = false;
};

// The message of a refused name.
QString InvalidFileNameMessage();

}  // namespace pvx::recorder
