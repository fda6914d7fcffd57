// The program entry of the recorder: the application titled "Corvanta" and its one window until it closes.
// The window shows itself once its deferred start has run.
#include <QApplication>

#include "platform/os/user_folders.h"
#include "recorder/app/global_vars.h"
#include "recorder/app/recorder_program.h"
#include "workbench/util/util_funcs.h"

int main(int argc, char* argv[]) {
  pvx::IgnoreFileSizeSignal();
  QApplication application(argc, argv);
  QApplication::setApplicationName(pvx::recorder::kApplicationTitle);
  return pvx::recorder::RunRecorder(application, pvx::ExecutableFolder(), pvx::recorder::DesktopRecorderDialogs());
}
