/*
 * Checks the format dialogs at three levels: the functions that put a settings record into words,
 * the set-up forms with a preset or specified settings, and the specify forms behind "Configure".
 * A form keeps a reference to the caller's record; LoadFromSettings fills the widgets from it and
 * SaveToSettings writes them back, so the record must outlive the form. Some tests operate a form
 * directly, and one goes through ShowOutputFormatSetup with a script answering the nested dialogs.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "recorder/app/form_mp3_format.h"
#include "recorder/app/form_ogg_format.h"
#include "recorder/app/form_wav_format.h"
#include "recorder/app/form_wma_format.h"
#include "recorder/app/format_texts.h"
#include "recorder/app/output_format_dialogs.h"
#include "tests/recorder/app/scripted_dialogs.h"

namespace pvx::recorder {
namespace {

using test::TScriptedDialogs;

TEST(FormatSummaries, DescribeTheSpecifiedSettings) {
  const TGlobalVars defaults;
  EXPECT_EQ(Mp3SummaryText(defaults), "MPEG 1, Layer 3, 192kbps, Stereo");
  EXPECT_EQ(OggSummaryText(defaults), "Variable bit rate 60%, Stereo");
  EXPECT_EQ(WavSummaryText(defaults), "WAV, 44,100 Hz, 16 bits, Stereo");

  // Each row changes a few fields of a default record. The "unknown" rows use the first index past
  // the end of a list, such as rate 7 where 6 is the last OGG rate, and expect the placeholder
  // word, spelled as the program spells it.
  const struct {
    const char* name;
    std::function<void(TGlobalVars&)> change;
    std::string (*summary)(const TGlobalVars&);
    const char* text;
  } cases[] = {
      {"mp3 quality", [](TGlobalVars& v) { v.OutputMP3CBR = false; v.OutputMP3VBRBitRateMin = 8; v.OutputMP3VBRBitRateMax = 12; },
       Mp3SummaryText,
       "MPEG 1, Layer 3, Variable 128kbps - 320kbps, Quality 2, Stereo, XING compatible variable bit rate header"},
      {"mp3 average", [](TGlobalVars& v) {
         // The list of maximum rates starts one rate above the list of minimum rates. Index 0
         // therefore reads 32kbps as a minimum and 40kbps as a maximum, and in the row above the
         // indexes 8 and 12 give 128kbps and 320kbps.
         v.OutputMP3CBR = false; v.OutputMP3QualityLevel = false; v.OutputMP3ABRBitRate = 0; v.OutputMP3WriteXING = false;
         v.OutputMP3Checksum = true; v.OutputMP3Mode = 1; v.OutputMP3VBRBitRateMin = 0; v.OutputMP3VBRBitRateMax = 0; },
       Mp3SummaryText, "MPEG 1, Layer 3, Variable 32kbps - 40kbps, Average 32kbps, Joint Stereo, Checksum on"},
      {"mp3 constant mono", [](TGlobalVars& v) { v.OutputMP3Mode = 3; v.OutputMP3CBRBitRate = 13; v.OutputMP3Checksum = true; },
       Mp3SummaryText, "MPEG 1, Layer 3, 320kbps, Mono, Checksum on"},
      {"ogg average", [](TGlobalVars& v) { v.OutputOGGABR = true; v.OutputOGGABRBitRate = 6; v.OutputOGGMode = 5; },
       OggSummaryText, "Average Bit Rate: 350 kbps, Mono"},
      {"ogg unknown rate", [](TGlobalVars& v) { v.OutputOGGABR = true; v.OutputOGGABRBitRate = 7; }, OggSummaryText,
       "Average Bit Rate: Unknow kbps, Stereo"},
      {"wav mono", [](TGlobalVars& v) { v.OutputWAVMode = 1; v.OutputWAVSampleType = 0; v.OutputWAVBitesPerSample = 0; },
       WavSummaryText, "WAV, 8,000 Hz, 8 bits, Mono"},
      {"wav unknown", [](TGlobalVars& v) { v.OutputWAVMode = 2; v.OutputWAVSampleType = 10; v.OutputWAVBitesPerSample = 4; },
       WavSummaryText, "WAV, Unknow Hz, Unknow bits, Unknow"},
  };
  for (const auto& c : cases) {
    // A fresh record for each row keeps the changes of one case out of the next.
    TGlobalVars vars;
    c.change(vars);
    EXPECT_EQ(c.summary(vars), c.text) << c.name;
  }
}

TEST(FormatSetupForms, PresetLabelsFollowTheSliderAndEnablingFollowsTheType) {
  TScriptedDialogs script;
  const TRecorderDialogs dialogs = script.Dialogs();
  TGlobalVars vars;
  vars.OutputMP3Type = 1;
  vars.OutputMP3Presets = 3;
  TMp3FormatForm form(nullptr, vars, dialogs);
  EXPECT_EQ(form.windowTitle(), "MP3 File Setup");
  EXPECT_EQ(form.ImageSlider->minimum(), 0);
  EXPECT_EQ(form.ImageSlider->maximum(), 10);
  EXPECT_EQ(form.ImageSlider->singleStep(), 1);
  form.LoadFromSettings();
  form.show();
  EXPECT_TRUE(form.RadioButtonSpecify->isChecked());
  // The preset labels follow the slider even while it is disabled, and the summary describes the
  // specified settings whichever of the two types is chosen.
  EXPECT_EQ(form.LabelPresetName->text(), "FM Quality");
  EXPECT_EQ(form.LabelPresetDescription->text(), "[MPEG 2, Layer 3, 96kbps, Joint Stereo]");
  EXPECT_EQ(form.LabelSummary->text(), "MPEG 1, Layer 3, 192kbps, Stereo");
  EXPECT_FALSE(form.ImageSlider->isEnabled());
  EXPECT_TRUE(form.ButtonConfigure->isEnabled());
  form.RadioButtonPreset->click();
  EXPECT_TRUE(form.ImageSlider->isEnabled());
  EXPECT_FALSE(form.ButtonConfigure->isEnabled());
  EXPECT_FALSE(form.LabelSummary->isEnabled());
  // The labels change as the slider moves; the record gets the new position from SaveToSettings.
  form.ImageSlider->setValue(10);
  EXPECT_EQ(form.LabelPresetName->text(), "Super Quality!");
  form.SaveToSettings();
  EXPECT_EQ(vars.OutputMP3Type, 0);
  EXPECT_EQ(vars.OutputMP3Presets, 10);
}

TEST(FormatSetupForms, ConfiguredValuesStayWhenTheSetupIsCancelled) {
  TScriptedDialogs script;
  const TRecorderDialogs dialogs = script.Dialogs();
  TGlobalVars vars;
  // The handler runs twice, nested: clicking "Configure" in the set-up form opens the specify
  // form, which comes back here and falls through to the second half.
  script.OnModal = [&](QDialog& dialog) {
    if (auto* setup = dynamic_cast<TMp3FormatForm*>(&dialog)) {
      setup->RadioButtonSpecify->click();
      setup->ImageSlider->setValue(2);
      setup->ButtonConfigure->click();
      // The click returns only after the inner dialog has closed, so the summary must already show
      // the values accepted there.
      EXPECT_EQ(setup->LabelSummary->text(),
                "MPEG 1, Layer 3, Variable 128kbps - 320kbps, Quality 2, Stereo, XING compatible variable bit rate "
                "header");
      return int(QDialog::Rejected);
    }
    auto& specify = dynamic_cast<TMp3SettingsSpecifyForm&>(dialog);
    EXPECT_EQ(specify.windowTitle(), "Configure MP3 Settings");
    // The quality choice belongs to the variable-rate group and cannot be clicked until that group
    // is enabled.
    specify.RadioButtonVBR->click();
    specify.RadioButtonQuality->click();
    specify.SliderQuality->setValue(7);
    // The label shows the level, which runs against the slider: position 7 is level 9 - 7 = 2, and
    // the level is what the record stores.
    EXPECT_EQ(specify.LabelQuality->text(), "2");
    specify.ComboBoxVBRMin->setCurrentIndex(8);
    specify.ComboBoxVBRMax->setCurrentIndex(12);
    specify.CheckBoxXING->setChecked(true);
    return int(QDialog::Accepted);
  };
  // Format 0 is MP3. The outer dialog is cancelled, hence false, but the inner one was accepted
  // and has written its fields to the record.
  EXPECT_FALSE(ShowOutputFormatSetup(0, nullptr, vars, dialogs));
  EXPECT_FALSE(vars.OutputMP3CBR);
  EXPECT_TRUE(vars.OutputMP3QualityLevel);
  EXPECT_EQ(vars.OutputMP3QualityLevelValue, 2);
  EXPECT_EQ(vars.OutputMP3VBRBitRateMin, 8);
  EXPECT_EQ(vars.OutputMP3VBRBitRateMax, 12);
  EXPECT_EQ(vars.OutputMP3Type, 0);     // the set-up's own choices went with its cancel
  // Still the default, although the slider was moved to 2.
  EXPECT_EQ(vars.OutputMP3Presets, 8);
}

TEST(FormatSetupForms, Mp3SpecifiedSettingsEnableAndKeepTheRatesInOrder) {
  pvx::test::OffscreenApplication();
  TGlobalVars vars;
  TMp3SettingsSpecifyForm form(nullptr, vars);
  EXPECT_EQ(form.ComboBoxCBR->count(), 14);
  EXPECT_EQ(form.ComboBoxVBRMin->itemText(0), "32 kbps");
  EXPECT_EQ(form.ComboBoxVBRMax->itemText(0), "40 kbps");
  // One entry fewer than the constant rates, because 32 kbps is not offered as a maximum.
  EXPECT_EQ(form.ComboBoxVBRMax->count(), 13);
  form.LoadFromSettings();
  form.show();
  EXPECT_TRUE(form.ComboBoxCBR->isEnabled());
  EXPECT_FALSE(form.GroupBoxVBR->isEnabled());
  EXPECT_EQ(form.LabelQuality->text(), "2");
  form.RadioButtonVBR->click();
  EXPECT_FALSE(form.ComboBoxCBR->isEnabled());
  EXPECT_TRUE(form.SliderQuality->isEnabled());
  EXPECT_FALSE(form.ComboBoxABR->isEnabled());
  form.RadioButtonABR->click();
  EXPECT_FALSE(form.SliderQuality->isEnabled());
  EXPECT_TRUE(form.ComboBoxABR->isEnabled());

  // A minimum of 256 kbps while the maximum shows 160 kbps moves the maximum to the same index (320 kbps).
  form.ComboBoxVBRMax->setCurrentIndex(8);
  form.ComboBoxVBRMin->setCurrentIndex(12);
  // Setting an index from code does not emit QComboBox's activated signal, so the test calls the
  // handler itself. Since the maximum list is one rate ahead, equal indexes are the narrowest
  // range allowed: index 12 is 256 kbps as a minimum and 320 kbps as a maximum.
  form.ComboBoxVBRMinChange();
  EXPECT_EQ(form.ComboBoxVBRMax->currentText(), "320 kbps");
  // A maximum of 40 kbps with the minimum at 128 kbps moves the minimum to 32 kbps.
  form.ComboBoxVBRMin->setCurrentIndex(8);
  form.ComboBoxVBRMax->setCurrentIndex(0);
  // The box changed last wins: the maximum stays at index 0 and the minimum follows it down from
  // index 8.
  form.ComboBoxVBRMaxChange();
  EXPECT_EQ(form.ComboBoxVBRMin->currentText(), "32 kbps");
}

TEST(FormatSetupForms, EachDialogCopiesItsFieldsBothWays) {
  TScriptedDialogs script;
  const TRecorderDialogs dialogs = script.Dialogs();
  TGlobalVars changed;
  changed.OutputOGGMode = 1;
  changed.OutputOGGABR = true;
  changed.OutputOGGABRBitRate = 2;
  changed.OutputOGGQualityValue = 33;
  changed.OutputWAVSampleType = 0;
  changed.OutputWAVBitesPerSample = 0;
  changed.OutputWAVMode = 1;
  changed.OutputWMAPresets = 2;
  changed.OutputMP3Mode = 2;
  changed.OutputMP3CBR = false;
  changed.OutputMP3CBRBitRate = 3;
  changed.OutputMP3VBRBitRateMin = 4;
  changed.OutputMP3VBRBitRateMax = 9;
  changed.OutputMP3QualityLevel = false;
  // Passes through the reversed slider twice: level 6 becomes position 3 and is saved as 6 again.
  changed.OutputMP3QualityLevelValue = 6;
  changed.OutputMP3ABRBitRate = 5;
  changed.OutputMP3WriteXING = false;
  changed.OutputMP3Checksum = true;
  changed.OutputOGGType = 1;
  changed.OutputOGGPresets = 2;
  changed.OutputWAVType = 1;
  changed.OutputWAVPersets = 0;
  changed.OutputMP3Type = 1;
  changed.OutputMP3Presets = 4;
  // Loading a changed record and saving it into a default one gives the changed record.
  TGlobalVars target;
  // The forms are handled through their common base, as each one loads and saves only its own part
  // of the record. Together they have to cover the fields changed above.
  std::vector<std::unique_ptr<TSettingsDialog>> forms;
  forms.push_back(std::make_unique<TMp3SettingsSpecifyForm>(nullptr, changed));
  forms.push_back(std::make_unique<TOGGSettingsSpecifyForm>(nullptr, changed));
  forms.push_back(std::make_unique<TWaveFormatSpecifyForm>(nullptr, changed));
  forms.push_back(std::make_unique<TWmaFormatForm>(nullptr, changed));
  forms.push_back(std::make_unique<TMp3FormatForm>(nullptr, changed, dialogs));
  forms.push_back(std::make_unique<TOggFormatForm>(nullptr, changed, dialogs));
  forms.push_back(std::make_unique<TWaveFormatForm>(nullptr, changed, dialogs));
  for (const auto& form : forms) form->LoadFromSettings();
  TGlobalVars saved = changed;
  // The forms refer to this very object, so it is reset in place after all of them have loaded.
  // Whatever differs from the defaults afterwards can only have come from the widgets.
  changed = target;
  for (const auto& form : forms) form->SaveToSettings();
  EXPECT_EQ(changed, saved);
}

TEST(FormatSetupForms, OggAndWaveDialogsShowTheirState) {
  pvx::test::OffscreenApplication();
  TGlobalVars vars;
  TOGGSettingsSpecifyForm ogg(nullptr, vars);
  ogg.LoadFromSettings();
  ogg.show();
  EXPECT_EQ(ogg.LabelPercent->text(), "60%");
  EXPECT_TRUE(ogg.SliderQuality->isEnabled());
  EXPECT_FALSE(ogg.ComboBoxABR->isEnabled());
  EXPECT_EQ(ogg.ComboBoxABR->itemText(6), "350 kbps");
  // The slider counts in percent and its label follows at once, up to the full 100.
  ogg.SliderQuality->setValue(100);
  EXPECT_EQ(ogg.LabelPercent->text(), "100%");
  ogg.RadioButtonABR->click();
  EXPECT_FALSE(ogg.SliderQuality->isEnabled());
  EXPECT_TRUE(ogg.ComboBoxABR->isEnabled());

  TWaveFormatSpecifyForm wave(nullptr, vars);
  // Ten rates make 9 the last valid index, the one past which the summary text falls back to its
  // placeholder.
  EXPECT_EQ(wave.ComboBoxSampleRate->count(), 10);
  EXPECT_EQ(wave.ComboBoxSampleRate->itemText(9), "96000 Hz");
  wave.LoadFromSettings();
  EXPECT_EQ(wave.ComboBoxSampleRate->currentText(), "44100 Hz");
  EXPECT_EQ(wave.ComboBoxBitDepth->currentText(), "16 bits");
  EXPECT_TRUE(wave.RadioButtonStereo->isChecked());

  // WMA offers presets only, so this form has no "Configure" step and takes no dialogs argument.
  TWmaFormatForm wma(nullptr, vars);
  wma.LoadFromSettings();
  wma.show();
  EXPECT_EQ(wma.ImageSlider->maximum(), 6);
  EXPECT_EQ(wma.LabelPresetName->text(), "CD Quality");
  EXPECT_EQ(wma.LabelPresetDescription->text(), "[WMA, 128 kbps, 44,100 Hz, Stereo]");
}

}  // namespace
}  // namespace pvx::recorder
