// Known signals and outside-tool checks shared by the audio tests.
#pragma once

#include <cmath>
#include <cstdint>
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

// Raw 16-bit little-endian PCM bytes as samples.
inline std::vector<std::int16_t> BytesToSamples(const std::string& bytes) {
  std::vector<std::int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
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

}  // namespace pvx::test
