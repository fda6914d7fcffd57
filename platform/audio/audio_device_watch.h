// Tells a window when the recording devices change: a source of the sound server comes or goes, or the
// server itself does. It stands in for the system's device-change broadcast, so that a device list can
// follow the server without asking it over and over.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/message_window.h"

namespace pvx {

class TAudioDeviceWatch {
public:
  // Posts Msg to Wnd at each change, from a thread of its own; a server that is not running yet is watched
  // for, and its coming is a change.
  TAudioDeviceWatch(HWND Wnd, std::uint32_t Msg);
  ~TAudioDeviceWatch();
  TAudioDeviceWatch(const TAudioDeviceWatch&) = delete;
  TAudioDeviceWatch& operator=(const TAudioDeviceWatch&) = delete;

private:
  struct TState;
  std::unique_ptr<TState> fState;
};

}  // namespace pvx
