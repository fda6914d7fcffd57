#include "platform/audio/wave_in.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/pulse_context.h"

namespace pvx {

namespace {

constexpr const char* kDefaultMonitor = "@DEFAULT_MONITOR@";
// The server hands over what it captured about ten times a second: often enough for the level meters,
// whose buffers hold an eighth of a second, and seldom enough to let the program rest between.
constexpr pa_usec_t kFragmentUsec = 100000;
// How soon a device whose server went away tries to reach it again.
constexpr pa_usec_t kReconnectUsec = 250000;

std::optional<pa_sample_spec> SampleSpecOf(const TWaveFormatEx& f) {
  pa_sample_spec spec{};
  if (f.wFormatTag == WAVE_FORMAT_PCM) {
    switch (f.wBitsPerSample) {
      case 8: spec.format = PA_SAMPLE_U8; break;
      case 16: spec.format = PA_SAMPLE_S16LE; break;
      case 24: spec.format = PA_SAMPLE_S24LE; break;
      case 32: spec.format = PA_SAMPLE_S32LE; break;
      default: return std::nullopt;
    }
  } else if (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && f.wBitsPerSample == 32) {
    spec.format = PA_SAMPLE_FLOAT32LE;
  } else {
    return std::nullopt;
  }
  spec.rate = f.nSamplesPerSec;
  spec.channels = std::uint8_t(std::min<std::uint16_t>(f.nChannels, 255));
  if (f.nChannels < 1 || f.nChannels > 8 || !pa_sample_spec_valid(&spec)) return std::nullopt;
  if (f.nBlockAlign != pa_frame_size(&spec)) return std::nullopt;
  return spec;
}

// A threaded main loop with a context connected to the server; every member is used under the loop's lock.
class TPulseConnection {
public:
  // The loop runs even when no server answers, so that a device can keep trying to reach one.
  TPulseConnection() {
    fLoop = pa_threaded_mainloop_new();
    if (!fLoop || pa_threaded_mainloop_start(fLoop) < 0) return;
    fRunning = true;
    std::lock_guard hold(*this);
    if (!Renew(&TPulseConnection::Signal, fLoop)) return;
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(fContext);
      if (state == PA_CONTEXT_READY) fReady = true;
      if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) break;
      pa_threaded_mainloop_wait(fLoop);
    }
  }
  ~TPulseConnection() {
    if (fContext) {
      if (fRunning) lock();
      ReleaseContext();
      if (fRunning) unlock();
    }
    if (fRunning) pa_threaded_mainloop_stop(fLoop);
    if (fLoop) pa_threaded_mainloop_free(fLoop);
  }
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

  // Drops the context, if any, and starts connecting a new one on the same loop, whose state changes go
  // to changed; the caller holds the lock (or runs on the loop's thread, or the loop has not started yet).
  // False when it failed at once.
  bool Renew(pa_context_notify_cb_t changed, void* user) {
    ReleaseContext();
    fContext = pa_context_new(Api(), kPulseClientName);
    if (!fContext) return false;
    pa_context_set_state_callback(fContext, changed, user);
    return pa_context_connect(fContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
  }

  // Waits for an operation to finish; the caller holds the lock.
  void Complete(pa_operation* operation) {
    if (!operation) return;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) Wait();
    pa_operation_unref(operation);
  }

  // The names of the server's sources in its order; the caller holds the lock.
  std::vector<std::string> SourceNames() {
    struct TCollect {
      std::vector<std::string> Names;
      pa_threaded_mainloop* Loop;
    } collect{{}, fLoop};
    auto callback = [](pa_context*, const pa_source_info* info, int eol, void* user) {
      auto* c = static_cast<TCollect*>(user);
      if (eol == 0 && info) c->Names.emplace_back(info->name);
      else pa_threaded_mainloop_signal(c->Loop, 0);
    };
    Complete(pa_context_get_source_info_list(fContext, callback, &collect));
    return collect.Names;
  }

  static void Signal(pa_context*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }

private:
  void ReleaseContext() {
    if (!fContext) return;
    pa_context_set_state_callback(fContext, nullptr, nullptr);
    pa_context_disconnect(fContext);
    pa_context_unref(fContext);
    fContext = nullptr;
  }

  pa_threaded_mainloop* fLoop = nullptr;
  pa_context* fContext = nullptr;
  bool fRunning = false;
  bool fReady = false;
};

void SignalOperation(pa_stream*, int, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }

}  // namespace

// A device that loses its server (a restart or crash of the sound server) connects again by itself, on
// the loop's thread, and goes on filling the buffers it holds; meanwhile they simply wait.
struct TWaveInDevice {
  TPulseConnection Connection;
  pa_stream* Stream = nullptr;  // none while the server is away
  std::string Source;
  pa_sample_spec Spec{};
  pa_buffer_attr Attributes{};
  HWND Window = 0;
  bool Started = false;
  bool Opened = false;   // the first connection succeeded, so a lost one is made again
  bool Closing = false;
  pa_time_event* Retry = nullptr;
  std::deque<TWaveHdr*> Queue;  // under the connection's lock

  // Hands a buffer back to the caller: done, out of the queue, reported to the window.
  void Return(TWaveHdr* header) {
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    if (Window) PostMessage(Window, MM_WIM_DATA, reinterpret_cast<std::uintptr_t>(this), reinterpret_cast<std::intptr_t>(header));
  }

  // Called on the loop's thread with the lock held.
  void Deliver(const std::uint8_t* data, std::size_t size) {
    while (size > 0 && Started && !Queue.empty()) {
      TWaveHdr* header = Queue.front();
      const std::size_t n = std::min<std::size_t>(size, header->dwBufferLength - header->dwBytesRecorded);
      std::uint8_t* target = header->lpData + header->dwBytesRecorded;
      if (data) std::memcpy(target, data, n);
      else std::memset(target, 0, n);  // a hole in the stream is silence
      header->dwBytesRecorded += std::uint32_t(n);
      if (data) data += n;
      size -= n;
      if (header->dwBytesRecorded == header->dwBufferLength) {
        Queue.pop_front();
        Return(header);
      }
    }
  }

  // Called with the lock held. Starts corked unless the device was started.
  bool ConnectStream() {
    Stream = pa_stream_new(Connection.Context(), "Corvanta wave-in", &Spec, nullptr);
    if (!Stream) return false;
    pa_stream_set_state_callback(Stream, &TWaveInDevice::StateChanged, this);
    pa_stream_set_read_callback(Stream, &TWaveInDevice::Read, this);
    // A numbered device stays on its source: the server may not move it elsewhere (to a new default, say)
    // while its owner believes it hears that device. The mapper goes where the server's default goes.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | (Started ? 0 : PA_STREAM_START_CORKED) |
                                         (Source == kDefaultMonitor ? 0 : PA_STREAM_DONT_MOVE));
    if (pa_stream_connect_record(Stream, Source.c_str(), &Attributes, flags) == 0) return true;
    DisconnectStream();
    return false;
  }

  // Called with the lock held.
  void DisconnectStream() {
    if (!Stream) return;
    pa_stream_set_state_callback(Stream, nullptr, nullptr);
    pa_stream_set_read_callback(Stream, nullptr, nullptr);
    pa_stream_disconnect(Stream);
    pa_stream_unref(Stream);
    Stream = nullptr;
  }

  // On the loop's thread: the stream or its server is gone; try again shortly.
  void Lost() {
    DisconnectStream();
    if (Closing || Retry) return;
    pa_mainloop_api* api = Connection.Api();
    timeval when;
    pa_timeval_add(pa_gettimeofday(&when), kReconnectUsec);
    Retry = api->time_new(api, &when, &TWaveInDevice::RetryDue, this);
  }

  static void RetryDue(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* user) {
    auto* device = static_cast<TWaveInDevice*>(user);
    api->time_free(event);
    device->Retry = nullptr;
    if (device->Closing) return;
    if (!device->Connection.Renew(&TWaveInDevice::ContextChanged, device)) device->Lost();
  }

  static void ContextChanged(pa_context* context, void* user) {
    auto* device = static_cast<TWaveInDevice*>(user);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY && !device->Stream && !device->Closing) {
      if (!device->ConnectStream()) device->Lost();
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
      device->Lost();
    }
  }

  static void Read(pa_stream* stream, std::size_t, void* user) {
    auto* device = static_cast<TWaveInDevice*>(user);
    while (pa_stream_readable_size(stream) > 0) {
      const void* data = nullptr;
      std::size_t size = 0;
      if (pa_stream_peek(stream, &data, &size) < 0 || size == 0) break;
      device->Deliver(static_cast<const std::uint8_t*>(data), size);
      pa_stream_drop(stream);
    }
  }

  static void StateChanged(pa_stream* stream, void* user) {
    auto* device = static_cast<TWaveInDevice*>(user);
    pa_threaded_mainloop_signal(device->Connection.Loop(), 0);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (device->Opened && !PA_STREAM_IS_GOOD(state)) {
      device->Lost();
    } else if (device->Opened && state == PA_STREAM_READY && pa_stream_is_corked(stream) == (device->Started ? 1 : 0)) {
      // Started or reset while it connected again: it follows the device.
      pa_operation* cork = pa_stream_cork(stream, device->Started ? 0 : 1, nullptr, nullptr);
      if (cork) pa_operation_unref(cork);
    }
  }
};

namespace {

bool ValidHeader(const TWaveHdr* pwh, std::uint32_t cbwh) { return pwh && cbwh >= sizeof(TWaveHdr); }

}  // namespace

MMRESULT waveInOpen(HWAVEIN* phwi, std::uint32_t uDeviceID, const TWaveFormatEx* pwfx, std::uintptr_t dwCallback,
                    std::uintptr_t dwInstance, std::uint32_t fdwOpen) {
  if (fdwOpen & ~(CALLBACK_WINDOW | WAVE_MAPPED)) return MMSYSERR_INVALFLAG;
  if (!phwi || !pwfx) return MMSYSERR_INVALPARAM;
  *phwi = nullptr;
  TWaveFormatEx format;
  std::memcpy(&format, pwfx, sizeof format);
  const auto spec = SampleSpecOf(format);
  if (!spec) return WAVERR_BADFORMAT;

  auto device = std::make_unique<TWaveInDevice>();
  TPulseConnection& pulse = device->Connection;
  // Only the mapper can wait for a server (started after the program, say): the numbered devices are
  // the sources of a server that answers.
  if (!pulse.Running() || (!pulse.Ready() && uDeviceID != WAVE_MAPPER)) return MMSYSERR_NODRIVER;
  device->Window = (fdwOpen & CALLBACK_WINDOW) ? HWND(dwCallback) : 0;
  std::lock_guard hold(pulse);
  std::string source = kDefaultMonitor;
  if (uDeviceID != WAVE_MAPPER) {
    const std::vector<std::string> names = pulse.SourceNames();
    if (uDeviceID >= names.size()) return MMSYSERR_BADDEVICEID;
    source = names[uDeviceID];
  }
  device->Source = source;
  device->Spec = *spec;
  std::memset(&device->Attributes, 0xFF, sizeof device->Attributes);
  device->Attributes.fragsize = std::uint32_t(pa_usec_to_bytes(kFragmentUsec, &*spec));
  if (!pulse.Ready()) {
    // Opened all the same: it keeps trying to reach a server, as after losing one.
    device->Opened = true;
    device->Lost();
    *phwi = device.release();
    return MMSYSERR_NOERROR;
  }
  bool ready = false;
  if (device->ConnectStream()) {
    for (;;) {
      const pa_stream_state_t state = pa_stream_get_state(device->Stream);
      ready = state == PA_STREAM_READY;
      if (ready || !PA_STREAM_IS_GOOD(state)) break;
      pulse.Wait();
    }
  }
  if (!ready) {
    device->DisconnectStream();
    return MMSYSERR_BADDEVICEID;
  }
  device->Opened = true;
  *phwi = device.release();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN hwi) {
  if (!hwi) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard hold(hwi->Connection);
    if (!hwi->Queue.empty()) return WAVERR_STILLPLAYING;
    hwi->Closing = true;
    if (hwi->Retry) hwi->Connection.Api()->time_free(hwi->Retry);
    hwi->Retry = nullptr;
    hwi->DisconnectStream();
  }
  if (hwi->Window) RemovePostedMessages(hwi->Window, MM_WIM_DATA, reinterpret_cast<std::uintptr_t>(hwi));
  delete hwi;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN hwi, TWaveHdr* pwh, std::uint32_t cbwh) {
  if (!hwi) return MMSYSERR_INVALHANDLE;
  if (!ValidHeader(pwh, cbwh) || !pwh->lpData || pwh->dwBufferLength == 0) return MMSYSERR_INVALPARAM;
  pwh->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInUnprepareHeader(HWAVEIN hwi, TWaveHdr* pwh, std::uint32_t cbwh) {
  if (!hwi) return MMSYSERR_INVALHANDLE;
  if (!ValidHeader(pwh, cbwh)) return MMSYSERR_INVALPARAM;
  std::lock_guard hold(hwi->Connection);
  if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  pwh->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInAddBuffer(HWAVEIN hwi, TWaveHdr* pwh, std::uint32_t cbwh) {
  if (!hwi) return MMSYSERR_INVALHANDLE;
  if (!ValidHeader(pwh, cbwh)) return MMSYSERR_INVALPARAM;
  if (!(pwh->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  std::lock_guard hold(hwi->Connection);
  if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  pwh->dwFlags = (pwh->dwFlags | WHDR_INQUEUE) & ~WHDR_DONE;
  pwh->dwBytesRecorded = 0;
  hwi->Queue.push_back(pwh);
  return MMSYSERR_NOERROR;
}

MMRESULT waveInStart(HWAVEIN hwi) {
  if (!hwi) return MMSYSERR_INVALHANDLE;
  TPulseConnection& pulse = hwi->Connection;
  std::lock_guard hold(pulse);
  if (!hwi->Started) {
    if (hwi->Stream) pulse.Complete(pa_stream_cork(hwi->Stream, 0, &SignalOperation, pulse.Loop()));
    hwi->Started = true;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN hwi) {
  if (!hwi) return MMSYSERR_INVALHANDLE;
  TPulseConnection& pulse = hwi->Connection;
  std::lock_guard hold(pulse);
  if (hwi->Started && hwi->Stream) {
    // Not waited for: the server answers a flush only when the source next wakes, which an idle one does
    // seconds later (a closing program would linger that long). The server takes the requests in order,
    // so a later start follows them, and what arrives meanwhile is dropped, the device being stopped.
    for (pa_operation* operation : {pa_stream_cork(hwi->Stream, 1, nullptr, nullptr),
                                    pa_stream_flush(hwi->Stream, nullptr, nullptr)})
      if (operation) pa_operation_unref(operation);
  }
  hwi->Started = false;
  while (!hwi->Queue.empty()) {
    TWaveHdr* header = hwi->Queue.front();
    hwi->Queue.pop_front();
    hwi->Return(header);
  }
  return MMSYSERR_NOERROR;
}

std::uint32_t waveInGetNumDevs() {
  TPulseConnection pulse;
  if (!pulse.Ready()) return 0;
  std::lock_guard hold(pulse);
  return std::uint32_t(pulse.SourceNames().size());
}

}  // namespace pvx
