#include "platform/audio/pulse_context.h"

#include <chrono>

namespace pvx {

namespace {

// One poll of the loop waits at most this long, so that deadlines are kept.
constexpr int kSliceUs = 10000;
// How long a closing stream waits for the server to confirm; a server that does not answer loses it anyway.
constexpr int kCloseTimeoutMs = 1000;

}  // namespace

std::unique_ptr<TPulseContext> TPulseContext::Connect() {
  std::unique_ptr<TPulseContext> pulse(new TPulseContext);
  pulse->fLoop = pa_mainloop_new();
  if (!pulse->fLoop) return nullptr;
  pulse->fContext = pa_context_new(pa_mainloop_get_api(pulse->fLoop), kPulseClientName);
  if (!pulse->fContext || pa_context_connect(pulse->fContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return nullptr;
  const auto settled = [context = pulse->fContext] {
    const pa_context_state_t state = pa_context_get_state(context);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  };
  if (!pulse->WaitUntil(settled) || !pulse->IsReady()) return nullptr;
  return pulse;
}

bool TPulseContext::Keep(std::unique_ptr<TPulseContext>& pulse) {
  if (pulse) {
    pulse->Iterate();
    pulse->Answering();
  }
  if (!pulse || !pulse->IsReady()) pulse = Connect();
  return pulse != nullptr;
}

TPulseContext::~TPulseContext() {
  if (fProbe) {
    pa_operation_cancel(fProbe);
    pa_operation_unref(fProbe);
  }
  if (fContext) {
    pa_context_disconnect(fContext);
    pa_context_unref(fContext);
  }
  if (fLoop) pa_mainloop_free(fLoop);
}

bool TPulseContext::IsReady() const { return pa_context_get_state(fContext) == PA_CONTEXT_READY; }

bool TPulseContext::Answering() {
  if (fUnanswered && (!fProbe || pa_operation_get_state(fProbe) != PA_OPERATION_RUNNING)) {
    // The probe came back, or could not even be sent (the connection is going): either way the server is
    // no longer waited on as a silent one.
    if (fProbe) pa_operation_unref(fProbe);
    fProbe = nullptr;
    fUnanswered = false;
  }
  return !fUnanswered;
}

void TPulseContext::MarkUnanswered() {
  if (fUnanswered || !fContext || !PA_CONTEXT_IS_GOOD(pa_context_get_state(fContext))) return;
  fUnanswered = true;
  fProbe = pa_context_get_server_info(fContext, [](pa_context*, const pa_server_info*, void*) {}, nullptr);
}

void TPulseContext::Iterate() {
  // Each pass dispatches what is ready; a bound keeps a flood of events from holding the owner.
  for (int pass = 0; pass < 64; ++pass) {
    if (pa_mainloop_iterate(fLoop, 0, nullptr) <= 0) break;
  }
}

bool TPulseContext::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  if (fUnanswered) {
    Iterate();
    return done();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (fContext && !PA_CONTEXT_IS_GOOD(pa_context_get_state(fContext))) return done();
    if (pa_mainloop_prepare(fLoop, kSliceUs) < 0 || pa_mainloop_poll(fLoop) < 0 || pa_mainloop_dispatch(fLoop) < 0)
      return false;
  }
  return true;
}

bool TPulseContext::Wait(pa_operation* operation, int timeoutMs) {
  if (!operation) return false;
  const bool finished =
      WaitUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, timeoutMs);
  if (!finished) pa_operation_cancel(operation);
  pa_operation_unref(operation);
  if (!finished && timeoutMs >= kAnswerTimeoutMs) MarkUnanswered();
  return finished;
}

TPulseStream TPulseContext::NewStream(const char* name, const TPcmFormat& format) {
  const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(format.SampleRate),
                            static_cast<std::uint8_t>(format.Channels)};
  return TPulseStream(pa_stream_new(fContext, name, &spec, nullptr));
}

void TPulseContext::Close(TPulseStream& stream) {
  if (!stream) return;
  pa_stream* raw = stream.get();
  pa_stream_set_state_callback(raw, nullptr, nullptr);
  // Nothing reaches the server until this loop runs, and its owner may not run it again for a long time.
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(raw)) && pa_stream_disconnect(raw) == 0)
    WaitUntil([raw] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(raw)); }, kCloseTimeoutMs);
  stream.reset();
}

pa_buffer_attr TPulseContext::ServerChosenBuffer() {
  constexpr auto kServerChooses = static_cast<std::uint32_t>(-1);
  return {kServerChooses, kServerChooses, kServerChooses, kServerChooses, kServerChooses};
}

bool TPulseContext::WaitReady(pa_stream* stream) {
  const auto settled = [stream] {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
  };
  if (!WaitUntil(settled)) {
    MarkUnanswered();
    return false;
  }
  return pa_stream_get_state(stream) == PA_STREAM_READY;
}

}  // namespace pvx
