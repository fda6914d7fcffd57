#include "engine/images/indexed_color_space.h"

#include <algorithm>
#include <cmath>

namespace pvx {

std::vector<double> TPDFIndexedColorSpace::Components(double index) const {
  const double held = std::isfinite(index) ? std::clamp(std::round(index), 0.0, static_cast<double>(std::max(fHival, 0))) : 0;
  const std::size_t count = fRanges.size();
  const std::size_t first = static_cast<std::size_t>(held) * count;
  std::vector<double> components(count);
  for (std::size_t k = 0; k < count; ++k) {
    const double byte = first + k < fLookup.size() ? static_cast<unsigned char>(fLookup[first + k]) : 0;
    const auto& [low, high] = fRanges[k];
    components[k] = low + byte / 255 * (high - low);
  }
  return components;
}

}  // namespace pvx
