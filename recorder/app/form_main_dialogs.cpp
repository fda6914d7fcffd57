// The main window's commands that open the recorder's dialogs.
#include <QComboBox>

#include "recorder/app/form_about.h"
#include "recorder/app/form_advanced_mixer.h"
#include "recorder/app/form_main.h"
#include "recorder/app/form_options.h"
#include "recorder/app/form_troubleshooter.h"
#include "recorder/app/global_vars.h"
#include "recorder/app/settings_file.h"

namespace pvx::recorder {

void TFormMain::ShowAdvancedDialog() {
  AudioRecord.SelectMixerLine(ComboBoxMixer->currentIndex() + 1);
  TRecordLineControls line(AudioRecord);
  TAdvFrm dialog(this, line);
  ShowDialog(dialog);
}

void TFormMain::ActionOptionsExecute() {
  if (ShowOptions(this, GlobalVars, fDialogs, false)) ApplySettings();
  // The toolbar learns the output folder however the dialog ended; the first failing write skips the other.
  RegWriteString("Path", GlobalVars.OP_OutputFolder, TRegistryRoot::LocalMachine, kToolbarPlayKey) &&
      RegWriteString("Path", GlobalVars.OP_OutputFolder, TRegistryRoot::CurrentUser, kToolbarPlayKey);
}

void TFormMain::ActionScheduleExecute() {
  if (ShowOptions(this, GlobalVars, fDialogs, true)) ApplySettings();
}

void TFormMain::ActionAboutExecute() {
  TfrmAbout about(this, GlobalVars, fDialogs, fVersion);
  ShowDialog(about);
}

void TFormMain::ActionTroubleshooterExecute() {
  TTroubleshooterForm troubleshooter(this, GlobalVars, fDialogs);
  ShowDialog(troubleshooter);
}

}  // namespace pvx::recorder
