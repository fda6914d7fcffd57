/*
 * Moves the OGG settings between the shared fVars and two dialogs. The first handles the preset
 * type through its base class and creates the second, which edits the bit rate or quality and the
 * channel mode. Loading fills the controls, showing the dialog brings the enabled states and the
 * percent label into line, and saving writes the fields back. The summary text is made from the
 * same settings object.
 */
#include "recorder/app/form_ogg_format.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "recorder/app/value_tables.h"

namespace pvx::recorder {

TOggFormatForm::TOggFormatForm(QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs)
    : TFormatSetupForm(owner, vars, dialogs, "OGG File Setup", OggPresetLabels()) {}

void TOggFormatForm::LoadFromSettings() { LoadType(fVars.OutputOGGType, fVars.OutputOGGPresets); }

void TOggFormatForm::SaveToSettings() { SaveType(fVars.OutputOGGType, fVars.OutputOGGPresets); }

std::unique_ptr<TSettingsDialog> TOggFormatForm::CreateSpecifyForm() {
  return std::make_unique<TOGGSettingsSpecifyForm>(this, fVars);
}

std::string TOggFormatForm::SummaryText() const { return OggSummaryText(fVars); }

// Stereo and mono get the group box as parent, so Qt keeps them exclusive apart from the average
// and variable buttons, which belong to the dialog.
TOGGSettingsSpecifyForm::TOGGSettingsSpecifyForm(QWidget* owner, TGlobalVars& vars)
    : TSettingsDialog(owner, vars, "Configure OGG Settings") {
  RadioButtonABR = new QRadioButton("&Average Bit Rate:", this);
  ComboBoxABR = NewRateList(this, 7, OggABRBitRateOf);
  RadioButtonVBR = new QRadioButton("&Variable Bit Rate", this);
  SliderQuality = new QSlider(Qt::Horizontal, this);
  // Values outside 1 to 100 are clamped by the slider, so a stored 0 loads as 1 and is saved as 1.
  SliderQuality->setRange(1, 100);
  SliderQuality->setMinimumWidth(200);
  LabelQualityLow = new QLabel("Low Quality,\r\nSmall Size", this);
  LabelQualityHigh = new QLabel("High Quality,\r\nLarge Size", this);
  LabelPercent = new QLabel(this);
  auto* mode = new QGroupBox("Mode", this);
  RadioButtonStereo = new QRadioButton("Stereo", mode);
  RadioButtonMono = new QRadioButton("Mono", mode);
  auto* modeLayout = new QHBoxLayout(mode);
  modeLayout->addWidget(RadioButtonStereo);
  modeLayout->addWidget(RadioButtonMono);

  for (QRadioButton* radio : {RadioButtonABR, RadioButtonVBR})
    connect(radio, &QRadioButton::clicked, this, [this] { UpdateEnabling(); });
  connect(SliderQuality, &QSlider::valueChanged, this, [this] { SliderQualityChange(); });

  auto* grid = new QGridLayout;
  grid->addWidget(RadioButtonABR, 0, 0);
  grid->addWidget(ComboBoxABR, 0, 1);
  grid->addWidget(RadioButtonVBR, 1, 0, 1, 2);
  auto* quality = new QHBoxLayout;
  quality->addWidget(LabelQualityLow);
  quality->addWidget(SliderQuality, 1);
  quality->addWidget(LabelQualityHigh);
  quality->addWidget(LabelPercent);
  grid->addLayout(quality, 2, 0, 1, 2);
  grid->addWidget(mode, 3, 0, 1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(NewOkCancel(this));
}

void TOGGSettingsSpecifyForm::LoadFromSettings() {
  // 0 is stereo and 1 is mono. Any larger value checks neither button.
  if (fVars.OutputOGGMode <= 1) (fVars.OutputOGGMode == 1 ? RadioButtonMono : RadioButtonStereo)->setChecked(true);
  (fVars.OutputOGGABR ? RadioButtonABR : RadioButtonVBR)->setChecked(true);
  ComboBoxABR->setCurrentIndex(fVars.OutputOGGABRBitRate);
  SliderQuality->setValue(fVars.OutputOGGQualityValue);
}

void TOGGSettingsSpecifyForm::SaveToSettings() {
  // Two separate tests rather than an either-or: when neither button is checked, the stored mode
  // stays as it was, so a loaded 2 is saved as 2 until the user picks one.
  if (RadioButtonStereo->isChecked()) fVars.OutputOGGMode = 0;
  if (RadioButtonMono->isChecked()) fVars.OutputOGGMode = 1;
  fVars.OutputOGGABR = RadioButtonABR->isChecked();
  fVars.OutputOGGABRBitRate = std::uint8_t(ComboBoxABR->currentIndex());
  fVars.OutputOGGQualityValue = SliderQuality->value();
}

// Only the control of the chosen method is enabled, but SaveToSettings stores both the bit rate
// place and the quality, so the unused one is kept.
void TOGGSettingsSpecifyForm::UpdateEnabling() {
  ComboBoxABR->setEnabled(RadioButtonABR->isChecked());
  const bool variable = RadioButtonVBR->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{SliderQuality, LabelQualityLow, LabelQualityHigh, LabelPercent})
    control->setEnabled(variable);
}

void TOGGSettingsSpecifyForm::SliderQualityChange() {
  // Only %1 is the placeholder; the last percent sign is printed, so 60 shows as "60%".
  LabelPercent->setText(QString("%1%").arg(SliderQuality->value()));
}

// Loading may leave the percent label empty, since a stored 1 equals the slider's starting value
// and sends no valueChanged. The call below fills it in any case.
void TOGGSettingsSpecifyForm::FormShow() {
  ReplaceDesignFont(this);
  UpdateEnabling();
  SliderQualityChange();
}

}  // namespace pvx::recorder
