/*
 * Moves the MP3 settings between the shared fVars and two dialogs. The first works with a preset
 * type through its base class and creates the second for detailed values. The second copies the
 * settings into its controls on load and writes them back on save. In between, its handlers keep
 * the enabled states, the quality label and the order of the two variable bit rate limits
 * consistent. Both dialogs hold the same settings object, so the summary text of the first reads
 * the fields that the second has saved.
 */
#include "recorder/app/form_mp3_format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "recorder/app/value_tables.h"

namespace pvx::recorder {

TMp3FormatForm::TMp3FormatForm(QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs)
    : TFormatSetupForm(owner, vars, dialogs, "MP3 File Setup", Mp3PresetLabels()) {}

// The type and its presets travel as a pair; SaveToSettings must pass the same two fields, or a
// loaded choice would be saved elsewhere.
void TMp3FormatForm::LoadFromSettings() { LoadType(fVars.OutputMP3Type, fVars.OutputMP3Presets); }

void TMp3FormatForm::SaveToSettings() { SaveType(fVars.OutputMP3Type, fVars.OutputMP3Presets); }

std::unique_ptr<TSettingsDialog> TMp3FormatForm::CreateSpecifyForm() {
  return std::make_unique<TMp3SettingsSpecifyForm>(this, fVars);
}

std::string TMp3FormatForm::SummaryText() const { return Mp3SummaryText(fVars); }

// The parents of the radio buttons matter: Qt makes those with the same parent exclusive. Constant
// and variable belong to the dialog, quality and average to GroupBoxVBR, which gives two
// independent choices.
TMp3SettingsSpecifyForm::TMp3SettingsSpecifyForm(QWidget* owner, TGlobalVars& vars)
    : TSettingsDialog(owner, vars, "Configure MP3 Settings") {
  ComboBoxMode = NewList(this, Mp3ModeTexts());
  RadioButtonCBR = new QRadioButton("&Constant Bit Rate", this);
  ComboBoxCBR = NewRateList(this, 14, Mp3CBRBitRateOf);
  RadioButtonVBR = new QRadioButton("&Variable Bit Rate", this);
  GroupBoxVBR = new QGroupBox(this);
  ComboBoxVBRMin = NewRateList(GroupBoxVBR, 13, Mp3VBRMinBitRateOf);
  ComboBoxVBRMax = NewRateList(GroupBoxVBR, 13, Mp3VBRMaxBitRateOf);
  RadioButtonQuality = new QRadioButton("&Quality Level", GroupBoxVBR);
  // The slider runs against the stored scale, where 0 is the best quality: its left end 0 stands
  // for level 9, its right end 9 for level 0.
  SliderQuality = NewStepSlider(GroupBoxVBR, 0, 9);
  LabelQualityLow = new QLabel("Low: 9", GroupBoxVBR);
  LabelQualityHigh = new QLabel("High: 0", GroupBoxVBR);
  LabelQuality = new QLabel(GroupBoxVBR);
  RadioButtonABR = new QRadioButton("Set &Average Bit Rate:", GroupBoxVBR);
  ComboBoxABR = NewRateList(GroupBoxVBR, 14, Mp3ABRBitRateOf);
  CheckBoxXING = new QCheckBox("Write &XING compatible variable bit rate header", GroupBoxVBR);
  CheckBoxChecksum = new QCheckBox("Check&sum", this);

  // The clicked signal comes from the user only, not from setChecked, so loading the settings does
  // not run UpdateEnabling.
  for (QRadioButton* radio : {RadioButtonCBR, RadioButtonVBR, RadioButtonQuality, RadioButtonABR})
    connect(radio, &QRadioButton::clicked, this, [this] { UpdateEnabling(); });
  connect(SliderQuality, &QSlider::valueChanged, this, [this] { QualitySliderChange(); });
  // The activated signal is not sent for setCurrentIndex. The two handlers can therefore move each
  // other's list without calling each other, and loading the minimum before the maximum does not
  // change either.
  connect(ComboBoxVBRMin, &QComboBox::activated, this, [this] { ComboBoxVBRMinChange(); });
  connect(ComboBoxVBRMax, &QComboBox::activated, this, [this] { ComboBoxVBRMaxChange(); });

  auto* variable = new QGridLayout(GroupBoxVBR);
  variable->addWidget(new QLabel("Min. Bit Rate:", GroupBoxVBR), 0, 0);
  variable->addWidget(ComboBoxVBRMin, 0, 1);
  variable->addWidget(new QLabel("Max. Bit Rate:", GroupBoxVBR), 0, 2);
  variable->addWidget(ComboBoxVBRMax, 0, 3);
  variable->addWidget(RadioButtonQuality, 1, 0, 1, 4);
  auto* quality = new QHBoxLayout;
  quality->addWidget(LabelQualityLow);
  quality->addWidget(SliderQuality, 1);
  quality->addWidget(LabelQualityHigh);
  quality->addWidget(LabelQuality);
  variable->addLayout(quality, 2, 0, 1, 4);
  variable->addWidget(RadioButtonABR, 3, 0, 1, 2);
  variable->addWidget(ComboBoxABR, 3, 2, 1, 2);
  variable->addWidget(CheckBoxXING, 4, 0, 1, 4);

  // This grid starts without a parent; adding it to the dialog's layout below hands over its
  // ownership.
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Mode:", this), 0, 0);
  grid->addWidget(ComboBoxMode, 0, 1);
  grid->addWidget(RadioButtonCBR, 1, 0);
  grid->addWidget(ComboBoxCBR, 1, 1);
  grid->addWidget(RadioButtonVBR, 2, 0, 1, 2);
  grid->addWidget(GroupBoxVBR, 3, 0, 1, 3);
  grid->addWidget(new QLabel("Set Flags:", this), 4, 0);
  grid->addWidget(CheckBoxChecksum, 4, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(NewOkCancel(this));
}

// Bit rates are held as places in their lists, not as rates, so reordering a rate table would
// change the meaning of saved settings. Checking one radio button of a pair clears the other.
void TMp3SettingsSpecifyForm::LoadFromSettings() {
  ComboBoxMode->setCurrentIndex(fVars.OutputMP3Mode);
  (fVars.OutputMP3CBR ? RadioButtonCBR : RadioButtonVBR)->setChecked(true);
  ComboBoxCBR->setCurrentIndex(fVars.OutputMP3CBRBitRate);
  ComboBoxVBRMin->setCurrentIndex(fVars.OutputMP3VBRBitRateMin);
  ComboBoxVBRMax->setCurrentIndex(fVars.OutputMP3VBRBitRateMax);
  ComboBoxABR->setCurrentIndex(fVars.OutputMP3ABRBitRate);
  (fVars.OutputMP3QualityLevel ? RadioButtonQuality : RadioButtonABR)->setChecked(true);
  // Turns the stored level round for the slider: level 2 puts it at 7, and saving gives 9 - 7 = 2
  // again.
  SliderQuality->setValue(9 - fVars.OutputMP3QualityLevelValue);
  CheckBoxXING->setChecked(fVars.OutputMP3WriteXING);
  CheckBoxChecksum->setChecked(fVars.OutputMP3Checksum);
}

// The values of disabled controls are saved too, so the variable bit rate choices survive while
// constant bit rate is selected, and the other way round.
void TMp3SettingsSpecifyForm::SaveToSettings() {
  fVars.OutputMP3Mode = std::uint8_t(ComboBoxMode->currentIndex());
  fVars.OutputMP3CBR = RadioButtonCBR->isChecked();
  fVars.OutputMP3CBRBitRate = std::uint8_t(ComboBoxCBR->currentIndex());
  fVars.OutputMP3VBRBitRateMin = std::uint8_t(ComboBoxVBRMin->currentIndex());
  fVars.OutputMP3VBRBitRateMax = std::uint8_t(ComboBoxVBRMax->currentIndex());
  fVars.OutputMP3ABRBitRate = std::uint8_t(ComboBoxABR->currentIndex());
  fVars.OutputMP3QualityLevel = RadioButtonQuality->isChecked();
  fVars.OutputMP3QualityLevelValue = 9 - SliderQuality->value();
  fVars.OutputMP3WriteXING = CheckBoxXING->isChecked();
  fVars.OutputMP3Checksum = CheckBoxChecksum->isChecked();
}

// Works on two levels: the variable group as a whole, then the half of it that its inner radio
// button selects. With variable and average checked, the average list is enabled while the slider
// and its labels are not.
void TMp3SettingsSpecifyForm::UpdateEnabling() {
  const bool variable = RadioButtonVBR->isChecked();
  ComboBoxCBR->setEnabled(RadioButtonCBR->isChecked());
  for (QWidget* control : std::initializer_list<QWidget*>{GroupBoxVBR, ComboBoxVBRMin, ComboBoxVBRMax,
                                                          RadioButtonQuality, RadioButtonABR, CheckBoxXING})
    control->setEnabled(variable);
  const bool quality = variable && RadioButtonQuality->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{SliderQuality, LabelQualityLow, LabelQualityHigh, LabelQuality})
    control->setEnabled(quality);
  ComboBoxABR->setEnabled(variable && RadioButtonABR->isChecked());
}

void TMp3SettingsSpecifyForm::QualitySliderChange() { LabelQuality->setText(QString::number(9 - SliderQuality->value())); }

// Compares list places and pulls the maximum up: with the maximum at place 3, choosing minimum 5
// moves the maximum to 5. Equal places are allowed.
void TMp3SettingsSpecifyForm::ComboBoxVBRMinChange() {
  if (ComboBoxVBRMax->currentIndex() < ComboBoxVBRMin->currentIndex())
    ComboBoxVBRMax->setCurrentIndex(ComboBoxVBRMin->currentIndex());
}

// The mirror case pulls the minimum down: with the minimum at place 5, choosing maximum 3 moves
// the minimum to 3.
void TMp3SettingsSpecifyForm::ComboBoxVBRMaxChange() {
  if (ComboBoxVBRMax->currentIndex() < ComboBoxVBRMin->currentIndex())
    ComboBoxVBRMin->setCurrentIndex(ComboBoxVBRMax->currentIndex());
}

// Both updates are needed here. Checking buttons from code sends no clicked signal, and setValue
// sends no valueChanged when the slider already has that value, which would leave the label empty
// for level 9 on a slider still at 0.
void TMp3SettingsSpecifyForm::FormShow() {
  ReplaceDesignFont(this);
  UpdateEnabling();
  QualitySliderChange();
}

}  // namespace pvx::recorder
