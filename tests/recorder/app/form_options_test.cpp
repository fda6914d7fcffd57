/*
 * Runs the options dialog against a settings record and a settings file, with a script standing in
 * for the user. ShowOptions opens the dialog, the script's OnModal operates its widgets and
 * returns the result, and the tests then compare the record, the file and the messages shown.
 * Accepting stores the pages in the record and writes the file, while the folder picker and the
 * format dialogs change the record at once, before OK. Two further tests compare the ranges of the
 * spin boxes with what the settings loader accepts and check the texts of the hot key field.
 */
#include "recorder/app/form_options.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <filesystem>
#include <string>
#include <utility>

#include "recorder/app/form_mp3_format.h"
#include "recorder/app/form_ogg_format.h"
#include "recorder/app/form_wav_format.h"
#include "recorder/app/form_wma_format.h"
#include "recorder/app/hot_key_edit.h"
#include "recorder/app/settings_file.h"
#include "tests/recorder/app/scripted_dialogs.h"
#include "tests/recorder/app/settings_environment.h"

namespace pvx::recorder {
namespace {

class FormOptionsTest : public test::SettingsEnvironmentTest {
protected:
  void SetUp() override {
    SettingsEnvironmentTest::SetUp();
    // The callbacks go on using script, so a test can set OnModal and PickedFolder after this
    // point and they still take effect.
    dialogs = script.Dialogs();
    vars.OP_OutputFolder = Home();
    vars.OP_SchDateOnce = "2026-12-12";
    vars.OP_SchTimeStartAt = "09:05:07";
    vars.OP_SchTimeStopAt = "09:05:07";
  }
  test::TScriptedDialogs script;
  TRecorderDialogs dialogs;
  TGlobalVars vars;
};

TEST_F(FormOptionsTest, EverySettingRoundTripsThroughTheSettingsFile) {
  const std::string otherFolder = Home() + "/elsewhere/";
  std::filesystem::create_directories(otherFolder);
  script.PickedFolder = otherFolder;
  // One handler answers all the dialogs of this test and tells them apart by type. It is
  // re-entered: the options dialog opens a format dialog, whose "Configure" opens a specify
  // dialog, and each inner call returns before the outer one goes on.
  script.OnModal = [&](QDialog& dialog) {
    // The format dialogs reached through "Settings", each on specified settings where it has them.
    if (auto* mp3 = dynamic_cast<TMp3FormatForm*>(&dialog)) {
      // This click has to come first: "Configure" is disabled while the preset is chosen, and Qt
      // ignores click() on a disabled button. The slider is disabled by it, but setValue still
      // moves it and the position is saved.
      mp3->RadioButtonSpecify->click();
      mp3->ImageSlider->setValue(3);
      mp3->ButtonConfigure->click();
      return int(QDialog::Accepted);
    }
    if (auto* mp3 = dynamic_cast<TMp3SettingsSpecifyForm*>(&dialog)) {
      mp3->ComboBoxMode->setCurrentIndex(1);
      mp3->RadioButtonVBR->click();
      // The average choice sits in the variable-rate group, which is disabled under a constant
      // rate, so the variable rate is clicked first.
      mp3->RadioButtonABR->click();
      mp3->ComboBoxABR->setCurrentIndex(3);
      mp3->ComboBoxVBRMin->setCurrentIndex(2);
      mp3->ComboBoxVBRMax->setCurrentIndex(7);
      mp3->SliderQuality->setValue(4);
      mp3->CheckBoxXING->setChecked(false);
      mp3->CheckBoxChecksum->setChecked(true);
      return int(QDialog::Accepted);
    }
    if (auto* ogg = dynamic_cast<TOggFormatForm*>(&dialog)) {
      ogg->RadioButtonSpecify->click();
      ogg->ImageSlider->setValue(6);
      ogg->ButtonConfigure->click();
      return int(QDialog::Accepted);
    }
    if (auto* ogg = dynamic_cast<TOGGSettingsSpecifyForm*>(&dialog)) {
      ogg->RadioButtonABR->click();
      ogg->ComboBoxABR->setCurrentIndex(5);
      // The average rate has disabled this slider, yet its value is stored all the same: a record
      // keeps the settings of the mode that is not in use.
      ogg->SliderQuality->setValue(17);
      ogg->RadioButtonMono->click();
      return int(QDialog::Accepted);
    }
    if (auto* wma = dynamic_cast<TWmaFormatForm*>(&dialog)) {
      wma->ImageSlider->setValue(3);
      return int(QDialog::Accepted);
    }
    if (auto* wav = dynamic_cast<TWaveFormatForm*>(&dialog)) {
      wav->RadioButtonSpecify->click();
      wav->ImageSlider->setValue(2);
      wav->ButtonConfigure->click();
      return int(QDialog::Accepted);
    }
    if (auto* wav = dynamic_cast<TWaveFormatSpecifyForm*>(&dialog)) {
      wav->ComboBoxSampleRate->setCurrentIndex(9);
      wav->ComboBoxBitDepth->setCurrentIndex(3);
      wav->RadioButtonMono->click();
      return int(QDialog::Accepted);
    }
    // The cast to a reference throws std::bad_cast if a dialog of an unexpected type turns up
    // here.
    auto& options = dynamic_cast<TFormOptions&>(dialog);
    EXPECT_EQ(options.PageControl->currentIndex(), TFormOptions::PageGeneral);
    for (QRadioButton* format : {options.RadioButtonMp3, options.RadioButtonOgg, options.RadioButtonWma, options.RadioButtonWav}) {
      // The settings button opens the dialog of the format checked at that moment. WAV is clicked
      // last and stays checked, which is why the stored output format is 3, counting from 0 in the
      // order of this list.
      format->click();
      options.ButtonSettingsClick();
    }
    options.ButtonChangeClick();
    options.CheckBoxAutoMakeName->setChecked(false);
    options.CheckBoxSetTop->setChecked(false);
    options.CheckBoxActiveHotKey->click();
    // The low byte is the key and the high byte the modifiers: 0x40 is Ctrl in both values, and
    // 0x60 adds Shift as 0x20.
    options.HotKeyStart->SetHotKey(0x4052);  // Ctrl+R
    options.HotKeyStop->SetHotKey(0x6021);   // Shift+Ctrl+PgUp
    // The date group is disabled until the schedule is on, so this click has to precede the one on
    // "Weekly".
    options.CheckBoxEnableSchedule->click();
    options.RadioButtonWeekly->click();
    options.ComboBoxWeekly->setCurrentIndex(5);
    options.DatePickerOnce->setDate(QDate(2027, 2, 28));
    options.TimePickerStart->setTime(QTime(23, 0, 1));
    options.TimePickerStop->setTime(QTime(23, 59, 59));
    options.CheckBoxAGC->click();
    options.SpinAGCLowLevel->setValue(-60);
    options.SpinAGCHighLevel->setValue(50);  // beyond the note's range, as the dialog always allowed
    options.SpinAGCAttackTime->setValue(9000);
    options.CheckBoxAccu->click();
    options.SpinAccuAttackTime->setValue(10);
    options.SpinAccuAttackLevel->setValue(-92);
    options.SpinAccuReleaseTime->setValue(10000);
    options.SpinAccuReleaseLevel->setValue(-1);
    options.ButtonOKClick();
    return options.result();
  };
  ASSERT_TRUE(ShowOptions(nullptr, vars, dialogs, false));
  EXPECT_TRUE(script.Messages.empty());

  // The copy is taken after the dialog has run, so a field that is not assigned below is compared
  // only with itself. A new setting needs its own line here to be checked.
  TGlobalVars expected = vars;
  expected.OutputMP3Type = 1;
  expected.OutputMP3Presets = 3;
  expected.OutputMP3Mode = 1;
  expected.OutputMP3CBR = false;
  expected.OutputMP3QualityLevel = false;
  expected.OutputMP3ABRBitRate = 3;
  expected.OutputMP3VBRBitRateMin = 2;
  expected.OutputMP3VBRBitRateMax = 7;
  // The slider runs opposite to the stored level: position 4 is saved as 9 - 4 = 5.
  expected.OutputMP3QualityLevelValue = 5;
  expected.OutputMP3WriteXING = false;
  expected.OutputMP3Checksum = true;
  expected.OutputOGGType = 1;
  expected.OutputOGGPresets = 6;
  expected.OutputOGGABR = true;
  expected.OutputOGGABRBitRate = 5;
  expected.OutputOGGQualityValue = 17;
  expected.OutputOGGMode = 1;
  expected.OutputWMAPresets = 3;
  expected.OutputWAVType = 1;
  expected.OutputWAVPersets = 2;
  expected.OutputWAVSampleType = 9;
  expected.OutputWAVBitesPerSample = 3;
  expected.OutputWAVMode = 1;
  expected.OP_OutputFormat = 3;
  expected.OP_OutputFolder = otherFolder;
  expected.OP_AutoMakeName = false;
  expected.OP_SetTop = false;
  // Hot keys are on by default, so the single click turned them off; the two key texts are stored
  // regardless.
  expected.OP_ActiveHotKey = false;
  expected.OP_HotKeyStartRecording = "Ctrl+R";
  expected.OP_HotKeyStopRecording = "Shift+Ctrl+PgUp";
  expected.OP_EnableSchRecording = true;
  expected.OP_SchDate = 2;
  expected.OP_SchDateWeekly = 5;
  expected.OP_SchDateOnce = "2027-02-28";
  expected.OP_SchTimeStartAt = "23:00:01";
  expected.OP_SchTimeStopAt = "23:59:59";
  expected.AGCEnabled = true;
  expected.AGCLowLevel = -60;
  expected.AGCHightLevel = 50;
  expected.AGCAttackTime = 9000;
  expected.AccuEnabled = true;
  expected.AccuAttackTime = 10;
  expected.AccuAttackLevel = -92;
  expected.AccuReleaseTime = 10000;
  expected.AccuReleaseLevel = -1;
  EXPECT_EQ(vars, expected);

  // The file holds them: a fresh record reads them back.
  TGlobalVars read;
  ASSERT_TRUE(LoadSettings(read));
  EXPECT_EQ(read, expected);

  // Shown again and confirmed unchanged, the dialog gives back what it was given.
  script.OnModal = [](QDialog& dialog) {
    auto& options = dynamic_cast<TFormOptions&>(dialog);
    EXPECT_EQ(options.HotKeyStart->text(), "Ctrl+R");
    EXPECT_FALSE(options.HotKeyStart->isEnabled());
    EXPECT_FALSE(options.DatePickerOnce->isEnabled());
    EXPECT_TRUE(options.ComboBoxWeekly->isEnabled());
    options.ButtonOKClick();
    return options.result();
  };
  ASSERT_TRUE(ShowOptions(nullptr, read, dialogs, true));
  EXPECT_EQ(read, expected);
}

TEST_F(FormOptionsTest, OpensOnTheSchedulePageAndEnablesByTheCheckBoxes) {
  script.OnModal = [](QDialog& dialog) {
    auto& options = dynamic_cast<TFormOptions&>(dialog);
    EXPECT_EQ(options.windowTitle(), "Options");
    EXPECT_EQ(options.PageControl->currentIndex(), TFormOptions::PageSchedule);
    EXPECT_EQ(options.PageControl->tabText(TFormOptions::PageSchedule), "&Schedule");
    // Defaults: hot keys on, schedule off, gain control and voice off.
    EXPECT_TRUE(options.HotKeyStart->isEnabled());
    EXPECT_EQ(options.HotKeyStart->text(), "F2");
    EXPECT_EQ(options.HotKeyStop->text(), "F3");
    EXPECT_FALSE(options.GroupBoxDate->isEnabled());
    EXPECT_FALSE(options.TimePickerStart->isEnabled());
    EXPECT_FALSE(options.SpinAGCLowLevel->isEnabled());
    EXPECT_FALSE(options.GroupBoxAttack->isEnabled());
    options.CheckBoxActiveHotKey->click();
    EXPECT_FALSE(options.HotKeyStart->isEnabled());
    EXPECT_FALSE(options.HotKeyStop->isEnabled());
    options.CheckBoxEnableSchedule->click();
    EXPECT_TRUE(options.TimePickerStart->isEnabled());
    EXPECT_TRUE(options.DatePickerOnce->isEnabled());  // "Once" is the default
    EXPECT_FALSE(options.ComboBoxWeekly->isEnabled());
    options.CheckBoxAGC->click();
    EXPECT_TRUE(options.SpinAGCLowLevel->isEnabled());
    options.CheckBoxAccu->click();
    EXPECT_TRUE(options.SpinAccuReleaseLevel->isEnabled());
    // Leaving by cancel after several changes shows that the widgets work on their own state:
    // neither the record nor the file may be touched.
    return int(QDialog::Rejected);
  };
  const TGlobalVars before = vars;
  EXPECT_FALSE(ShowOptions(nullptr, vars, dialogs, true));
  EXPECT_EQ(vars, before);
  EXPECT_FALSE(std::filesystem::exists(GetSettingsFileName()));
}

TEST_F(FormOptionsTest, OKNeedsAnExistingFolderAndARunnableSchedule) {
  int step = 0;
  script.OnModal = [&](QDialog& dialog) {
    auto& options = dynamic_cast<TFormOptions&>(dialog);
    // Starts from another page, so that the jump to the page with the faulty entry can be seen.
    options.PageControl->setCurrentIndex(TFormOptions::PageVoice);
    options.EditOutputDir->setText(QString::fromStdString(Home() + "/missing"));
    options.ButtonOKClick();
    // A QDialog's result is Rejected until it is accepted, so this value means that OK was refused
    // and the dialog is still open.
    EXPECT_EQ(options.result(), QDialog::Rejected);
    EXPECT_EQ(options.PageControl->currentIndex(), TFormOptions::PageGeneral);
    // A typed folder that exists passes, but only "Change" stores a folder.
    options.EditOutputDir->setText(QString::fromStdString(Config()));
    std::filesystem::create_directories(Config());
    options.CheckBoxEnableSchedule->setChecked(true);
    options.TimePickerStart->setTime(QTime(10, 0, 5));
    options.TimePickerStop->setTime(QTime(10, 0, 0));
    options.ButtonOKClick();
    EXPECT_EQ(options.result(), QDialog::Rejected);
    EXPECT_EQ(options.PageControl->currentIndex(), TFormOptions::PageSchedule);
    options.TimePickerStop->setTime(QTime(10, 0, 6));
    options.ButtonOKClick();
    ++step;
    return options.result();
  };
  ASSERT_TRUE(ShowOptions(nullptr, vars, dialogs, false));
  EXPECT_EQ(step, 1);
  // One message for each refused OK, in the order of the attempts; the third OK, with the stop one
  // second after the start, adds none.
  ASSERT_EQ(script.Messages.size(), 2u);
  EXPECT_EQ(script.Messages[0].Text, "The selected output destination does not exist.");
  EXPECT_EQ(script.Messages[0].Caption, "Corvanta");
  EXPECT_EQ(script.Messages[0].Icon, QMessageBox::Warning);
  EXPECT_EQ(script.Messages[1].Text, "The stop time must be later than the start time of the schedule.");
  EXPECT_EQ(vars.OP_OutputFolder, Home());
  EXPECT_EQ(vars.OP_SchTimeStopAt, "10:00:06");
}

TEST_F(FormOptionsTest, ChangedFolderAndConfirmedFormatSettingsOutliveACancel) {
  script.PickedFolder = Config();
  script.OnModal = [&](QDialog& dialog) {
    if (auto* ogg = dynamic_cast<TOggFormatForm*>(&dialog)) {
      ogg->ImageSlider->setValue(1);
      return int(QDialog::Accepted);
    }
    auto& options = dynamic_cast<TFormOptions&>(dialog);
    EXPECT_TRUE(options.RadioButtonMp3->isChecked());
    options.RadioButtonOgg->click();
    options.ButtonSettingsClick();  // the OGG dialog, before OK
    options.ButtonChangeClick();
    EXPECT_EQ(options.EditOutputDir->text().toStdString(), Config());
    return int(QDialog::Rejected);
  };
  EXPECT_FALSE(ShowOptions(nullptr, vars, dialogs, false));
  EXPECT_EQ(script.PickerOpenedOn, std::vector<std::string>{Home()});
  EXPECT_EQ(vars.OP_OutputFolder, Config());
  EXPECT_EQ(vars.OutputOGGPresets, 1);
  // The radio button was on OGG, but the chosen format is stored only by OK, unlike the folder and
  // the OGG preset above.
  EXPECT_EQ(vars.OP_OutputFormat, 0);
}

TEST_F(FormOptionsTest, ScheduleTextsNotInTheFixedFormOpenOnTodayAndNow) {
  // The dialog reads dates as yyyy-MM-dd and times as HH:mm:ss. A text in another form is replaced
  // by the current date or time, which OK then stores in the fixed form.
  vars.OP_SchDateOnce = "12/12/2026";
  vars.OP_SchTimeStartAt = "9:05 AM";
  script.OnModal = [](QDialog& dialog) {
    auto& options = dynamic_cast<TFormOptions&>(dialog);
    EXPECT_EQ(options.DatePickerOnce->date(), QDate::currentDate());
    options.ButtonOKClick();
    return options.result();
  };
  ASSERT_TRUE(ShowOptions(nullptr, vars, dialogs, true));
  EXPECT_EQ(vars.OP_SchDateOnce, QDate::currentDate().toString("yyyy-MM-dd").toStdString());
  // The current time cannot be predicted, so only the length of HH:mm:ss is checked.
  EXPECT_EQ(vars.OP_SchTimeStartAt.size(), 8u);
}

// Every level and time the dialog offers is kept when read back from the settings file, and one step beyond
// either end is not.
TEST_F(FormOptionsTest, TheSettingsFileKeepsExactlyTheLevelsAndTimesTheDialogOffers) {
  pvx::test::OffscreenApplication();
  TFormOptions options(nullptr, vars, dialogs);
  // Ties each spin box to the section, key and record field that hold its value. The keys must be
  // spelled as the settings file spells them, including "AGCHightLevel".
  const struct {
    QSpinBox* Spin;
    const char* Section;
    const char* Key;
    std::int32_t TGlobalVars::*Field;
  } cases[] = {
      {options.SpinAGCLowLevel, "AGC", "AGCLowLevel", &TGlobalVars::AGCLowLevel},
      {options.SpinAGCHighLevel, "AGC", "AGCHightLevel", &TGlobalVars::AGCHightLevel},
      {options.SpinAGCAttackTime, "AGC", "AGCAttackTime", &TGlobalVars::AGCAttackTime},
      {options.SpinAccuAttackTime, "Accu", "AccuAttackTime", &TGlobalVars::AccuAttackTime},
      {options.SpinAccuAttackLevel, "Accu", "AccuAttackLevel", &TGlobalVars::AccuAttackLevel},
      {options.SpinAccuReleaseTime, "Accu", "AccuReleaseTime", &TGlobalVars::AccuReleaseTime},
      {options.SpinAccuReleaseLevel, "Accu", "AccuReleaseLevel", &TGlobalVars::AccuReleaseLevel},
  };
  const TGlobalVars defaults;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    const int low = c.Spin->minimum();
    const int high = c.Spin->maximum();
    // The limits come from the spin box itself, so changing a range in the dialog without changing
    // the loader fails here. With a range of 10 to 20, for example, 10 and 20 are kept while 9 and
    // 21 are not.
    for (const auto& [stored, kept] :
         {std::pair{low, true}, std::pair{high, true}, std::pair{low - 1, false}, std::pair{high + 1, false}}) {
      // The file is replaced as a whole and holds this one key, so nothing from an earlier round
      // can influence the result.
      pvx::test::WriteFileBytes(GetSettingsFileName(),
                                "[" + std::string(c.Section) + "]\n" + c.Key + "=" + std::to_string(stored) + "\n");
      TGlobalVars loaded;
      ASSERT_TRUE(LoadSettings(loaded));
      // A value out of range gives the field its default instead of the nearest limit, and the
      // load as a whole still succeeds.
      EXPECT_EQ(loaded.*c.Field, kept ? stored : defaults.*c.Field) << stored;
    }
  }
}

TEST(HotKeyEdit, ShowsThePressedKeyWithItsModifiers) {
  pvx::test::OffscreenApplication();
  THotKeyEdit edit(nullptr);
  // The rows run in order on one field, and the last depends on the one before it: pressing Ctrl
  // alone leaves "Ctrl+Num +" standing. The keypad flag is no modifier in the text but selects the
  // "Num" name of the key.
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
  } cases[] = {
      {Qt::Key_F5, Qt::NoModifier, "F5"},
      {Qt::Key_R, Qt::ControlModifier, "Ctrl+R"},
      {Qt::Key_PageUp, Qt::ShiftModifier | Qt::AltModifier, "Shift+Alt+PgUp"},
      {Qt::Key_7, Qt::KeypadModifier, "Num 7"},
      {Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier, "Ctrl+Num +"},
      {Qt::Key_Control, Qt::ControlModifier, "Ctrl+Num +"},  // a modifier alone changes nothing
  };
  for (const auto& c : cases) {
    edit.KeyPressed(c.key, c.modifiers);
    EXPECT_EQ(edit.text(), c.text);
  }
}

}  // namespace
}  // namespace pvx::recorder
