// The confirmation before recordings are removed from the list, with the choice to delete their files too.
#pragma once

#include <QDialog>

#include "recorder/app/global_vars.h"

class QCheckBox;

namespace pvx::recorder {

class TFormDeleteConfirmation : public QDialog {
public:
  explicit TFormDeleteConfirmation(QWidget* owner);

  void LoadFromSettings(const TGlobalVars& vars);
  void SaveToSettings(TGlobalVars& vars) const;

  QCheckBox* CheckBoxDeleteFromDisk = nullptr;
};

}  // namespace pvx::recorder
