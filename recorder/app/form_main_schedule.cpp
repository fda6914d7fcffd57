// The main window's schedule check and global hot keys.
#include <QAction>
#include <QKeySequence>
#include <QTimer>

#include "recorder/app/form_main.h"
#include "recorder/app/global_vars.h"
#include "recorder/app/recording_hot_keys.h"
#include "recorder/app/shortcut_text.h"
#include "recorder/hotkeys/hot_key_manager.h"

namespace pvx::recorder {

namespace {

// The number goes through its text form, parsed as PortableText so that the user's language has no
// say in the key names: the text "F2" gives the sequence F2.
QKeySequence KeySequenceOf(std::uint32_t shortCut) {
  return QKeySequence::fromString(QString::fromStdString(ShortCutToText(shortCut)), QKeySequence::PortableText);
}

// Lets the schedule and the hot keys drive the main window through one interface. It keeps only a
// reference, so the form must outlive it.
class TScheduledCommands : public TRecorderCommands {
public:
  explicit TScheduledCommands(TFormMain& form) : fForm(form) {}
  bool PlaybackActive() const override { return fForm.Playing() || fForm.PlayPaused(); }
  void StopPlayback() override { fForm.ActionPlayStopExecute(); }
  bool RecordingActive() const override { return fForm.Recording() || fForm.RecordPaused(); }
  void NewRecording() override {
    fForm.NewRecording(true);
    fForm.UpdateActions();
  }
  void ScheduledStartWaits(std::int64_t stopAt) override { fForm.ScheduledStartWaits(stopAt); }
  void ScheduledStartMissed(std::int64_t startAt, std::int64_t stopAt) override {
    fForm.ScheduledStartMissed(startAt, stopAt);
  }
  void StopRecording() override {
    fForm.StopRecording();
    fForm.UpdateActions();
  }
  // The keys start a recording also while playback runs, whatever the actions' enabled state.
  void RecordCommand() override { fForm.ActionRecordExecute(); }
  void RecordStopCommand() override { fForm.ActionRecordStopExecute(); }

private:
  TFormMain& fForm;
};

}  // namespace

// The order matters: the schedule and the hot keys both take a reference to the commands object,
// and the hot keys also take one to the manager.
void TFormMain::CreateScheduleAndHotKeys() {
  fScheduledCommands = std::make_unique<TScheduledCommands>(*this);
  fSchedule = std::make_unique<TRecordingSchedule>(GlobalVars, *fScheduledCommands);
  HotKeyManager = std::make_unique<THotKeyManager>(nullptr);
  fHotKeys = std::make_unique<TRecordingHotKeys>(*HotKeyManager, *fScheduledCommands);
}

// Builds a new schedule around the given clock and drops the old one with its state. It
// dereferences fScheduledCommands, so CreateScheduleAndHotKeys must have run before.
void TFormMain::SetScheduleClock(TScheduleClock clock) {
  fSchedule = std::make_unique<TRecordingSchedule>(GlobalVars, *fScheduledCommands, std::move(clock));
}

// With the timer already running this does nothing, so ResumeChecks is called only when the checks
// go from stopped to running.
void TFormMain::RunScheduleChecks() {
  if (TimerWaitForRecording->isActive() || !GlobalVars.OP_EnableSchRecording) return;
  fSchedule->ResumeChecks();
  TimerWaitForRecording->start();
}

void TFormMain::TimerWaitForRecordingTimer() {
  fSchedule->CheckSchedule();
  // Switching the schedule off during a scheduled recording keeps the timer alive, so that
  // CheckSchedule goes on being called until that recording is over.
  if (!GlobalVars.OP_EnableSchRecording && !fSchedule->ScheduledRecording()) TimerWaitForRecording->stop();
}

void TFormMain::ApplyHotKeys() {
  if (isVisible()) activateWindow();
  const std::string refused = fHotKeys->ApplyHotKeys(GlobalVars);
  // The shortcuts are read back from fHotKeys, not from the settings, so the actions carry what it
  // holds after the attempt.
  ActionRecord->setShortcut(KeySequenceOf(fHotKeys->StartShortCut()));
  ActionRecordStop->setShortcut(KeySequenceOf(fHotKeys->StopShortCut()));
  if (!refused.empty()) ShowMessage(QString::fromStdString(refused), QMessageBox::Warning);
}

}  // namespace pvx::recorder
