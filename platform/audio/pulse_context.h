// A connection to the PulseAudio server on a main loop that only its owner's thread runs: nothing happens
// between the owner's calls, so callbacks never race with the owner.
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
  static bool Keep(std::unique_ptr<TPulseContext>& pulse);
  ~TPulseContext();
  TPulseContext(const TPulseContext&) = delete;
  TPulseContext& operator=(const TPulseContext&) = delete;

  pa_context* Context() const { return fContext; }
  bool IsReady() const;

  // Dispatches what is pending without blocking.
  void Iterate();
  // Runs the loop until done() holds; false when the time is up or the connection is lost first.
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
  // Waits for an operation to finish and releases it; false when it did not finish in time.
  bool Wait(pa_operation* operation, int timeoutMs = 5000);
  // A new, unconnected stream of 16-bit PCM; empty when the server refuses it.
  TPulseStream NewStream(const char* name, const TPcmFormat& format);
  // Disconnects the stream and waits (briefly) until the server has let it go, so that it leaves the
  // server's lists at once rather than at the owner's next call; then releases it.
  void Close(TPulseStream& stream);
  // Buffer attributes that leave every value to the server.
  static pa_buffer_attr ServerChosenBuffer();
  // Waits until a stream that is connecting is ready; false when it failed or took too long.
  bool WaitReady(pa_stream* stream);

private:
  TPulseContext() = default;

  pa_mainloop* fLoop = nullptr;
  pa_context* fContext = nullptr;
};

}  // namespace pvx
