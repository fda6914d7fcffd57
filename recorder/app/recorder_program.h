// The recorder as its program entry runs it: one copy for each user, its window until the window closes.
#pragma once

#include <string>

#include "recorder/app/recorder_dialogs.h"

class QApplication;

namespace pvx::recorder {

// What a second copy says before it ends.
inline constexpr char kAlreadyRunning[] = "Corvanta is already running.";

// The file the running copy holds locked, beside the settings file.
std::string GetInstanceLockFileName();

// Shows the recorder's window and runs the application until it closes; its exit code. A second copy for
// the same user, which would fight the first over the hot keys, the settings and the recordings list, says
// that the recorder is already running and returns 0 without a window.
int RunRecorder(QApplication& application, const std::string& programFolder, const TRecorderDialogs& dialogs);

}  // namespace pvx::recorder
