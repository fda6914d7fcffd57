// The byte blocks that the audio servers pass around: interleaved signed 16-bit little-endian PCM.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

namespace pvx {

static_assert(std::endian::native == std::endian::little, "blocks are used in place as little-endian samples");

using TAudioBlock = std::vector<std::uint8_t>;

// Bytes of one sample frame of 16-bit PCM.
constexpr int PcmFrameBytes(int channels) { return channels * 2; }

// Bytes that ms milliseconds of 16-bit PCM take, whole frames only.
std::int64_t PcmBytesForMs(int sampleRate, int channels, std::int64_t ms);

// Rate and channels of a 16-bit PCM stream, as the player and the capture server take them.
struct TPcmFormat {
  int SampleRate = 44100;
  int Channels = 2;
  // False, leaving the format as it was, for other than 1 or 2 channels or 1..384000 Hz.
  bool Set(int sampleRate, int channels);
  int BytesForMs(int ms) const { return static_cast<int>(PcmBytesForMs(SampleRate, Channels, ms)); }
};

std::span<const std::int16_t> BlockSamples(const TAudioBlock& block);
TAudioBlock SamplesToBlock(std::span<const std::int16_t> samples);

// Highest magnitude per channel, 0..32767 (-32768 counts as 32767); mono gives both sides the same.
struct TPeakLevels {
  int Left = 0;
  int Right = 0;
};
TPeakLevels PeakLevels(std::span<const std::int16_t> samples, int channels);

}  // namespace pvx
