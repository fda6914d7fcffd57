// What a sink's monitor hears, captured on a thread of its own in small fragments, each stamped with the
// moment it arrived: tells when sound began after a command and how long it stopped, in the sound itself.
#pragma once

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "tests/platform/audio/pulse_test_daemon.h"

namespace pvx::test {

class TMonitorCapture {
public:
  using TClock = std::chrono::steady_clock;
  static constexpr int kRate = 44100;

  explicit TMonitorCapture(const char* source = TPulseTestDaemon::kMonitor) {
    fLoop = pa_threaded_mainloop_new();
    if (!fLoop || pa_threaded_mainloop_start(fLoop) < 0) return;
    pa_threaded_mainloop_lock(fLoop);
    fContext = pa_context_new(pa_threaded_mainloop_get_api(fLoop), "monitor capture");
    pa_context_set_state_callback(fContext, &TMonitorCapture::Signal, this);
    if (pa_context_connect(fContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
      while (PA_CONTEXT_IS_GOOD(pa_context_get_state(fContext)) && pa_context_get_state(fContext) != PA_CONTEXT_READY)
        pa_threaded_mainloop_wait(fLoop);
    }
    if (pa_context_get_state(fContext) == PA_CONTEXT_READY) {
      const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
      fStream = pa_stream_new(fContext, "monitor capture", &spec, nullptr);
      pa_stream_set_state_callback(fStream, &TMonitorCapture::StreamSignal, this);
      pa_stream_set_read_callback(fStream, &TMonitorCapture::Read, this);
      // Fragments of 5 ms, so that an arrival stamp is late by little more than that.
      constexpr auto kAny = static_cast<std::uint32_t>(-1);
      const pa_buffer_attr attributes{kAny, kAny, kAny, kAny, static_cast<std::uint32_t>(pa_usec_to_bytes(5000, &spec))};
      if (pa_stream_connect_record(fStream, source, &attributes, PA_STREAM_ADJUST_LATENCY) >= 0) {
        while (PA_STREAM_IS_GOOD(pa_stream_get_state(fStream)) && pa_stream_get_state(fStream) != PA_STREAM_READY)
          pa_threaded_mainloop_wait(fLoop);
      }
      fStarted = pa_stream_get_state(fStream) == PA_STREAM_READY;
    }
    pa_threaded_mainloop_unlock(fLoop);
  }
  ~TMonitorCapture() {
    if (fLoop) pa_threaded_mainloop_stop(fLoop);
    if (fStream) {
      pa_stream_disconnect(fStream);
      pa_stream_unref(fStream);
    }
    if (fContext) {
      pa_context_disconnect(fContext);
      pa_context_unref(fContext);
    }
    if (fLoop) pa_threaded_mainloop_free(fLoop);
  }
  TMonitorCapture(const TMonitorCapture&) = delete;
  TMonitorCapture& operator=(const TMonitorCapture&) = delete;

  bool Started() const { return fStarted; }

  // The moment the first sample at least as loud as loudness reached the monitor after since: the arrival
  // of its fragment less the frames that followed it there. Nothing while none has.
  std::optional<TClock::time_point> SoundAfter(TClock::time_point since, int loudness = 2000) {
    const THold hold(fLoop);
    std::size_t first = 0;
    for (const TFragment& fragment : fFragments) {
      if (fragment.Arrived > since) {
        for (std::size_t frame = first; frame < fragment.EndFrame; ++frame)
          if (std::abs(fLeft[frame]) >= loudness) return fragment.Arrived - FramesToTime(fragment.EndFrame - frame);
      }
      first = fragment.EndFrame;
    }
    return std::nullopt;
  }

  // The longest stretch without a sample as loud as loudness / 16, in seconds, among what arrived between
  // from and to; stretches still open at either end count up to it.
  double LongestQuiet(TClock::time_point from, TClock::time_point to, int loudness = 2000) {
    const THold hold(fLoop);
    std::size_t first = 0, quiet = 0, longest = 0;
    for (const TFragment& fragment : fFragments) {
      if (fragment.Arrived > from && fragment.Arrived <= to) {
        for (std::size_t frame = first; frame < fragment.EndFrame; ++frame) {
          quiet = std::abs(fLeft[frame]) < loudness / 16 ? quiet + 1 : 0;
          longest = std::max(longest, quiet);
        }
      }
      first = fragment.EndFrame;
    }
    return static_cast<double>(longest) / kRate;
  }

private:
  struct TFragment {
    TClock::time_point Arrived;
    std::size_t EndFrame;  // the frames captured up to its end
  };
  class THold {
  public:
    explicit THold(pa_threaded_mainloop* loop) : fLoop(loop) { pa_threaded_mainloop_lock(fLoop); }
    ~THold() { pa_threaded_mainloop_unlock(fLoop); }
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;

  private:
    pa_threaded_mainloop* fLoop;
  };

  static TClock::duration FramesToTime(std::size_t frames) {
    return std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(double(frames) / kRate));
  }
  static void Signal(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<TMonitorCapture*>(self)->fLoop, 0);
  }
  static void StreamSignal(pa_stream*, void* self) {
    pa_threaded_mainloop_signal(static_cast<TMonitorCapture*>(self)->fLoop, 0);
  }
  static void Read(pa_stream* stream, std::size_t, void* user) {
    auto* self = static_cast<TMonitorCapture*>(user);
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0) {
      if (bytes == 0) break;
      const std::size_t frames = bytes / 4;
      const auto* samples = static_cast<const std::int16_t*>(data);
      for (std::size_t k = 0; k < frames; ++k) self->fLeft.push_back(samples ? samples[2 * k] : 0);  // a hole is silence
      self->fFragments.push_back({TClock::now(), self->fLeft.size()});
      pa_stream_drop(stream);
    }
  }

  pa_threaded_mainloop* fLoop = nullptr;
  pa_context* fContext = nullptr;
  pa_stream* fStream = nullptr;
  bool fStarted = false;
  std::vector<std::int16_t> fLeft;
  std::vector<TFragment> fFragments;
};

}  // namespace pvx::test
