// A shading's colour ramp as gradient stops, and thinning it before it becomes a gradient brush: the back-end
// looks stops up one by one for each pixel, so a ramp of thousands of stops costs thousands of steps per pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/images/color_manager.h"

namespace pvx {

// A ramp as stops: colours 0xAARRGGBB at climbing positions 0..1.
struct TGradientRamp {
  std::vector<std::uint32_t> Colors;
  std::vector<double> Positions;
};

// A colour with an alpha (0..1) as a straight 0xAARRGGBB value.
std::uint32_t ShadingARGB(const TPDFRGBValue& rgb, double alpha);

// The most stops a gradient is drawn with.
inline constexpr std::size_t kMaxGradientStops = 256;

// Drops the stops (colours 0xAARRGGBB at climbing positions) that the line between their kept neighbours
// already gives to within a level or two of every channel, in one pass; a ramp still longer than maxStops is then
// resampled evenly to maxStops stops. The first and last stop are always kept.
void ThinGradientStops(std::vector<std::uint32_t>& colors, std::vector<double>& positions, std::size_t maxStops);

}  // namespace pvx
