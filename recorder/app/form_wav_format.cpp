/*
 * Lets the user pick a WAV preset or set sample rate, bit depth and channels in a second dialog.
 * The first dialog supplies its base class with the record's WAV fields, the summary text and the
 * second dialog; the base class does the rest. Both dialogs work on the same TGlobalVars, so the
 * summary shows what the second one has saved.
 */
#include "recorder/app/form_wav_format.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "recorder/app/value_tables.h"

namespace pvx::recorder {

TWaveFormatForm::TWaveFormatForm(QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs)
    : TFormatSetupForm(owner, vars, dialogs, "Wave File Setup", WavPresetLabels()) {}

void TWaveFormatForm::LoadFromSettings() { LoadType(fVars.OutputWAVType, fVars.OutputWAVPersets); }

// SaveType gets both fields by reference and writes them in place.
void TWaveFormatForm::SaveToSettings() { SaveType(fVars.OutputWAVType, fVars.OutputWAVPersets); }

// Makes a new dialog for each click on Configure; ButtonConfigureClick holds the pointer and
// destroys the dialog when it returns.
std::unique_ptr<TSettingsDialog> TWaveFormatForm::CreateSpecifyForm() {
  return std::make_unique<TWaveFormatSpecifyForm>(this, fVars);
}

std::string TWaveFormatForm::SummaryText() const { return WavSummaryText(fVars); }

TWaveFormatSpecifyForm::TWaveFormatSpecifyForm(QWidget* owner, TGlobalVars& vars)
    : TSettingsDialog(owner, vars, "Configure Wave Settings") {
  QStringList rates;
  // The list position is the stored value, so the rates must stand in the order of SampleRateOf,
  // which kRateTexts follows for the summary.
  for (int index = 0; index < 10; ++index) rates << QString("%1 Hz").arg(SampleRateOf(index));
  ComboBoxSampleRate = NewList(this, rates);
  ComboBoxBitDepth = NewList(this, BitDepthTexts());
  RadioButtonMono = new QRadioButton("&Mono", this);
  RadioButtonStereo = new QRadioButton("&Stereo", this);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Sample Rate:", this), 0, 0);
  grid->addWidget(ComboBoxSampleRate, 0, 1);
  grid->addWidget(new QLabel("Bit Depth:", this), 1, 0);
  grid->addWidget(ComboBoxBitDepth, 1, 1);
  grid->addWidget(new QLabel("Channels:", this), 2, 0);
  auto* channels = new QHBoxLayout;
  channels->addWidget(RadioButtonMono);
  channels->addWidget(RadioButtonStereo);
  grid->addLayout(channels, 2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(NewOkCancel(this));
}

void TWaveFormatSpecifyForm::LoadFromSettings() {
  ComboBoxSampleRate->setCurrentIndex(fVars.OutputWAVSampleType);
  ComboBoxBitDepth->setCurrentIndex(fVars.OutputWAVBitesPerSample);
  // Mode 0 is stereo and 1 is mono. A higher value checks neither button, and SaveToSettings then
  // keeps it unless the user picks one.
  if (fVars.OutputWAVMode <= 1) (fVars.OutputWAVMode == 1 ? RadioButtonMono : RadioButtonStereo)->setChecked(true);
}

void TWaveFormatSpecifyForm::SaveToSettings() {
  fVars.OutputWAVSampleType = std::uint8_t(ComboBoxSampleRate->currentIndex());
  fVars.OutputWAVBitesPerSample = std::uint8_t(ComboBoxBitDepth->currentIndex());
  if (RadioButtonStereo->isChecked()) fVars.OutputWAVMode = 0;
  if (RadioButtonMono->isChecked()) fVars.OutputWAVMode = 1;
}

void TWaveFormatSpecifyForm::FormShow() { ReplaceDesignFont(this); }

}  // namespace pvx::recorder
