/*
 * Runs a libpulse context on a background loop thread and replaces it on request. The constructor
 * starts the loop, then blocks until the first connection is ready or has failed; later contexts
 * come from Renew, called directly or by the timer that RenewLater sets. The loop's lock guards
 * the context and the timer, and libpulse holds it while callbacks run on the loop's thread.
 */
#include "platform/audio/pulse_connection.h"

#include <mutex>

#include "platform/audio/pulse_context.h"

namespace pvx {

TPulseConnection::TPulseConnection() {
  fLoop = pa_threaded_mainloop_new();
  if (!fLoop || pa_threaded_mainloop_start(fLoop) < 0) return;
  fRunning = true;
  std::lock_guard hold(*this);
  if (!Renew(&TPulseConnection::Signal, fLoop)) return;
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(fContext);
    if (state == PA_CONTEXT_READY) fReady = true;
    if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) break;
    // Waiting gives up the lock until Signal wakes it, so the state is read again each time round.
    pa_threaded_mainloop_wait(fLoop);
  }
}

TPulseConnection::~TPulseConnection() {
  if (fRunning) lock();
  CancelRenewal();
  ReleaseContext();
  if (fRunning) unlock();
  // Stopping joins the loop's thread, which may need the lock to finish, so the lock must be
  // released by now.
  if (fRunning) pa_threaded_mainloop_stop(fLoop);
  if (fLoop) pa_threaded_mainloop_free(fLoop);
}

bool TPulseConnection::Renew(pa_context_notify_cb_t changed, void* user) {
  ReleaseContext();
  fContext = pa_context_new(Api(), kPulseClientName);
  if (!fContext) return false;
  pa_context_set_state_callback(fContext, changed, user);
  return pa_context_connect(fContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
}

void TPulseConnection::RenewLater(pa_usec_t delay, pa_context_notify_cb_t changed, void* user) {
  if (fRenewal) return;
  fRenewalDelay = delay;
  fRenewalChanged = changed;
  fRenewalUser = user;
  timeval when;
  pa_timeval_add(pa_gettimeofday(&when), delay);
  fRenewal = Api()->time_new(Api(), &when, &TPulseConnection::RenewalDue, this);
}

void TPulseConnection::CancelRenewal() {
  if (fRenewal) Api()->time_free(fRenewal);
  fRenewal = nullptr;
}

void TPulseConnection::RenewalDue(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* user) {
  auto* connection = static_cast<TPulseConnection*>(user);
  api->time_free(event);
  // Cleared before Renew, because RenewLater does nothing while a renewal is set and the retry
  // would be lost.
  connection->fRenewal = nullptr;
  if (!connection->Renew(connection->fRenewalChanged, connection->fRenewalUser))
    connection->RenewLater(connection->fRenewalDelay, connection->fRenewalChanged, connection->fRenewalUser);
}

void TPulseConnection::Follow(pa_context_notify_cb_t changed, void* user) {
  if (fContext) pa_context_set_state_callback(fContext, changed, user);
}

void TPulseConnection::WatchSources(pa_context_subscribe_cb_t changed, void* user) {
  // A subscription belongs to one context, so this must be called again after each Renew.
  pa_context_set_subscribe_callback(fContext, changed, user);
  if (pa_operation* operation = pa_context_subscribe(fContext, PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr))
    pa_operation_unref(operation);
}

// The operation's callback must signal the loop, or Wait would not wake when it finishes. Releases
// the operation; null is passed over.
void TPulseConnection::Complete(pa_operation* operation) {
  if (!operation) return;
  while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) Wait();
  pa_operation_unref(operation);
}

std::vector<std::string> TPulseConnection::SourceNames() {
  struct TCollect {
    std::vector<std::string> Names;
    pa_threaded_mainloop* Loop;
  } collect{{}, fLoop};
  // Called once per source with eol 0, then a last time with eol positive at the end or negative
  // on error. The collector can live on the stack because Complete returns only once the operation
  // no longer runs.
  auto callback = [](pa_context*, const pa_source_info* info, int eol, void* user) {
    auto* c = static_cast<TCollect*>(user);
    if (eol == 0 && info)
      c->Names.emplace_back(info->name);
    else
      pa_threaded_mainloop_signal(c->Loop, 0);
  };
  Complete(pa_context_get_source_info_list(fContext, callback, &collect));
  return collect.Names;
}

bool TPulseConnection::SourceCameOrWent(pa_subscription_event_type_t event) {
  const auto type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
  return (event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SOURCE &&
         (type == PA_SUBSCRIPTION_EVENT_NEW || type == PA_SUBSCRIPTION_EVENT_REMOVE);
}

void TPulseConnection::Signal(pa_context*, void* loop) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

void TPulseConnection::ReleaseContext() {
  if (!fContext) return;
  // Callbacks go first: disconnecting changes the state, which would otherwise be reported while
  // the context is being replaced or destroyed.
  pa_context_set_state_callback(fContext, nullptr, nullptr);
  pa_context_set_subscribe_callback(fContext, nullptr, nullptr);
  pa_context_disconnect(fContext);
  pa_context_unref(fContext);
  fContext = nullptr;
}

}  // namespace pvx
