/*
 * Builds the five-page options dialog, carries its values to and from the shared settings, and
 * checks them before it closes. The page builders create the controls that loading, saving and
 * enabling rely on, so they run first in the constructor. Radio button groups are stored as the
 * place of the checked button, in the order given by FormatButtons and DateButtons. OK passes
 * through the folder and schedule checks before the dialog is accepted. ShowOptions runs the whole
 * cycle and saves the settings only after a successful edit.
 */
#include "recorder/app/form_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <array>
#include <filesystem>
#include <optional>

#include "recorder/app/hot_key_edit.h"
#include "recorder/app/output_format_dialogs.h"
#include "recorder/app/schedule_texts.h"
#include "recorder/app/setting_ranges.h"
#include "recorder/app/settings_file.h"
#include "recorder/app/shortcut_text.h"

namespace pvx::recorder {

namespace {

// A spin box clamps what setValue gives it, so a setting outside the range is shown, and later
// saved, as the nearest limit.
QSpinBox* NewSpin(QWidget* parent, TValueRange range) {
  auto* spin = new QSpinBox(parent);
  spin->setRange(range.Low, range.High);
  return spin;
}

// A row of a page: caption, spin edit, unit label; all three go into controls when given.
void AddSpinRow(QGridLayout* grid, int row, const QString& caption, QSpinBox* spin, const QString& unit,
                std::vector<QWidget*>* controls = nullptr) {
  // The labels get the spin edit's parent, so that disabling a group box greys the whole row, not
  // just the edit.
  auto* label = new QLabel(caption, spin->parentWidget());
  auto* unitLabel = new QLabel(unit, spin->parentWidget());
  grid->addWidget(label, row, 0);
  grid->addWidget(spin, row, 1);
  grid->addWidget(unitLabel, row, 2);
  if (controls) controls->insert(controls->end(), {label, spin, unitLabel});
}

// std::tm counts years from 1900 and months from 0: 2024-03-05 becomes 124, 2 and 5. The other
// fields, the weekday among them, stay 0 and must not be relied on.
std::tm DateFields(const QDate& date) {
  std::tm fields{};
  fields.tm_year = date.year() - 1900;
  fields.tm_mon = date.month() - 1;
  fields.tm_mday = date.day();
  return fields;
}

// Fills the time of day only; the date fields stay 0, so the result is fit for formatting a time
// but not for calendar arithmetic.
std::tm TimeFields(const QTime& time) {
  std::tm fields{};
  fields.tm_hour = time.hour();
  fields.tm_min = time.minute();
  fields.tm_sec = time.second();
  return fields;
}

// A text that is not in the fixed form shows today or the time now.
QDate DateOf(const std::string& text) {
  const auto date = ParseShortDate(text);
  // The parsed month already counts from 1 as QDate expects, so there is no shift here as there is
  // in DateFields.
  return date ? QDate(date->Year, date->Month, date->Day) : QDate::currentDate();
}

QTime TimeOf(const std::string& text) {
  const auto seconds = ParseLongTime(text);
  // The parsed value counts seconds from midnight: 3661 gives 01:01:01.
  return seconds ? QTime(0, 0).addSecs(*seconds) : QTime::currentTime();
}

// The place of the checked button of a group; nothing when none is checked.
template <std::size_t N>
std::optional<std::size_t> CheckedIndex(const std::array<QRadioButton*, N>& buttons) {
  // Radio buttons with one parent are exclusive, so the first checked one found is the only one.
  // Its place is the number that goes into the settings.
  for (std::size_t i = 0; i < N; ++i)
    if (buttons[i]->isChecked()) return i;
  return std::nullopt;
}

// Seconds are displayed because the schedule's times are loaded, compared and stored with them; a
// 24-hour form needs no AM or PM mark.
QTimeEdit* NewTimePicker(QWidget* parent) {
  auto* picker = new QTimeEdit(parent);
  picker->setDisplayFormat("HH:mm:ss");
  return picker;
}

}  // namespace

TFormOptions::TFormOptions(QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs)
    : TSettingsDialog(owner, vars, "Options"), fDialogs(dialogs) {
  // The tab order must agree with PageGeneral and PageSchedule, which are used as tab indices when
  // a failed check or ShowOptions selects a page.
  PageControl = new QTabWidget(this);
  PageControl->addTab(NewGeneralPage(), "&General Settings");
  PageControl->addTab(NewHotKeyPage(), "&Hot Key");
  PageControl->addTab(NewSchedulePage(), "&Schedule");
  PageControl->addTab(NewAGCPage(), "Automatic &Gain Control ");
  PageControl->addTab(NewVoicePage(), "&Voice Active System");

  auto* ok = new QPushButton("&OK", this);
  ok->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", this);
  // OK is not wired to accept directly, so the dialog cannot be confirmed by this button without
  // passing the checks in ButtonOKClick.
  connect(ok, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl);
  layout->addLayout(buttons);
  // Wide enough for all five page tabs.
  setMinimumWidth(PageControl->tabBar()->sizeHint().width() + 40);

  // These connections come after the pages because the pointers in the list are set by the page
  // builders. The clicked signal reports user clicks only; the state after loading is handled by
  // FormShow.
  for (QAbstractButton* check : std::initializer_list<QAbstractButton*>{
           CheckBoxAGC, CheckBoxAccu, CheckBoxActiveHotKey, CheckBoxEnableSchedule, RadioButtonOnce, RadioButtonDaily,
           RadioButtonWeekly})
    connect(check, &QAbstractButton::clicked, this, [this] { UpdateEnabling(); });
}

QWidget* TFormOptions::NewGeneralPage() {
  // The page is made without a parent; addTab in the constructor hands it to the tab widget, which
  // then owns it and its controls.
  auto* page = new QWidget;
  auto* format = new QGroupBox(" &Output File Type ", page);
  RadioButtonMp3 = new QRadioButton("&Mp3 File", format);
  RadioButtonOgg = new QRadioButton("&Ogg File", format);
  RadioButtonWma = new QRadioButton("&Wma File", format);
  RadioButtonWav = new QRadioButton("W&av File", format);
  ButtonSettings = new QPushButton("S&ettings", format);
  connect(ButtonSettings, &QPushButton::clicked, this, [this] { ButtonSettingsClick(); });
  auto* formatLayout = new QHBoxLayout(format);
  for (QWidget* control : std::initializer_list<QWidget*>{RadioButtonMp3, RadioButtonOgg, RadioButtonWma, RadioButtonWav})
    formatLayout->addWidget(control);
  formatLayout->addStretch(1);
  formatLayout->addWidget(ButtonSettings);

  auto* folder = new QGroupBox("O&utput Directory", page);
  EditOutputDir = new QLineEdit(folder);
  ButtonChange = new QPushButton("&Change", folder);
  connect(ButtonChange, &QPushButton::clicked, this, [this] { ButtonChangeClick(); });
  CheckBoxAutoMakeName = new QCheckBox("&Auto make file name by date and time.", folder);
  auto* folderLayout = new QGridLayout(folder);
  folderLayout->addWidget(EditOutputDir, 0, 0);
  folderLayout->addWidget(ButtonChange, 0, 1);
  folderLayout->addWidget(CheckBoxAutoMakeName, 1, 0, 1, 2);

  CheckBoxSetTop = new QCheckBox("S&et the Main Dialog top most", page);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(format);
  layout->addWidget(folder);
  layout->addWidget(CheckBoxSetTop);
  layout->addStretch(1);
  return page;
}

QWidget* TFormOptions::NewHotKeyPage() {
  auto* page = new QWidget;
  CheckBoxActiveHotKey = new QCheckBox("&Active Hotkey:", page);
  LabelHotKeyStart = new QLabel("Start &Recording:", page);
  HotKeyStart = new THotKeyEdit(page);
  // The buddy makes the label's underlined letter move the focus to the hot key edit, which has no
  // caption of its own.
  LabelHotKeyStart->setBuddy(HotKeyStart);
  LabelHotKeyStop = new QLabel("&Stop Recording:", page);
  HotKeyStop = new THotKeyEdit(page);
  LabelHotKeyStop->setBuddy(HotKeyStop);
  // F2 and F3 are only the starting contents; LoadFromSettings replaces both with the stored keys.
  HotKeyStart->SetHotKey(TextToShortCut("F2"));
  HotKeyStop->SetHotKey(TextToShortCut("F3"));
  LabelHotKeyNote = new QLabel("Click the hotkey to start recording or stop recording.", page);
  auto* grid = new QGridLayout(page);
  grid->addWidget(CheckBoxActiveHotKey, 0, 0, 1, 2);
  grid->addWidget(LabelHotKeyStart, 1, 0);
  grid->addWidget(HotKeyStart, 1, 1);
  grid->addWidget(LabelHotKeyStop, 2, 0);
  grid->addWidget(HotKeyStop, 2, 1);
  grid->addWidget(LabelHotKeyNote, 3, 0, 1, 2);
  grid->setRowStretch(4, 1);
  return page;
}

QWidget* TFormOptions::NewSchedulePage() {
  auto* page = new QWidget;
  CheckBoxEnableSchedule = new QCheckBox("&Enable Schedule Recording", page);
  GroupBoxDate = new QGroupBox("&Date", page);
  // The three choices share the date box as parent, which makes them exclusive.
  RadioButtonOnce = new QRadioButton("&Once:", GroupBoxDate);
  DatePickerOnce = new QDateEdit(GroupBoxDate);
  DatePickerOnce->setCalendarPopup(true);
  DatePickerOnce->setDisplayFormat("yyyy-MM-dd");
  RadioButtonDaily = new QRadioButton("&Daily", GroupBoxDate);
  RadioButtonWeekly = new QRadioButton("&Weekly:", GroupBoxDate);
  // The place in this list is the stored weekday, from Sunday as 0 to Saturday as 6, the same
  // count as tm_wday in std::tm. The order must therefore not follow the user's locale.
  ComboBoxWeekly =
      NewList(GroupBoxDate, {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
  auto* date = new QGridLayout(GroupBoxDate);
  date->addWidget(RadioButtonOnce, 0, 0);
  date->addWidget(DatePickerOnce, 0, 1);
  date->addWidget(RadioButtonDaily, 1, 0);
  date->addWidget(RadioButtonWeekly, 2, 0);
  date->addWidget(ComboBoxWeekly, 2, 1);

  GroupBoxTime = new QGroupBox("&Time", page);
  LabelStartAt = new QLabel("S&tart at:", GroupBoxTime);
  TimePickerStart = NewTimePicker(GroupBoxTime);
  LabelStartAt->setBuddy(TimePickerStart);
  LabelStopAt = new QLabel("Stop &at:", GroupBoxTime);
  TimePickerStop = NewTimePicker(GroupBoxTime);
  LabelStopAt->setBuddy(TimePickerStop);
  auto* time = new QGridLayout(GroupBoxTime);
  time->addWidget(LabelStartAt, 0, 0);
  time->addWidget(TimePickerStart, 0, 1);
  time->addWidget(LabelStopAt, 1, 0);
  time->addWidget(TimePickerStop, 1, 1);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(CheckBoxEnableSchedule);
  auto* groups = new QHBoxLayout;
  groups->addWidget(GroupBoxDate);
  groups->addWidget(GroupBoxTime);
  layout->addLayout(groups);
  layout->addStretch(1);
  return page;
}

QWidget* TFormOptions::NewAGCPage() {
  auto* page = new QWidget;
  CheckBoxAGC = new QCheckBox("Automatic Gain Control  enabled", page);
  SpinAGCLowLevel = NewSpin(page, kLevelRange);
  SpinAGCHighLevel = NewSpin(page, kLevelRange);
  SpinAGCAttackTime = NewSpin(page, kAGCAttackTimeRange);
  auto* grid = new QGridLayout;
  // The AGC rows sit directly on the page beside their check box, with no group box to disable as
  // a whole. Each row therefore adds its widgets to fAGCControls, which UpdateEnabling walks
  // through.
  AddSpinRow(grid, 0, "Low Level:", SpinAGCLowLevel, "db", &fAGCControls);
  AddSpinRow(grid, 1, "High Level:", SpinAGCHighLevel, "db", &fAGCControls);
  AddSpinRow(grid, 2, "AttackTime:", SpinAGCAttackTime, "ms", &fAGCControls);
  auto* range = new QLabel("(-92 to 0)", page);
  // The hint spans the first two rows, the levels; the attack time in the third row has another
  // range. It has to be added to fAGCControls by hand because AddSpinRow does not create it.
  grid->addWidget(range, 0, 3, 2, 1);
  fAGCControls.push_back(range);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(CheckBoxAGC);
  layout->addLayout(grid);
  layout->addStretch(1);
  return page;
}

QWidget* TFormOptions::NewVoicePage() {
  auto* page = new QWidget;
  CheckBoxAccu = new QCheckBox("Recording without silence ", page);
  // Builds one group box for attack and one for release. The spin edits are passed as references
  // to pointers, so the new widgets land in the form's own fields. Everything has the box as
  // parent, so enabling the box is enough and no list of controls is kept.
  auto group = [&](const QString& caption, QSpinBox*& timeSpin, TValueRange times, QSpinBox*& levelSpin) {
    auto* box = new QGroupBox(caption, page);
    timeSpin = NewSpin(box, times);
    levelSpin = NewSpin(box, kLevelRange);
    auto* grid = new QGridLayout(box);
    AddSpinRow(grid, 0, "Time:", timeSpin, "ms");
    AddSpinRow(grid, 1, "Level:", levelSpin, "db");
    grid->addWidget(new QLabel("(-92 to 0)", box), 1, 3);
    return box;
  };
  GroupBoxAttack = group("Attack", SpinAccuAttackTime, kAccuAttackTimeRange, SpinAccuAttackLevel);
  GroupBoxRelease = group("Release", SpinAccuReleaseTime, kAccuReleaseTimeRange, SpinAccuReleaseLevel);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(CheckBoxAccu);
  auto* groups = new QHBoxLayout;
  groups->addWidget(GroupBoxAttack);
  groups->addWidget(GroupBoxRelease);
  layout->addLayout(groups);
  layout->addStretch(1);
  return page;
}

// Fills the controls on all pages from fVars. It sends no clicked signals, so the enabled states
// are not updated here.
void TFormOptions::LoadFromSettings() {
  CheckBoxAGC->setChecked(fVars.AGCEnabled);
  SpinAGCAttackTime->setValue(fVars.AGCAttackTime);
  SpinAGCHighLevel->setValue(fVars.AGCHightLevel);
  SpinAGCLowLevel->setValue(fVars.AGCLowLevel);
  CheckBoxAccu->setChecked(fVars.AccuEnabled);
  SpinAccuAttackTime->setValue(fVars.AccuAttackTime);
  SpinAccuReleaseTime->setValue(fVars.AccuReleaseTime);
  SpinAccuAttackLevel->setValue(fVars.AccuAttackLevel);
  SpinAccuReleaseLevel->setValue(fVars.AccuReleaseLevel);

  EditOutputDir->setText(QString::fromStdString(fVars.OP_OutputFolder));
  const auto formats = FormatButtons();
  // A stored number past the last button checks none and avoids reading beyond the array; 2, for
  // example, checks Wma.
  if (fVars.OP_OutputFormat < formats.size()) formats[fVars.OP_OutputFormat]->setChecked(true);
  CheckBoxAutoMakeName->setChecked(fVars.OP_AutoMakeName);
  CheckBoxSetTop->setChecked(fVars.OP_SetTop);

  CheckBoxEnableSchedule->setChecked(fVars.OP_EnableSchRecording);
  const auto dates = DateButtons();
  if (fVars.OP_SchDate < dates.size()) dates[fVars.OP_SchDate]->setChecked(true);
  // Dates and times are kept as text. Where the text cannot be read, the picker shows the current
  // date or time, and saving then stores that in its place.
  DatePickerOnce->setDate(DateOf(fVars.OP_SchDateOnce));
  TimePickerStart->setTime(TimeOf(fVars.OP_SchTimeStartAt));
  TimePickerStop->setTime(TimeOf(fVars.OP_SchTimeStopAt));
  ComboBoxWeekly->setCurrentIndex(fVars.OP_SchDateWeekly);

  CheckBoxActiveHotKey->setChecked(fVars.OP_ActiveHotKey);
  HotKeyStart->SetHotKey(TextToShortCut(fVars.OP_HotKeyStartRecording));
  HotKeyStop->SetHotKey(TextToShortCut(fVars.OP_HotKeyStopRecording));
}

// Writes back the controls of switched-off features as well, so their values are still there when
// the feature is enabled again.
void TFormOptions::SaveToSettings() {
  fVars.AGCEnabled = CheckBoxAGC->isChecked();
  fVars.AGCAttackTime = SpinAGCAttackTime->value();
  fVars.AGCHightLevel = SpinAGCHighLevel->value();
  fVars.AGCLowLevel = SpinAGCLowLevel->value();
  fVars.AccuEnabled = CheckBoxAccu->isChecked();
  fVars.AccuAttackTime = SpinAccuAttackTime->value();
  fVars.AccuReleaseTime = SpinAccuReleaseTime->value();
  fVars.AccuAttackLevel = SpinAccuAttackLevel->value();
  fVars.AccuReleaseLevel = SpinAccuReleaseLevel->value();

  // The folder is taken from "Change" only; the edit is checked, not stored.
  if (const auto format = CheckedIndex(FormatButtons())) fVars.OP_OutputFormat = std::uint8_t(*format);
  fVars.OP_AutoMakeName = CheckBoxAutoMakeName->isChecked();
  fVars.OP_SetTop = CheckBoxSetTop->isChecked();

  fVars.OP_EnableSchRecording = CheckBoxEnableSchedule->isChecked();
  // With no button checked the stored number is left alone, so an unknown value passes through the
  // dialog unchanged.
  if (const auto date = CheckedIndex(DateButtons())) fVars.OP_SchDate = std::uint8_t(*date);
  fVars.OP_SchDateOnce = ShortDateText(DateFields(DatePickerOnce->date()));
  fVars.OP_SchTimeStartAt = LongTimeText(TimeFields(TimePickerStart->time()));
  fVars.OP_SchTimeStopAt = LongTimeText(TimeFields(TimePickerStop->time()));
  fVars.OP_SchDateWeekly = ComboBoxWeekly->currentIndex();

  fVars.OP_ActiveHotKey = CheckBoxActiveHotKey->isChecked();
  fVars.OP_HotKeyStartRecording = ShortCutToText(HotKeyStart->HotKey());
  fVars.OP_HotKeyStopRecording = ShortCutToText(HotKeyStop->HotKey());
}

// Sets every dependent control from the check boxes and radio buttons afresh, so it can be called
// at any time and in any state.
void TFormOptions::UpdateEnabling() {
  for (QWidget* control : fAGCControls) control->setEnabled(CheckBoxAGC->isChecked());
  GroupBoxAttack->setEnabled(CheckBoxAccu->isChecked());
  GroupBoxRelease->setEnabled(CheckBoxAccu->isChecked());
  const bool hotKeys = CheckBoxActiveHotKey->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{LabelHotKeyStart, HotKeyStart, LabelHotKeyStop, HotKeyStop,
                                                          LabelHotKeyNote})
    control->setEnabled(hotKeys);
  const bool schedule = CheckBoxEnableSchedule->isChecked();
  // The date picker and the weekday list are left out here, as each also depends on its own radio
  // button.
  for (QWidget* control : std::initializer_list<QWidget*>{GroupBoxDate, RadioButtonOnce, RadioButtonDaily,
                                                          RadioButtonWeekly, GroupBoxTime, LabelStartAt,
                                                          TimePickerStart, LabelStopAt, TimePickerStop})
    control->setEnabled(schedule);
  // With the schedule on and "Daily" checked, both stay disabled, since a daily schedule needs
  // neither a date nor a weekday.
  DatePickerOnce->setEnabled(schedule && RadioButtonOnce->isChecked());
  ComboBoxWeekly->setEnabled(schedule && RadioButtonWeekly->isChecked());
}

void TFormOptions::ButtonChangeClick() {
  // Browsing works on a copy, so cancelling leaves the setting as it was. A chosen folder goes
  // into fVars at once, not when SaveToSettings runs, and the edit is updated to match.
  std::string folder = fVars.OP_OutputFolder;
  if (!fDialogs.BrowseFolder(this, folder, kSelectFolderTitle)) return;
  fVars.OP_OutputFolder = folder;
  EditOutputDir->setText(QString::fromStdString(folder));
}

void TFormOptions::ButtonSettingsClick() {
  // Uses the button checked now, not the stored format, so a format just picked opens its own
  // set-up before OK: Ogg passes 1. With no button checked nothing opens.
  if (const auto format = CheckedIndex(FormatButtons()))
    ShowOutputFormatSetup(std::uint8_t(*format), this, fVars, fDialogs);
}

// Checks the folder first, then the schedule. The first failure shows a message, brings up the
// page concerned and returns, which leaves the dialog open with all entries kept.
void TFormOptions::ButtonOKClick() {
  std::error_code error;
  // The overload with an error code returns false instead of throwing, so a path that is missing,
  // empty or cannot be examined ends in the same message.
  if (!std::filesystem::is_directory(EditOutputDir->text().toStdString(), error)) {
    fDialogs.MessageBox(this, "The selected output destination does not exist.", ApplicationCaption(),
                        QMessageBox::Warning);
    // The page is switched before the focus is set, so that the edit receiving it is visible.
    PageControl->setCurrentIndex(PageGeneral);
    EditOutputDir->setFocus();
    return;
  }
  // A schedule that cannot run is said so here rather than left to do nothing.
  if (CheckBoxEnableSchedule->isChecked() && TimePickerStop->time() <= TimePickerStart->time()) {
    fDialogs.MessageBox(this, "The stop time must be later than the start time of the schedule.",
                        ApplicationCaption(), QMessageBox::Warning);
    PageControl->setCurrentIndex(PageSchedule);
    TimePickerStop->setFocus();
    return;
  }
  // Nothing is stored at this point; accept only closes the dialog with a positive result.
  accept();
}

// Brings the controls into line with the loaded check boxes, which sent no signal to do so.
void TFormOptions::FormShow() { UpdateEnabling(); }

// The order defines the stored format number: Mp3 0, Ogg 1, Wma 2, Wav 3. Loading, saving and
// ButtonSettingsClick all use it, so a new format belongs at the end or existing settings would
// change their meaning.
std::array<QRadioButton*, 4> TFormOptions::FormatButtons() const {
  return {RadioButtonMp3, RadioButtonOgg, RadioButtonWma, RadioButtonWav};
}

// The order defines the stored kind of schedule: 0 once, 1 daily, 2 weekly. It must stay fixed for
// the same reason as the formats.
std::array<QRadioButton*, 3> TFormOptions::DateButtons() const {
  return {RadioButtonOnce, RadioButtonDaily, RadioButtonWeekly};
}

// Returns true only when the edit was confirmed and the settings were handed to SaveSettings, so a
// caller can use the result to decide whether to apply them.
bool ShowOptions(QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs, bool schedulePage) {
  TFormOptions options(owner, vars, dialogs);
  // The page is chosen before the dialog runs, so it opens directly on the schedule when asked to.
  options.PageControl->setCurrentIndex(schedulePage ? TFormOptions::PageSchedule : TFormOptions::PageGeneral);
  if (!EditSettings(dialogs, options, owner)) return false;
  SaveSettings(vars);
  return true;
}

}  // namespace pvx::recorder
