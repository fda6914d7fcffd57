#include "platform/audio/audio_player_server.h"

#include <algorithm>

namespace pvx {

namespace {

constexpr auto kTimerInterval = std::chrono::milliseconds(100);
// What the server buffers ahead: enough to ride over a late timer of the owner, short enough for Stop to
// cut the sound off at once.
constexpr int kBufferMs = 300;

}  // namespace

TAudioPlayer2::TAudioPlayer2() = default;

TAudioPlayer2::~TAudioPlayer2() { FinishRun(); }

void TAudioPlayer2::QueueBlock(const TAudioBlock& block) {
  const std::size_t frameBytes = static_cast<std::size_t>(PcmFrameBytes(fFormat.Channels));
  const std::size_t whole = block.size() - block.size() % frameBytes;
  if (whole > 0) fQueue.emplace_back(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(whole));
}

void TAudioPlayer2::Play() {
  if (fStream) FinishRun();  // blocks queued before the first Play stay queued
  fFinalPosition = 0;
  fLastError = 0;
  if (!TPulseContext::Keep(fPulse)) {
    fLastError = 1;
    return;
  }
  fStream = fPulse->NewStream("Playback", fFormat);
  if (!fStream) {
    fLastError = 2;
    return;
  }
  pa_buffer_attr attributes = TPulseContext::ServerChosenBuffer();
  attributes.tlength = static_cast<std::uint32_t>(BytesForMs(kBufferMs));
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                    PA_STREAM_ADJUST_LATENCY);
  if (pa_stream_connect_playback(fStream.get(), nullptr, &attributes, flags, nullptr, nullptr) < 0 ||
      !fPulse->WaitReady(fStream.get())) {
    fStream.reset();
    fLastError = 2;
    return;
  }
  fLastTimer = std::chrono::steady_clock::now();
}

void TAudioPlayer2::Stop() { FinishRun(); }

void TAudioPlayer2::FinishRun() {
  if (fStream) fFinalPosition = Position();
  if (fDrain) {
    pa_operation_cancel(fDrain);
    pa_operation_unref(fDrain);
    fDrain = nullptr;
  }
  if (fPulse) fPulse->Close(fStream);
  fStream.reset();
  fQueue.clear();
  fFrontOffset = 0;
  fWritten.clear();
  fWrittenFrames = 0;
}

std::int64_t TAudioPlayer2::Position() const {
  if (!fStream) return fFinalPosition;
  pa_usec_t time = 0;
  if (pa_stream_get_time(fStream.get(), &time) < 0) return 0;
  const auto frames = static_cast<std::int64_t>(time * static_cast<std::uint64_t>(fFormat.SampleRate) / 1000000);
  return std::min(frames, fWrittenFrames);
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
  if (!fStream) return;
  fPulse->Iterate();
  bool ended = !PA_STREAM_IS_GOOD(pa_stream_get_state(fStream.get()));
  if (fDrain) {
    ended = ended || pa_operation_get_state(fDrain) != PA_OPERATION_RUNNING;
  } else if (!ended) {
    int finished = 0;
    const bool wantsMore = WriteQueued(finished);
    for (int i = 0; i < finished; ++i) {
      if (OnEndArrayPlay) OnEndArrayPlay();
      if (!fStream) return;
    }
    if (wantsMore && fQueue.empty()) {
      if (OnRequestOnLoadArray) OnRequestOnLoadArray();
      if (!fStream) return;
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
