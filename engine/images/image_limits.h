// Limits that keep hostile image data from claiming unbounded memory: a decoded image or bitmap larger than
// this many pixels fails cleanly instead of being allocated.
#pragma once

#include <cstdint>

namespace pvx {

inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 28;

}  // namespace pvx
