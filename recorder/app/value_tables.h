// The numbers behind the stored format settings: an index in, a number out; an index outside a table gives
// that table's fallback.
#pragma once

#include <cstdint>

namespace pvx::recorder {

// Hz: 8000 ... 96000; fallback 44100.
std::int32_t SampleRateOf(std::int32_t index);
// 8, 16, 24, 32; fallback 16.
std::int32_t BitsPerSampleOf(std::int32_t index);
// WAV and OGG mode 1 is mono; every other mode two channels.
std::int32_t ModeToChannels(std::int32_t mode);
// MP3 mode 3 is mono; every other mode two channels.
std::int32_t Mp3ModeToChannels(std::int32_t mode);
// kbps, 32 ... 320; fallback 192.
std::int32_t Mp3CBRBitRateOf(std::int32_t index);
std::int32_t Mp3ABRBitRateOf(std::int32_t index);
// kbps; the maximum table runs one step above the minimum table for the same index. Fallback 192.
std::int32_t Mp3VBRMinBitRateOf(std::int32_t index);
std::int32_t Mp3VBRMaxBitRateOf(std::int32_t index);
// kbps, 64 ... 350; fallback 192.
std::int32_t OggABRBitRateOf(std::int32_t index);

}  // namespace pvx::recorder
