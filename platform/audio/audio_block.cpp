#include "platform/audio/audio_block.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pvx {

std::int64_t PcmBytesForMs(int sampleRate, int channels, std::int64_t ms) {
  if (sampleRate <= 0 || channels <= 0 || ms <= 0) return 0;
  return static_cast<std::int64_t>(sampleRate) * ms / 1000 * PcmFrameBytes(channels);
}

bool TPcmFormat::Set(int sampleRate, int channels) {
  if (sampleRate < 1 || sampleRate > 384000 || (channels != 1 && channels != 2)) return false;
  SampleRate = sampleRate;
  Channels = channels;
  return true;
}

std::span<const std::int16_t> BlockSamples(const TAudioBlock& block) {
  return {reinterpret_cast<const std::int16_t*>(block.data()), block.size() / 2};
}

TAudioBlock SamplesToBlock(std::span<const std::int16_t> samples) {
  TAudioBlock block(samples.size() * 2);
  if (!samples.empty()) std::memcpy(block.data(), samples.data(), block.size());
  return block;
}

TPeakLevels PeakLevels(std::span<const std::int16_t> samples, int channels) {
  TPeakLevels peaks;
  if (channels <= 0) return peaks;
  const auto magnitude = [](std::int16_t s) { return std::min(32767, std::abs(static_cast<int>(s))); };
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const int m = magnitude(samples[i]);
    if (channels == 1 || i % static_cast<std::size_t>(channels) == 0) peaks.Left = std::max(peaks.Left, m);
    if (channels == 1 || i % static_cast<std::size_t>(channels) == 1) peaks.Right = std::max(peaks.Right, m);
  }
  return peaks;
}

}  // namespace pvx
