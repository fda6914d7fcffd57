#include "recorder/app/system_mixer.h"

#include "platform/os/process.h"
#include "workbench/util/util_funcs.h"

namespace pvx::recorder {

std::string StartSystemMixer() {
  BeginBusy();
  // The second page lists the recording streams and their sources.
  const bool started = StartDetachedProcess({"pavucontrol", "--tab=2"});
  EndBusy();
  if (started) return "";
  return "The system mixer could not be started: pavucontrol is not installed. Please install pavucontrol to "
         "choose the recording source and its level.";
}

}  // namespace pvx::recorder
