// A connection to the PulseAudio server on a threaded main loop of its own, for the parts of this layer
// that must hear the server between their owner's calls (wave-in capture, the device watch). Every member
// is used under the loop's lock, or on the loop's thread.
#pragma once

#include <pulse/pulseaudio.h>

#include <string>
#include <vector>

namespace pvx {

class TPulseConnection {
public:
  // Waits until the server answers or refuses; the loop runs even when no server answers, so that its
  // owner can keep trying to reach one.
  TPulseConnection();
  ~TPulseConnection();
  TPulseConnection(const TPulseConnection&) = delete;
  TPulseConnection& operator=(const TPulseConnection&) = delete;

  bool Ready() const { return fReady; }
  bool Running() const { return fRunning; }
  // The loop's lock, so that std::lock_guard can hold it.
  void lock() { pa_threaded_mainloop_lock(fLoop); }
  void unlock() { pa_threaded_mainloop_unlock(fLoop); }
  void Wait() { pa_threaded_mainloop_wait(fLoop); }
  pa_threaded_mainloop* Loop() const { return fLoop; }
  pa_context* Context() const { return fContext; }
  pa_mainloop_api* Api() const { return pa_threaded_mainloop_get_api(fLoop); }
  // The context answers requests now.
  bool ContextReady() const { return fContext && pa_context_get_state(fContext) == PA_CONTEXT_READY; }

  // Drops the context, if any, and starts connecting a new one on the same loop, whose state changes go
  // to changed; the caller holds the lock (or runs on the loop's thread). False when it failed at once.
  bool Renew(pa_context_notify_cb_t changed, void* user);
  // Renews the context after the delay, and again after each renewal that fails at once, unless a renewal
  // is due already; the caller holds the lock (or runs on the loop's thread).
  void RenewLater(pa_usec_t delay, pa_context_notify_cb_t changed, void* user);
  // No renewal is due any more; the caller holds the lock.
  void CancelRenewal();
  // From now on the context's state changes go to changed; the caller holds the lock.
  void Follow(pa_context_notify_cb_t changed, void* user);
  // Asks the server to report its sources coming and going to changed; the caller holds the lock (or runs
  // on the loop's thread) and the context is ready.
  void WatchSources(pa_context_subscribe_cb_t changed, void* user);

  // Waits for an operation to finish; the caller holds the lock.
  void Complete(pa_operation* operation);
  // The names of the server's sources in its order; the caller holds the lock.
  std::vector<std::string> SourceNames();

  // Whether a server event tells of a source that came or went.
  static bool SourceCameOrWent(pa_subscription_event_type_t event);

private:
  static void Signal(pa_context*, void* loop);
  static void RenewalDue(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* user);
  void ReleaseContext();

  pa_threaded_mainloop* fLoop = nullptr;
  pa_context* fContext = nullptr;
  bool fRunning = false;
  bool fReady = false;
  pa_time_event* fRenewal = nullptr;
  pa_usec_t fRenewalDelay = 0;
  pa_context_notify_cb_t fRenewalChanged = nullptr;
  void* fRenewalUser = nullptr;
};

}  // namespace pvx
