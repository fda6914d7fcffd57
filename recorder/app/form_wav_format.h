// The WAV set-up dialog and its "Configure Wave Settings" dialog: sample rate, bit depth and channels.
#pragma once

#include "recorder/app/format_setup_form.h"

class QComboBox;

namespace pvx::recorder {

class TWaveFormatForm : public TFormatSetupForm {
public:
  TWaveFormatForm(QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs);

  void LoadFromSettings() override;
  void SaveToSettings() override;

protected:
  std::unique_ptr<TSettingsDialog> CreateSpecifyForm() override;
  std::string SummaryText() const override;
};

class TWaveFormatSpecifyForm : public TSettingsDialog {
public:
  TWaveFormatSpecifyForm(QWidget* owner, TGlobalVars& vars);

  void LoadFromSettings() override;
  void SaveToSettings() override;

  QComboBox* ComboBoxSampleRate;
  QComboBox* ComboBoxBitDepth;
  QRadioButton* RadioButtonMono;
  QRadioButton* RadioButtonStereo;

protected:
  void FormShow() override;
};

}  // namespace pvx::recorder
