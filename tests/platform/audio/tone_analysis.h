// Known test signals and what a capture of them should show.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

inline void AppendSamples(std::vector<std::int16_t>& samples, const void* data, std::size_t bytes) {
  const std::size_t at = samples.size();
  samples.resize(at + bytes / 2);
  if (bytes >= 2) std::memcpy(samples.data() + at, data, bytes / 2 * 2);
}

// A capture of at least a second of StereoTone (frequency, amplitude), sample-exact in level.
inline void ExpectStereoTone(const std::vector<std::int16_t>& captured, double frequency, int amplitude) {
  const TToneMeasure m = MeasureTone(captured);
  EXPECT_GE(m.SoundingFrames, 44100u);
  EXPECT_NEAR(m.LeftPeak, amplitude, amplitude / 1000);
  EXPECT_NEAR(m.RightPeak, amplitude / 2, amplitude / 2000);
  // A sine crosses zero twice a period.
  EXPECT_NEAR(double(m.Crossings) / double(m.SoundingFrames) * 44100, 2 * frequency, 2 * frequency / 100);
}

}  // namespace pvx::test
