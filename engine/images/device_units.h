// Device coordinates as GDI and GDI+ take them: whole pixels rounded half to even (limited to what GDI can
// hold, NaN as 0), and singles.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pvx {

inline std::int32_t RoundToPixel(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::nearbyint(std::clamp(value, -1073741824.0, 1073741823.0)));
}

inline float ToSingle(double value) { return static_cast<float>(value); }

}  // namespace pvx
