// Known signals, what a capture of them should show, and outside-tool checks, shared by the audio tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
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

// The peak level of a sound file in dBFS as sox's "stats" reports it (-inf for silence, which gives the
// lowest double); nothing when sox cannot read the file.
inline std::optional<double> PeakLevelDb(const std::string& path) {
  const TCommandResult result = RunCommand("sox " + ShellQuote(path) + " -n stats 2>&1");
  const std::size_t at = result.Output.find("Pk lev dB");
  if (result.Status != 0 || at == std::string::npos) return std::nullopt;
  std::istringstream fields(result.Output.substr(at + 9));
  std::string value;
  fields >> value;
  if (value == "-inf") return std::numeric_limits<double>::lowest();
  try {
    return std::stod(value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The file decoded by ffmpeg into 16-bit PCM at its own rate and the given channel count.
inline std::vector<std::int16_t> DecodeWithFfmpeg(const std::string& path, int channels) {
  const TCommandResult result = RunCommand("ffmpeg -v error -i " + ShellQuote(path) + " -f s16le -ac " +
                                           std::to_string(channels) + " -");
  return BytesToSamples(result.Output);
}

// A tone heard through a sound server, measured on its first channel in the stretches where it sounds
// without a break. A starved player (a loaded machine) leaves gaps of silence in what the server plays; the
// gaps say nothing about the tone, so frequency and level are taken from the gap-free runs only.
struct TToneRuns {
  double Frequency = 0;       // from the zero crossings inside the runs; 0 when nothing sounds
  double SoundingSeconds = 0;  // the length of the runs together
  int Gaps = 0;                // breaks between runs
  int Peak = 0;                // the largest sample inside the runs
  std::size_t LongestFirst = 0;   // the first frame of the longest run
  std::size_t LongestFrames = 0;  // and its length
};

// A run ends where the signal stays below a sixteenth of loudness for 2 ms (a sine of audible pitch passes
// zero within a sample or two); runs shorter than 10 ms are left out, being too short to time.
inline TToneRuns MeasureToneRuns(const std::vector<std::int16_t>& samples, int sampleRate, int channels,
                                 int loudness = 2000) {
  const auto step = static_cast<std::size_t>(channels);
  const std::size_t frames = samples.size() / step;
  const auto quietFrames = static_cast<std::size_t>(sampleRate / 500);
  const auto shortestRun = static_cast<std::size_t>(sampleRate / 100);
  TToneRuns runs;
  double halfPeriods = 0, timedFrames = 0;
  std::size_t frame = 0;
  while (frame < frames) {
    // The next run starts at a loud sample and ends before the first long enough stretch of quiet.
    while (frame < frames && std::abs(samples[frame * step]) < loudness) ++frame;
    if (frame >= frames) break;
    const std::size_t first = frame;
    std::size_t last = frame, quiet = 0;
    for (; frame < frames && quiet < quietFrames; ++frame) {
      if (std::abs(samples[frame * step]) < loudness / 16) ++quiet;
      else quiet = 0, last = frame;
    }
    if (last - first < shortestRun) continue;
    if (runs.SoundingSeconds > 0) ++runs.Gaps;
    if (last - first + 1 > runs.LongestFrames) runs.LongestFirst = first, runs.LongestFrames = last - first + 1;
    runs.SoundingSeconds += static_cast<double>(last - first + 1) / sampleRate;
    // Whole half-periods between the run's first and last zero crossing.
    std::size_t firstCrossing = 0, lastCrossing = 0, crossings = 0;
    for (std::size_t k = first + 1; k <= last; ++k) {
      runs.Peak = std::max(runs.Peak, std::abs(static_cast<int>(samples[k * step])));
      if ((samples[(k - 1) * step] < 0) == (samples[k * step] < 0)) continue;
      if (crossings++ == 0) firstCrossing = k;
      lastCrossing = k;
    }
    if (crossings >= 2) {
      halfPeriods += static_cast<double>(crossings - 1);
      timedFrames += static_cast<double>(lastCrossing - firstCrossing);
    }
  }
  if (timedFrames > 0) runs.Frequency = halfPeriods / 2 / (timedFrames / sampleRate);
  return runs;
}

// Frequency of the loud part of a signal (its first channel), from its zero crossings inside its gap-free
// runs; 0 when none is loud.
inline double ToneFrequency(const std::vector<std::int16_t>& samples, int sampleRate, int channels,
                            int loudness = 2000) {
  return MeasureToneRuns(samples, sampleRate, channels, loudness).Frequency;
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

// The first channel of the longest gap-free run that MeasureToneRuns found.
inline std::vector<std::int16_t> LongestRun(const std::vector<std::int16_t>& samples, int channels,
                                            const TToneRuns& runs) {
  std::vector<std::int16_t> mono(runs.LongestFrames);
  for (std::size_t k = 0; k < runs.LongestFrames; ++k)
    mono[k] = samples[(runs.LongestFirst + k) * static_cast<std::size_t>(channels)];
  return mono;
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
