// Known signals, what a capture of them should show, and outside-tool checks, shared by the audio tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace pvx::test {

// Interleaved 16-bit sine of the given amplitude (0..1), the same on every channel.
inline std::vector<std::int16_t> SineSamples(int sampleRate, int channels, double seconds, double frequency,
                                             double amplitude) {
  const auto frames = static_cast<std::size_t>(std::lround(seconds * sampleRate));
  std::vector<std::int16_t> samples;
  samples.reserve(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < frames; ++i) {
    const double phase = 2 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate;
    const double value = amplitude * 32767.0 * std::sin(phase);
    for (int c = 0; c < channels; ++c) samples.push_back(static_cast<std::int16_t>(std::lround(value)));
  }
  return samples;
}

// Root mean square of samples, in sample units.
inline double Rms(const std::vector<std::int16_t>& samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (std::int16_t s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

// Raw 16-bit little-endian PCM bytes added to samples.
inline void AppendSamples(std::vector<std::int16_t>& samples, const void* data, std::size_t bytes) {
  const std::size_t at = samples.size();
  samples.resize(at + bytes / 2);
  if (bytes >= 2) std::memcpy(samples.data() + at, data, bytes / 2 * 2);
}

// Raw 16-bit little-endian PCM bytes as samples.
inline std::vector<std::int16_t> BytesToSamples(const std::string& bytes) {
  std::vector<std::int16_t> samples;
  AppendSamples(samples, bytes.data(), bytes.size());
  return samples;
}

// The stream and format fields ffprobe reports for a file (codec_name, sample_rate, channels, duration).
inline std::map<std::string, std::string> ProbeAudio(const std::string& path) {
  const TCommandResult result = RunCommand(
      "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels:format=duration "
      "-of default=noprint_wrappers=1 " + ShellQuote(path));
  std::map<std::string, std::string> fields;
  std::istringstream lines(result.Output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

// The file decoded by ffmpeg into 16-bit PCM at its own rate and the given channel count.
inline std::vector<std::int16_t> DecodeWithFfmpeg(const std::string& path, int channels) {
  const TCommandResult result = RunCommand("ffmpeg -v error -i " + ShellQuote(path) + " -f s16le -ac " +
                                           std::to_string(channels) + " -");
  return BytesToSamples(result.Output);
}

// Frequency of the loud part of a signal (its first channel), from its zero crossings; 0 when none is loud.
inline double ToneFrequency(const std::vector<std::int16_t>& samples, int sampleRate, int channels,
                            int loudness = 2000) {
  std::size_t first = 0, last = 0;
  bool found = false;
  for (std::size_t i = 0; i < samples.size(); i += static_cast<std::size_t>(channels)) {
    if (std::abs(samples[i]) >= loudness) {
      if (!found) first = i;
      last = i;
      found = true;
    }
  }
  if (!found || last <= first) return 0;
  int crossings = 0;
  for (std::size_t i = first + static_cast<std::size_t>(channels); i <= last; i += static_cast<std::size_t>(channels))
    if ((samples[i - static_cast<std::size_t>(channels)] < 0) != (samples[i] < 0)) ++crossings;
  const double seconds = static_cast<double>((last - first) / static_cast<std::size_t>(channels)) / sampleRate;
  return crossings / 2.0 / seconds;
}

// The strongest frequency of a second of mono sound from its middle, to 0.5 Hz, between 100 and 4000 Hz.
// Unlike counting zero crossings it is not misled by a codec's hiss or by a gap in the tone.
inline double DominantFrequency(const std::vector<std::int16_t>& samples, int sampleRate) {
  const std::size_t length = std::min(samples.size(), static_cast<std::size_t>(sampleRate));
  const std::size_t from = (samples.size() - length) / 2;
  const auto strength = [&](double frequency) {
    double re = 0, im = 0;
    const double step = 2 * std::numbers::pi * frequency / sampleRate;
    for (std::size_t n = 0; n < length; ++n) {
      re += samples[from + n] * std::cos(step * static_cast<double>(n));
      im += samples[from + n] * std::sin(step * static_cast<double>(n));
    }
    return re * re + im * im;
  };
  const auto strongest = [&](double low, double high, double step) {
    double best = low, bestStrength = -1;
    for (double f = low; f <= high; f += step) {
      const double value = strength(f);
      if (value > bestStrength) best = f, bestStrength = value;
    }
    return best;
  };
  const double coarse = strongest(100, 4000, 5);
  return strongest(coarse - 5, coarse + 5, 0.5);
}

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
