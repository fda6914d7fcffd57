// Thinning colour ramps: smooth runs collapse to their ends, corners and steps stay, and no ramp reaches the
// back-end with more stops than it can look up cheaply per pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/images/gradient_stops.h"

namespace pvx {
namespace {

struct TRamp {
  std::vector<std::uint32_t> Colors;
  std::vector<double> Positions;
};

// count samples of gray level(t) at even positions.
template <typename Level>
TRamp Sampled(std::size_t count, Level level) {
  TRamp ramp;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(count - 1);
    const auto v = static_cast<std::uint32_t>(std::lround(level(t)));
    ramp.Colors.push_back(0xFF000000u | v << 16 | v << 8 | v);
    ramp.Positions.push_back(t);
  }
  return ramp;
}

// The gray level the thinned ramp gives at t, by linear interpolation between its stops.
double LevelAt(const TRamp& ramp, double t) {
  for (std::size_t i = 1; i < ramp.Positions.size(); ++i) {
    if (t <= ramp.Positions[i]) {
      const double a = ramp.Positions[i - 1], b = ramp.Positions[i];
      const double from = ramp.Colors[i - 1] & 0xFF, to = ramp.Colors[i] & 0xFF;
      return b > a ? from + (to - from) * (t - a) / (b - a) : to;
    }
  }
  return ramp.Colors.back() & 0xFF;
}

TEST(GradientStops, RampsKeepTheirColoursWithFewerStops) {
  struct TCase {
    const char* Name;
    TRamp Ramp;
    std::size_t MaxKept;
  } cases[] = {
      {"straight", Sampled(4096, [](double t) { return 255 * t; }), 2},
      {"corner", Sampled(4097, [](double t) { return t < 0.5 ? 510 * t : 255 - 510 * (t - 0.5); }), 3},
      {"curve", Sampled(4096, [](double t) { return 255 * t * t; }), 64},
  };
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRamp original = c.Ramp;
    ThinGradientStops(c.Ramp.Colors, c.Ramp.Positions, kMaxGradientStops);
    ASSERT_EQ(c.Ramp.Colors.size(), c.Ramp.Positions.size());
    EXPECT_LE(c.Ramp.Colors.size(), c.MaxKept);
    EXPECT_EQ(c.Ramp.Colors.front(), original.Colors.front());
    EXPECT_EQ(c.Ramp.Colors.back(), original.Colors.back());
    for (std::size_t i = 0; i < original.Positions.size(); ++i)
      ASSERT_NEAR(LevelAt(c.Ramp, original.Positions[i]), original.Colors[i] & 0xFF, 2.0) << i;
  }
}

TEST(GradientStops, AHostileRampIsCappedAndStepsStay) {
  // Thousands of stops alternating black and white: nothing to merge, so the ramp is resampled.
  TRamp ramp = Sampled(4096, [](double t) { return std::lround(t * 4095) % 2 ? 255.0 : 0.0; });
  ThinGradientStops(ramp.Colors, ramp.Positions, kMaxGradientStops);
  EXPECT_EQ(ramp.Colors.size(), kMaxGradientStops);
  EXPECT_EQ(ramp.Positions.front(), 0.0);
  EXPECT_EQ(ramp.Positions.back(), 1.0);

  // A hard step (two stops at one position) is kept as it is.
  std::vector<std::uint32_t> colors{0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu};
  std::vector<double> positions{0, 0.5, 0.5, 1};
  ThinGradientStops(colors, positions, kMaxGradientStops);
  EXPECT_EQ(colors, (std::vector<std::uint32_t>{0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu}));
  EXPECT_EQ(positions, (std::vector<double>{0, 0.5, 0.5, 1}));
}

}  // namespace
}  // namespace pvx
