#include "engine/images/gradient_stops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace pvx {

std::uint32_t ShadingARGB(const TPDFRGBValue& rgb, double alpha) {
  const auto level = [](double x) { return static_cast<std::uint32_t>(std::nearbyint(ClampUnit(x) * 255)); };
  return (level(alpha) << 24) | (level(rgb.R) << 16) | (level(rgb.G) << 8) | level(rgb.B);
}

namespace {

// One level: the kept line passes within it of every sample (the samples themselves are rounded to levels).
constexpr double kTolerance = 1.0;

double Channel(std::uint32_t color, int channel) { return static_cast<double>((color >> (8 * channel)) & 0xFF); }

}  // namespace

void ThinGradientStops(std::vector<std::uint32_t>& colors, std::vector<double>& positions, std::size_t maxStops) {
  const std::size_t count = std::min(colors.size(), positions.size());
  if (count <= 2) return;
  std::vector<std::uint32_t> keptColors{colors[0]};
  std::vector<double> keptPositions{positions[0]};
  // The slopes from the last kept stop that pass within the tolerance of every sample since, per channel:
  // while some slope remains for every channel, the samples in between need no stop of their own.
  std::size_t anchor = 0;
  std::array<double, 4> low{}, high{};
  const auto restart = [&](std::size_t from) {
    anchor = from;
    low.fill(-std::numeric_limits<double>::infinity());
    high.fill(std::numeric_limits<double>::infinity());
  };
  restart(0);
  for (std::size_t i = 1; i < count; ++i) {
    const double run = positions[i] - positions[anchor];
    bool fits = run > 0;
    std::array<double, 4> newLow = low, newHigh = high;
    for (int c = 0; c < 4 && fits; ++c) {
      const double rise = Channel(colors[i], c) - Channel(colors[anchor], c);
      newLow[c] = std::max(low[c], (rise - kTolerance) / run);
      newHigh[c] = std::min(high[c], (rise + kTolerance) / run);
      fits = newLow[c] <= newHigh[c];
    }
    if (fits) {
      low = newLow;
      high = newHigh;
      continue;
    }
    // Sample i cannot be reached on one line with those before it: the sample before becomes a stop, and
    // the cone starts again from it (including i).
    if (i - 1 != anchor) {
      keptColors.push_back(colors[i - 1]);
      keptPositions.push_back(positions[i - 1]);
      restart(i - 1);
      --i;
    } else {
      keptColors.push_back(colors[i]);
      keptPositions.push_back(positions[i]);
      restart(i);
    }
  }
  if (anchor != count - 1) {
    keptColors.push_back(colors[count - 1]);
    keptPositions.push_back(positions[count - 1]);
  }
  if (keptColors.size() > maxStops && maxStops >= 2) {
    std::vector<std::uint32_t> sampledColors;
    std::vector<double> sampledPositions;
    const std::size_t last = keptColors.size() - 1;
    for (std::size_t k = 0; k < maxStops; ++k) {
      const std::size_t at = k * last / (maxStops - 1);
      sampledColors.push_back(keptColors[at]);
      sampledPositions.push_back(keptPositions[at]);
    }
    keptColors = std::move(sampledColors);
    keptPositions = std::move(sampledPositions);
  }
  colors = std::move(keptColors);
  positions = std::move(keptPositions);
}

}  // namespace pvx
