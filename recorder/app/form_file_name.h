// The prompt for a new recording's name when names are not made from the date and time.
#pragma once

#include <QDialog>
#include <string>

#include "recorder/app/global_vars.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace pvx::recorder {

class TFormName : public QDialog {
public:
  explicit TFormName(QWidget* owner);

  void LoadFromSettings(const TGlobalVars& vars);
  void SaveToSettings(TGlobalVars& vars) const;
  // True only after OK with a valid name.
  bool Accepted() const { return FAccepted; }
  std::string FileName() const;

  QLabel* labName = nullptr;
  QLineEdit* EditFileName = nullptr;
  QCheckBox* CheckBoxAutoName = nullptr;
  QLabel* labOutputPath = nullptr;

private:
  void OKClick();
  void ChangeClick();

  bool FAccepted = false;
};

}  // namespace pvx::recorder
