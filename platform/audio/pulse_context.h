// A connection to the PulseAudio server on a main loop that only its owner's thread runs: nothing happens
// between the owner's calls, so callbacks never race with the owner.
//
// A server that stops answering (stopped or starved, its socket still open) is waited for once: the first
// round trip that gets no answer in the full answer time marks it as not answering, and from then on every
// wait fails at once, without a request that could only wait too, until the server is heard again (a probe
// sent when it fell silent has come back). So one command of the owner costs at most one answer time.
#pragma once

#include <pulse/pulseaudio.h>

#include <functional>
#include <memory>

#include "platform/audio/audio_block.h"
#include "platform/audio/pulse_stream.h"

namespace pvx {

// The name under which the program's connections show in the sound server's lists of clients and streams.
inline constexpr char kPulseClientName[] = "Corvanta";

class TPulseContext {
public:
  // Nullptr when no server answers within a few seconds (the server is found as libpulse finds it:
  // $PULSE_SERVER, then the user's runtime folder). Never starts a server.
  static std::unique_ptr<TPulseContext> Connect();
  // Keeps pulse connected: first takes in what the server said since the last use (its going away among
  // it), then connects anew when there is no connection or it was lost. False when no server answers.
  // A connected server that does not answer is kept (see Answering).
  static bool Keep(std::unique_ptr<TPulseContext>& pulse);
  // How long a round trip waits for the server's answer.
  static constexpr int kAnswerTimeoutMs = 5000;
  ~TPulseContext();
  TPulseContext(const TPulseContext&) = delete;
  TPulseContext& operator=(const TPulseContext&) = delete;

  pa_context* Context() const { return fContext; }
  bool IsReady() const;
  // False from a round trip that got no answer in time until the server is heard again.
  bool Answering();

  // Dispatches what is pending without blocking.
  void Iterate();
  // Runs the loop until done() holds; false when the time is up or the connection is lost first. While the
  // server does not answer, done() is asked once and nothing is waited for.
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kAnswerTimeoutMs);
  // Waits for an operation to finish and releases it; false when it did not finish in time. A round trip
  // that gets no answer in the full answer time marks the server as not answering; a shorter wait only
  // gives up.
  bool Wait(pa_operation* operation, int timeoutMs = kAnswerTimeoutMs);
  // A new, unconnected stream of 16-bit PCM; empty when the server refuses it.
  TPulseStream NewStream(const char* name, const TPcmFormat& format);
  // Disconnects the stream and waits (briefly) until the server has let it go, so that it leaves the
  // server's lists at once rather than at the owner's next call; then releases it.
  void Close(TPulseStream& stream);
  // Buffer attributes that leave every value to the server.
  static pa_buffer_attr ServerChosenBuffer();
  // Waits until a stream that is connecting is ready; false when it failed or took too long (which marks
  // the server as not answering).
  bool WaitReady(pa_stream* stream);

private:
  TPulseContext() = default;

  void MarkUnanswered();

  pa_mainloop* fLoop = nullptr;
  pa_context* fContext = nullptr;
  bool fUnanswered = false;
  // Sent when the server fell silent; its answer says that the server answers again.
  pa_operation* fProbe = nullptr;
};

}  // namespace pvx
