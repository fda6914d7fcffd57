// The WMA set-up dialog: one of seven profiles on the preset slider.
#pragma once

#include "recorder/app/format_setup_form.h"

namespace pvx::recorder {

class TWmaFormatForm : public TPresetSliderForm {
public:
  TWmaFormatForm(QWidget* owner, TGlobalVars& vars);

  void LoadFromSettings() override;
  void SaveToSettings() override;
};

}  // namespace pvx::recorder
