// The Options dialog: output format and folder, hot keys, schedule, automatic gain control and
// voice-activated recording, on five pages.
#pragma once

#include <array>
#include <vector>

#include "recorder/app/settings_dialog.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;

namespace pvx::recorder {

class THotKeyEdit;

class TFormOptions : public TSettingsDialog {
public:
  enum TPage { PageGeneral = 0, PageHotKey = 1, PageSchedule = 2, PageAGC = 3, PageVoice = 4 };

  TFormOptions(QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs);

  void LoadFromSettings() override;
  void SaveToSettings() override;

  void UpdateEnabling();
  // The folder picker; a chosen folder is the output folder at once.
  void ButtonChangeClick();
  // The set-up dialog of the format checked now.
  void ButtonSettingsClick();
  // Closes with OK only for an existing output folder and a stop time later than the start time of an
  // enabled schedule.
  void ButtonOKClick();

  QTabWidget* PageControl;
  QRadioButton* RadioButtonMp3;
  QRadioButton* RadioButtonOgg;
  QRadioButton* RadioButtonWma;
  QRadioButton* RadioButtonWav;
  QPushButton* ButtonSettings;
  QLineEdit* EditOutputDir;
  QPushButton* ButtonChange;
  QCheckBox* CheckBoxAutoMakeName;
  QCheckBox* CheckBoxSetTop;

  QCheckBox* CheckBoxActiveHotKey;
  QLabel* LabelHotKeyStart;
  THotKeyEdit* HotKeyStart;
  QLabel* LabelHotKeyStop;
  THotKeyEdit* HotKeyStop;
  QLabel* LabelHotKeyNote;

  QCheckBox* CheckBoxEnableSchedule;
  QGroupBox* GroupBoxDate;
  QRadioButton* RadioButtonOnce;
  QDateEdit* DatePickerOnce;
  QRadioButton* RadioButtonDaily;
  QRadioButton* RadioButtonWeekly;
  QComboBox* ComboBoxWeekly;
  QGroupBox* GroupBoxTime;
  QLabel* LabelStartAt;
  QTimeEdit* TimePickerStart;
  QLabel* LabelStopAt;
  QTimeEdit* TimePickerStop;

  QCheckBox* CheckBoxAGC;
  QSpinBox* SpinAGCLowLevel;
  QSpinBox* SpinAGCHighLevel;
  QSpinBox* SpinAGCAttackTime;

  QCheckBox* CheckBoxAccu;
  QGroupBox* GroupBoxAttack;
  QSpinBox* SpinAccuAttackTime;
  QSpinBox* SpinAccuAttackLevel;
  QGroupBox* GroupBoxRelease;
  QSpinBox* SpinAccuReleaseTime;
  QSpinBox* SpinAccuReleaseLevel;

protected:
  void FormShow() override;

private:
  // The output format buttons in the order of OP_OutputFormat, the date buttons in that of OP_SchDate.
  std::array<QRadioButton*, 4> FormatButtons() const;
  std::array<QRadioButton*, 3> DateButtons() const;

  QWidget* NewGeneralPage();
  QWidget* NewHotKeyPage();
  QWidget* NewSchedulePage();
  QWidget* NewAGCPage();
  QWidget* NewVoicePage();

  const TRecorderDialogs& fDialogs;
  std::vector<QWidget*> fAGCControls;
};

// Shows the Options dialog on the general or the schedule page; after OK the record holds its values and
// the settings file has been written. True after OK.
bool ShowOptions(QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs, bool schedulePage);

}  // namespace pvx::recorder
