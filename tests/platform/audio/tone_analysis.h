// Known test signals and what a capture of them should show.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace pvx::test {

// Interleaved 16-bit stereo at 44100: a sine of the given frequency, left at full amplitude, right at half.
inline std::vector<std::int16_t> StereoTone(double seconds, double frequency, int amplitude) {
  const auto frames = std::size_t(seconds * 44100);
  std::vector<std::int16_t> samples(frames * 2);
  for (std::size_t k = 0; k < frames; ++k) {
    const double s = std::sin(2 * std::numbers::pi * frequency * double(k) / 44100);
    samples[2 * k] = std::int16_t(std::lround(amplitude * s));
    samples[2 * k + 1] = std::int16_t(std::lround(amplitude / 2 * s));
  }
  return samples;
}

struct TToneMeasure {
  int LeftPeak = 0;
  int RightPeak = 0;
  std::size_t SoundingFrames = 0;
  std::size_t Crossings = 0;  // sign changes of the left channel while sounding
};

inline TToneMeasure MeasureTone(const std::vector<std::int16_t>& interleaved) {
  TToneMeasure m;
  int previous = 0;
  for (std::size_t k = 0; k + 1 < interleaved.size(); k += 2) {
    const int l = interleaved[k], r = interleaved[k + 1];
    m.LeftPeak = std::max(m.LeftPeak, std::abs(l));
    m.RightPeak = std::max(m.RightPeak, std::abs(r));
    if (l == 0 && r == 0) continue;
    ++m.SoundingFrames;
    if ((l > 0 && previous < 0) || (l < 0 && previous > 0)) ++m.Crossings;
    if (l != 0) previous = l;
  }
  return m;
}

}  // namespace pvx::test
