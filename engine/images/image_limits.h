// Limits that keep hostile image data from claiming unbounded memory: a decoded image or bitmap larger than
// this many pixels fails cleanly instead of being allocated.
#pragma once

#include <cstdint>

namespace pvx {

inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 28;
// The most raw sample bytes an image's filter chain may produce: the pixel budget at four bytes a pixel.
inline constexpr std::int64_t kMaxImageSampleBytes = 4 * kMaxImagePixels;

}  // namespace pvx
