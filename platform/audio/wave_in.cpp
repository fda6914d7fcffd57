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

#include "platform/audio/pulse_connection.h"
#include "platform/audio/pulse_context.h"

namespace pvx {

namespace {

constexpr const char* kDefaultMonitor = "@DEFAULT_MONITOR@";
// The server hands over what it captured eight times a second: one fragment fills one buffer of the level
// meters, which hold an eighth of a second, so the program wakes once for each of their blocks.
constexpr pa_usec_t kFragmentUsec = 125000;
// How soon a device whose server went away tries to reach it again.
constexpr pa_usec_t kReconnectUsec = 250000;
// How much sound a device keeps while its owner has no buffer queued.
constexpr pa_usec_t kBacklogUsec = 10 * PA_USEC_PER_SEC;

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

void SignalOperation(pa_stream*, int, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }

}  // namespace

// A device whose source goes away (unplugged) waits for the server to announce a new source and tries it;
// one that loses its server (a restart or crash of the sound server) connects again by itself. Both happen
// on the loop's thread, and the device goes on filling the buffers it holds; meanwhile they simply wait.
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
  std::deque<TWaveHdr*> Queue;  // under the connection's lock

  // Hands a buffer back to the caller: done, out of the queue, reported to the window.
  void Return(TWaveHdr* header) {
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    if (Window) PostMessage(Window, MM_WIM_DATA, reinterpret_cast<std::uintptr_t>(this), reinterpret_cast<std::intptr_t>(header));
  }

  // What was captured while no buffer was queued: the window's thread hands buffers back late when the
  // machine is busy, and a recording must not lose that stretch. Bounded, for a program that never does.
  std::vector<std::uint8_t> Backlog;
  std::size_t BacklogLimit = 0;

  // Called with the lock held. Fills the queued buffers from the front of `data` (silence where it is
  // null, a hole in the stream) and returns how much they took.
  std::size_t Fill(const std::uint8_t* data, std::size_t size) {
    std::size_t taken = 0;
    while (taken < size && !Queue.empty()) {
      TWaveHdr* header = Queue.front();
      const std::size_t n = std::min<std::size_t>(size - taken, header->dwBufferLength - header->dwBytesRecorded);
      std::uint8_t* target = header->lpData + header->dwBytesRecorded;
      if (data) std::memcpy(target, data + taken, n);
      else std::memset(target, 0, n);
      header->dwBytesRecorded += std::uint32_t(n);
      taken += n;
      if (header->dwBytesRecorded == header->dwBufferLength) {
        Queue.pop_front();
        Return(header);
      }
    }
    return taken;
  }

  // Called with the lock held: a buffer was queued, so the backlog goes into it first.
  void Drain() {
    Backlog.erase(Backlog.begin(), Backlog.begin() + std::ptrdiff_t(Fill(Backlog.data(), Backlog.size())));
  }

  // Called on the loop's thread with the lock held. What comes after the backlog waits behind it.
  void Deliver(const std::uint8_t* data, std::size_t size) {
    if (!Started) return;
    const std::size_t taken = Backlog.empty() ? Fill(data, size) : 0;
    const std::size_t kept = std::min(size - taken, BacklogLimit - std::min(BacklogLimit, Backlog.size()));
    if (data) Backlog.insert(Backlog.end(), data + taken, data + taken + kept);
    else Backlog.resize(Backlog.size() + kept, 0);
    Drain();
  }

  // Called with the lock held. Starts corked unless the device was started.
  bool ConnectStream() {
    Stream = pa_stream_new(Connection.Context(), "Corvanta wave-in", &Spec, nullptr);
    if (!Stream) return false;
    pa_stream_set_state_callback(Stream, &TWaveInDevice::StateChanged, this);
    pa_stream_set_read_callback(Stream, &TWaveInDevice::Read, this);
    // A device opened on a source stays on it: the server may not move it elsewhere (to a new default, say)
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

  // On the loop's thread: the stream or its server is gone. While the server is there only the source is
  // away (unplugged), and the server announces its return; a server that went away is tried again shortly.
  void Lost() {
    DisconnectStream();
    if (!Closing && !Connection.ContextReady())
      Connection.RenewLater(kReconnectUsec, &TWaveInDevice::ContextChanged, this);
  }

  static void ContextChanged(pa_context* context, void* user) {
    auto* device = static_cast<TWaveInDevice*>(user);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY && !device->Stream && !device->Closing) {
      device->Connection.WatchSources(&TWaveInDevice::SourceEvent, device);
      if (!device->ConnectStream()) device->Lost();
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
      device->Lost();
    }
  }

  // A source came: it may be the one waited for. One that is not makes the stream fail, and the wait goes on.
  static void SourceEvent(pa_context*, pa_subscription_event_type_t event, std::uint32_t, void* user) {
    auto* device = static_cast<TWaveInDevice*>(user);
    if ((event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_NEW ||
        !TPulseConnection::SourceCameOrWent(event) || device->Stream || device->Closing || !device->Opened)
      return;
    if (!device->ConnectStream()) device->Lost();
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

namespace {

// Opens the device on the named source, or on the source of the number when the name is empty. A named
// source that is not there, or not yet (no server runs), opens all the same and waits for it, as the mapper
// does for a server.
MMRESULT OpenDevice(HWAVEIN* phwi, std::uint32_t uDeviceID, const std::string& name, const TWaveFormatEx* pwfx,
                    std::uintptr_t dwCallback, std::uint32_t fdwOpen) {
  if (fdwOpen & ~(CALLBACK_WINDOW | WAVE_MAPPED)) return MMSYSERR_INVALFLAG;
  if (!phwi || !pwfx) return MMSYSERR_INVALPARAM;
  *phwi = nullptr;
  TWaveFormatEx format;
  std::memcpy(&format, pwfx, sizeof format);
  const auto spec = SampleSpecOf(format);
  if (!spec) return WAVERR_BADFORMAT;

  auto device = std::make_unique<TWaveInDevice>();
  TPulseConnection& pulse = device->Connection;
  const bool waits = uDeviceID == WAVE_MAPPER || !name.empty();
  // Only the mapper and a named source can wait for a server (started after the program, say): the
  // numbered devices are the sources of a server that answers.
  if (!pulse.Running() || (!pulse.Ready() && !waits)) return MMSYSERR_NODRIVER;
  device->Window = (fdwOpen & CALLBACK_WINDOW) ? HWND(dwCallback) : 0;
  std::lock_guard hold(pulse);
  std::string source = name.empty() ? kDefaultMonitor : name;
  if (name.empty() && uDeviceID != WAVE_MAPPER) {
    const std::vector<std::string> names = pulse.SourceNames();
    if (uDeviceID >= names.size()) return MMSYSERR_BADDEVICEID;
    source = names[uDeviceID];
  }
  device->Source = source;
  device->Spec = *spec;
  std::memset(&device->Attributes, 0xFF, sizeof device->Attributes);
  device->Attributes.fragsize = std::uint32_t(pa_usec_to_bytes(kFragmentUsec, &*spec));
  device->BacklogLimit = pa_usec_to_bytes(kBacklogUsec, &*spec);
  device->Opened = true;
  if (!pulse.Ready()) {
    // It keeps trying to reach a server, as after losing one.
    device->Lost();
    *phwi = device.release();
    return MMSYSERR_NOERROR;
  }
  pulse.Follow(&TWaveInDevice::ContextChanged, device.get());
  pulse.WatchSources(&TWaveInDevice::SourceEvent, device.get());
  bool ready = false;
  if (device->ConnectStream()) {
    for (;;) {
      if (!device->Stream) break;  // failed, and given up until the source comes
      const pa_stream_state_t state = pa_stream_get_state(device->Stream);
      ready = state == PA_STREAM_READY;
      if (ready || !PA_STREAM_IS_GOOD(state)) break;
      pulse.Wait();
    }
  }
  if (!ready && name.empty()) {
    device->Closing = true;
    device->DisconnectStream();
    return MMSYSERR_BADDEVICEID;
  }
  *phwi = device.release();
  return MMSYSERR_NOERROR;
}

}  // namespace

MMRESULT waveInOpen(HWAVEIN* phwi, std::uint32_t uDeviceID, const TWaveFormatEx* pwfx, std::uintptr_t dwCallback,
                    std::uintptr_t, std::uint32_t fdwOpen) {
  return OpenDevice(phwi, uDeviceID, {}, pwfx, dwCallback, fdwOpen);
}

MMRESULT waveInOpenSource(HWAVEIN* phwi, const std::string& source, const TWaveFormatEx* pwfx,
                          std::uintptr_t dwCallback, std::uint32_t fdwOpen) {
  if (source.empty()) return MMSYSERR_BADDEVICEID;
  return OpenDevice(phwi, 0, source, pwfx, dwCallback, fdwOpen);
}

MMRESULT waveInClose(HWAVEIN hwi) {
  if (!hwi) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard hold(hwi->Connection);
    if (!hwi->Queue.empty()) return WAVERR_STILLPLAYING;
    hwi->Closing = true;
    hwi->Connection.CancelRenewal();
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
  hwi->Drain();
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
  // What was captured before the reset still goes into the buffers handed back.
  hwi->Drain();
  hwi->Started = false;
  hwi->Backlog.clear();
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
