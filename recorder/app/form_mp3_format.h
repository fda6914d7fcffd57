// The MP3 set-up dialog and its "Configure MP3 Settings" dialog for specified constant or variable bit rates.
#pragma once

#include "recorder/app/format_setup_form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;

namespace pvx::recorder {

class TMp3FormatForm : public TFormatSetupForm {
public:
  TMp3FormatForm(QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs);

  void LoadFromSettings() override;
  void SaveToSettings() override;

protected:
  std::unique_ptr<TSettingsDialog> CreateSpecifyForm() override;
  std::string SummaryText() const override;
};

class TMp3SettingsSpecifyForm : public TSettingsDialog {
public:
  TMp3SettingsSpecifyForm(QWidget* owner, TGlobalVars& vars);

  void LoadFromSettings() override;
  void SaveToSettings() override;

  void UpdateEnabling();
  void QualitySliderChange();
  // A maximum below the minimum follows the changed one.
  void ComboBoxVBRMinChange();
  void ComboBoxVBRMaxChange();

  QComboBox* ComboBoxMode;
  QRadioButton* RadioButtonCBR;
  QComboBox* ComboBoxCBR;
  QRadioButton* RadioButtonVBR;
  QGroupBox* GroupBoxVBR;
  QComboBox* ComboBoxVBRMin;
  QComboBox* ComboBoxVBRMax;
  QRadioButton* RadioButtonQuality;
  QSlider* SliderQuality;
  QLabel* LabelQualityLow;
  QLabel* LabelQualityHigh;
  QLabel* LabelQuality;
  QRadioButton* RadioButtonABR;
  QComboBox* ComboBoxABR;
  QCheckBox* CheckBoxXING;
  QCheckBox* CheckBoxChecksum;

protected:
  void FormShow() override;
};

}  // namespace pvx::recorder
