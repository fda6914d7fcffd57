#include "platform/audio/audio_player_server.h"

#include <algorithm>

namespace pvx {

namespace {

constexpr auto kTimerInterval = std::chrono::milliseconds(100);
// What the server buffers ahead: enough to ride over a late timer of the owner, short enough for Stop to
// cut the sound off at once.
constexpr int kBufferMs = 300;
// How long a pause waits for the server to silence and empty the stream it holds; one that does not answer
// in time loses the stream.
constexpr int kHoldTimeoutMs = 1000;

}  // namespace

TAudioPlayer2::TAudioPlayer2() = default;

TAudioPlayer2::~TAudioPlayer2() { FinishRun(); }

void TAudioPlayer2::QueueBlock(const TAudioBlock& block) {
  const std::size_t frameBytes = static_cast<std::size_t>(PcmFrameBytes(fFormat.Channels));
  const std::size_t whole = block.size() - block.size() % frameBytes;
  if (whole > 0) fQueue.emplace_back(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(whole));
}

void TAudioPlayer2::Play() {
  if (fRunning) FinishRun(true);  // blocks queued before the first Play stay queued
  fFinalPosition = 0;
  fLastPosition = 0;
  fLastError = 0;
  // A held stream has just found its connection ready; renewing the connection under it would leave the
  // stream on a freed loop.
  const bool held = KeepHeldStream();
  if (!held && !TPulseContext::Keep(fPulse)) {
    fLastError = 1;
    return;
  }
  if (held) {
    pa_operation* uncork = pa_stream_cork(fStream.get(), 0, nullptr, nullptr);
    if (uncork) pa_operation_unref(uncork);
  } else if (!ConnectStream()) {
    fLastError = 2;
    return;
  }
  fRunning = true;
  fLastTimer = std::chrono::steady_clock::now();
}

bool TAudioPlayer2::KeepHeldStream() {
  if (!fStream) return false;
  fPulse->Iterate();
  if (fPulse->IsReady() && PA_STREAM_IS_GOOD(pa_stream_get_state(fStream.get())) &&
      fStreamFormat.SampleRate == fFormat.SampleRate && fStreamFormat.Channels == fFormat.Channels)
    return true;
  fPulse->Close(fStream);
  return false;
}

bool TAudioPlayer2::ConnectStream() {
  fStream = fPulse->NewStream("Playback", fFormat);
  if (!fStream) return false;
  pa_buffer_attr attributes = TPulseContext::ServerChosenBuffer();
  attributes.tlength = static_cast<std::uint32_t>(BytesForMs(kBufferMs));
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                    PA_STREAM_ADJUST_LATENCY);
  if (pa_stream_connect_playback(fStream.get(), nullptr, &attributes, flags, nullptr, nullptr) < 0 ||
      !fPulse->WaitReady(fStream.get())) {
    fStream.reset();
    return false;
  }
  fStreamFormat = fFormat;
  return true;
}

void TAudioPlayer2::Stop() { FinishRun(); }

void TAudioPlayer2::Pause() {
  if (fRunning) FinishRun(true);
}

void TAudioPlayer2::FinishRun(bool hold) {
  if (fRunning) fFinalPosition = Position();
  fRunning = false;
  if (fDrain) {
    pa_operation_cancel(fDrain);
    pa_operation_unref(fDrain);
    fDrain = nullptr;
  }
  if (hold && fStream && PA_STREAM_IS_GOOD(pa_stream_get_state(fStream.get()))) {
    // Silenced at once, and what the server still holds of the run is dropped; the next run's first sample
    // is the next one heard.
    const bool corked = fPulse->Wait(pa_stream_cork(fStream.get(), 1, nullptr, nullptr), kHoldTimeoutMs);
    if (!corked || !fPulse->Wait(pa_stream_flush(fStream.get(), nullptr, nullptr), kHoldTimeoutMs))
      fPulse->Close(fStream);
  } else {
    if (fPulse) fPulse->Close(fStream);
    fStream.reset();
  }
  fQueue.clear();
  fFrontOffset = 0;
  fWritten.clear();
  fWrittenFrames = 0;
}

std::int64_t TAudioPlayer2::Position() const {
  if (!fRunning) return fFinalPosition;
  // What is written less what the server and the sound card still hold of it. The stream may have carried
  // earlier runs, so its own clock does not count from this one.
  pa_usec_t latency = 0;
  int negative = 0;
  if (pa_stream_get_latency(fStream.get(), &latency, &negative) < 0) return fLastPosition;
  const std::int64_t pending =
      negative ? 0 : static_cast<std::int64_t>(latency * static_cast<std::uint64_t>(fFormat.SampleRate) / 1000000);
  fLastPosition = std::clamp(fWrittenFrames - pending, fLastPosition, fWrittenFrames);
  return fLastPosition;
}

std::int64_t TAudioPlayer2::SamplesToMs(std::int64_t samples) const { return samples * 1000 / fFormat.SampleRate; }

// Hands queued data to the server as far as it takes it; true when it would take more.
bool TAudioPlayer2::WriteQueued(int& finishedBlocks) {
  std::size_t writable = pa_stream_writable_size(fStream.get());
  if (writable == static_cast<std::size_t>(-1)) return false;
  const std::size_t frameBytes = static_cast<std::size_t>(PcmFrameBytes(fFormat.Channels));
  while (writable >= frameBytes && !fQueue.empty()) {
    const TAudioBlock& front = fQueue.front();
    std::size_t n = std::min(writable, front.size() - fFrontOffset);
    n -= n % frameBytes;
    const std::uint8_t* data = front.data() + fFrontOffset;
    if (pa_stream_write(fStream.get(), data, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) return false;
    const std::span<const std::int16_t> samples(reinterpret_cast<const std::int16_t*>(data), n / 2);
    fWrittenFrames += static_cast<std::int64_t>(n / frameBytes);
    fWritten.push_back({fWrittenFrames, PeakLevels(samples, fFormat.Channels)});
    writable -= n;
    fFrontOffset += n;
    if (fFrontOffset == front.size()) {
      fQueue.pop_front();
      fFrontOffset = 0;
      ++finishedBlocks;
    }
  }
  return writable >= frameBytes;
}

void TAudioPlayer2::ProcessEvents() {
  if (!fRunning) return;
  fPulse->Iterate();
  bool ended = !PA_STREAM_IS_GOOD(pa_stream_get_state(fStream.get()));
  if (fDrain) {
    ended = ended || pa_operation_get_state(fDrain) != PA_OPERATION_RUNNING;
  } else if (!ended) {
    int finished = 0;
    const bool wantsMore = WriteQueued(finished);
    for (int i = 0; i < finished; ++i) {
      if (OnEndArrayPlay) OnEndArrayPlay();
      if (!fRunning) return;
    }
    if (wantsMore && fQueue.empty()) {
      if (OnRequestOnLoadArray) OnRequestOnLoadArray();
      if (!fRunning) return;
      if (fQueue.empty()) {
        // No more data: play out what the server holds, even if it never filled its start-up buffer.
        pa_operation* trigger = pa_stream_trigger(fStream.get(), nullptr, nullptr);
        if (trigger) pa_operation_unref(trigger);
        fDrain = pa_stream_drain(fStream.get(), nullptr, nullptr);
        ended = fDrain == nullptr;
      }
    }
  }
  if (ended) {
    FinishRun();
    if (OnEndPlay) OnEndPlay();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now - fLastTimer >= kTimerInterval) {
    fLastTimer = now;
    const std::int64_t position = Position();
    while (fWritten.size() > 1 && fWritten.front().EndFrame <= position) fWritten.pop_front();
    const TPeakLevels peaks = fWritten.empty() ? TPeakLevels{} : fWritten.front().Peaks;
    if (OnTimer) OnTimer(position, peaks.Left, peaks.Right);
  }
}

}  // namespace pvx
