#include "recorder/app/recorder_program.h"

#include <QApplication>
#include <filesystem>

#include "platform/os/instance_lock.h"
#include "recorder/app/form_main.h"
#include "recorder/app/global_vars.h"
#include "recorder/app/settings_file.h"

namespace pvx::recorder {

std::string GetInstanceLockFileName() {
  return (std::filesystem::path(GetSettingsFileName()).parent_path() / "Corvanta.lock").string();
}

int RunRecorder(QApplication& application, const std::string& programFolder, const TRecorderDialogs& dialogs) {
  // Held until the window is gone, so that a copy started while this one ends is told, not half started.
  TInstanceLock instance;
  if (!instance.Acquire(GetInstanceLockFileName())) {
    dialogs.MessageBox(nullptr, kAlreadyRunning, ApplicationCaption(), QMessageBox::Information);
    return 0;
  }
  TFormMain form(programFolder, dialogs);
  return application.exec();
}

}  // namespace pvx::recorder
