// The confirmation before rows of the recordings list are deleted, with the choice to delete their files.
#pragma once

#include "recorder/app/settings_dialog.h"

class QCheckBox;

namespace pvx::recorder {

class TFormDeleteConfirmation : public TSettingsDialog {
public:
  TFormDeleteConfirmation(QWidget* owner, TGlobalVars& vars);

  void LoadFromSettings() override;
  void SaveToSettings() override;

  QCheckBox* CheckBoxDeleteFromDisk;
};

}  // namespace pvx::recorder
