#include "platform/audio/audio_device_watch.h"

#include <mutex>

#include "platform/audio/pulse_connection.h"

namespace pvx {

namespace {

// How soon a server that went away (or never came) is looked for again.
constexpr pa_usec_t kServerRetryUsec = 1000000;

}  // namespace

struct TAudioDeviceWatch::TState {
  TPulseConnection Connection;
  HWND Window = 0;
  std::uint32_t Message = 0;
  bool Closing = false;
  bool HadServer = false;

  void Changed() const { PostMessage(Window, Message, 0, 0); }

  // On the loop's thread, or under the lock.
  void Follow() {
    if (Connection.ContextReady()) {
      Connection.WatchSources(&TState::SourceEvent, this);
      if (!HadServer) Changed();
      HadServer = true;
      return;
    }
    if (HadServer) Changed();
    HadServer = false;
    if (!Closing) Connection.RenewLater(kServerRetryUsec, &TState::ContextChanged, this);
  }

  static void ContextChanged(pa_context* context, void* user) {
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) static_cast<TState*>(user)->Follow();
  }

  static void SourceEvent(pa_context*, pa_subscription_event_type_t event, std::uint32_t, void* user) {
    auto* state = static_cast<TState*>(user);
    if (!state->Closing && TPulseConnection::SourceCameOrWent(event)) state->Changed();
  }
};

TAudioDeviceWatch::TAudioDeviceWatch(HWND Wnd, std::uint32_t Msg) : fState(std::make_unique<TState>()) {
  fState->Window = Wnd;
  fState->Message = Msg;
  if (!fState->Connection.Running()) return;
  std::lock_guard hold(fState->Connection);
  // The server found at the start is no change.
  fState->HadServer = fState->Connection.ContextReady();
  fState->Connection.Follow(&TState::ContextChanged, fState.get());
  fState->Follow();
}

TAudioDeviceWatch::~TAudioDeviceWatch() {
  if (!fState->Connection.Running()) return;
  std::lock_guard hold(fState->Connection);
  fState->Closing = true;
  fState->Connection.CancelRenewal();
  fState->Connection.Follow(nullptr, nullptr);
}

}  // namespace pvx
