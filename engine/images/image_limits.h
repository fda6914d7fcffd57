// Limits that keep hostile image data from claiming unbounded memory: a decoded image or bitmap larger than
// this many pixels fails cleanly instead of being allocated.
#pragma once

#include <cstdint>

namespace pvx {

inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 28;
// The most raw sample bytes an image's filter chain may produce: the pixel budget at four bytes a pixel.
inline constexpr std::int64_t kMaxImageSampleBytes = 4 * kMaxImagePixels;
// The most sample bytes a picture's last stage may make when they are thinned as they come, never held whole
// (a picture past the pixel budget): a 1,200 DPI A1 colour scan is 3.3 GB, and a few bytes of data that claim a
// picture ever so large cannot keep a page drawing for minutes.
inline constexpr std::int64_t kMaxStreamedSampleBytes = std::int64_t{1} << 32;

}  // namespace pvx
