// The system mixer: PulseAudio's volume control, pavucontrol, opened on its recording page.
#pragma once

#include <string>

namespace pvx::recorder {

// Starts the mixer without waiting for it. The message for the user when it cannot be started, else "".
std::string StartSystemMixer();

}  // namespace pvx::recorder
