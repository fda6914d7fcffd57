// The OGG set-up dialog and its "Configure OGG Settings" dialog: an average bit rate or a quality, stereo
// or mono.
#pragma once

#include "recorder/app/format_setup_form.h"

class QComboBox;

namespace pvx::recorder {

class TOggFormatForm : public TFormatSetupForm {
public:
  TOggFormatForm(QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs);

  void LoadFromSettings() override;
  void SaveToSettings() override;

protected:
  std::unique_ptr<TSettingsDialog> CreateSpecifyForm() override;
  std::string SummaryText() const override;
};

class TOGGSettingsSpecifyForm : public TSettingsDialog {
public:
  TOGGSettingsSpecifyForm(QWidget* owner, TGlobalVars& vars);

  void LoadFromSettings() override;
  void SaveToSettings() override;

  void UpdateEnabling();
  void SliderQualityChange();

  QRadioButton* RadioButtonABR;
  QComboBox* ComboBoxABR;
  QRadioButton* RadioButtonVBR;
  QSlider* SliderQuality;
  QLabel* LabelQualityLow;
  QLabel* LabelQualityHigh;
  QLabel* LabelPercent;
  QRadioButton* RadioButtonStereo;
  QRadioButton* RadioButtonMono;

protected:
  void FormShow() override;
};

}  // namespace pvx::recorder
