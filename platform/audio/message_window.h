// Hidden message windows: a callback that receives messages posted to it from any thread, delivered on
// the thread that made the window when that thread dispatches its messages. The devices of this layer
// report to their callers through them, as the waveform-audio functions do to a callback window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace pvx {

using HWND = std::uint32_t;  // 0 is no window

struct TMessage {
  std::uint32_t Msg;
  std::uintptr_t WParam;
  std::intptr_t LParam;
  std::intptr_t Result;
};

using TWndMethod = std::function<void(TMessage& Message)>;

// A new window on the calling thread.
HWND AllocateHWnd(TWndMethod Method);
// Destroys the window; messages still pending for it are dropped.
void DeallocateHWnd(HWND Wnd);
// Queues a message for the window from any thread; false when the window does not exist.
bool PostMessage(HWND Wnd, std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam);
// Drops the pending messages Msg for the window whose first parameter is WParam.
void RemovePostedMessages(HWND Wnd, std::uint32_t Msg, std::uintptr_t WParam);
// Delivers the calling thread's pending messages in posting order, waiting up to Timeout for the first;
// messages posted meanwhile wait for the next call. Returns how many were delivered. An exception from a
// window method leaves with the messages behind it still queued.
int ProcessMessages(std::chrono::milliseconds Timeout);
// A descriptor of the calling thread that polls readable while messages for its windows wait, so an event
// loop can deliver them when they come instead of looking on a timer. It lives as long as the program;
// ProcessMessages clears it once nothing of the thread waits any more.
int MessageNotifyHandle();

}  // namespace pvx
