// The set-up dialogs of the output formats: a preset chosen on a slider between "Low Quality, Small Size"
// and "High Quality, Large Size" (the WMA dialog is no more than that), and for MP3, OGG and WAV the choice
// between the preset and specified settings, which their "Configure" dialog edits at once in the record.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "recorder/app/format_texts.h"
#include "recorder/app/settings_dialog.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

namespace pvx::recorder {

class TPresetSliderForm : public TSettingsDialog {
public:
  TPresetSliderForm(QWidget* owner, TGlobalVars& vars, const QString& caption, std::span<const TPresetLabel> presets);

  // The preset's name and description follow the slider; a position outside the table leaves them.
  void ImageSliderChange();

  QSlider* ImageSlider;
  QLabel* LabelLow;
  QLabel* LabelHigh;
  QLabel* LabelPresetName;
  QLabel* LabelPresetDescription;
  QPushButton* ButtonHelp;

protected:
  void FormShow() override;
  // The rows of the dialog above its buttons.
  QGridLayout* fBody;

private:
  std::span<const TPresetLabel> fPresets;
};

class TFormatSetupForm : public TPresetSliderForm {
public:
  TFormatSetupForm(QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs, const QString& caption,
                   std::span<const TPresetLabel> presets);

  // The preset controls follow "Preset Quality", the summary and "Configure" follow "Specify Settings".
  void UpdateEnabling();
  // Runs the specified-settings dialog; after its OK the record holds its values and the summary shows them.
  void ButtonConfigureClick();

  QRadioButton* RadioButtonPreset;
  QRadioButton* RadioButtonSpecify;
  QLabel* LabelSummary;
  QPushButton* ButtonConfigure;

protected:
  void FormShow() override;
  // The format's type and preset fields of the record.
  void LoadType(std::uint8_t type, std::uint8_t preset);
  void SaveType(std::uint8_t& type, std::uint8_t& preset) const;

  virtual std::unique_ptr<TSettingsDialog> CreateSpecifyForm() = 0;
  virtual std::string SummaryText() const = 0;

  const TRecorderDialogs& fDialogs;
};

}  // namespace pvx::recorder
