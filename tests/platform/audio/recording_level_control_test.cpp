#include "platform/audio/recording_level_control.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/audio_block.h"
#include "tests/platform/audio/audio_test_signals.h"

namespace pvx {
namespace {

constexpr int kRate = 8000;
constexpr std::size_t kWindow = kRate / 100;
constexpr double kWindowMs = 10;

double DecibelsToPeak(double db) { return 32767 * std::pow(10.0, db / 20); }

// Runs a mono signal through the gain control window by window.
std::vector<std::int16_t> Amplify(TAutomaticGainControl& control, std::vector<std::int16_t> samples) {
  for (std::size_t at = 0; at + kWindow <= samples.size(); at += kWindow)
    control.Process(std::span<std::int16_t>(samples.data() + at, kWindow), kWindowMs);
  return samples;
}

std::vector<std::int16_t> Tail(const std::vector<std::int16_t>& samples, double seconds) {
  const auto n = static_cast<std::size_t>(seconds * kRate);
  return {samples.end() - static_cast<std::ptrdiff_t>(std::min(n, samples.size())), samples.end()};
}

// Loud sound is brought down to the high level at once, quiet sound up to the low level over time,
// sound between the two is left alone, silence stays silent, and a switched-off control changes nothing.
TEST(AutomaticGainControl, KeepsTheLevelBetweenLowAndHigh) {
  struct TCase {
    const char* Name;
    bool Enabled;
    double InputDb;
    double ExpectedDb;  // peak of the last half second
  };
  const TCase cases[] = {
      {"loud", true, -1, -10},
      {"quiet", true, -55, -40},
      {"between", true, -20, -20},
      {"off", false, -55, -55},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TAutomaticGainControl control;
    control.Enabled = c.Enabled;
    const auto input = test::SineSamples(kRate, 1, 3.0, 440, std::pow(10.0, c.InputDb / 20));
    const auto output = Tail(Amplify(control, input), 0.5);
    EXPECT_NEAR(PeakLevels(output, 1).Left, DecibelsToPeak(c.ExpectedDb), DecibelsToPeak(c.ExpectedDb) * 0.06);
  }
  TAutomaticGainControl control;
  control.Enabled = true;
  const auto silence = Amplify(control, std::vector<std::int16_t>(kRate, 0));
  EXPECT_EQ(PeakLevels(silence, 1).Left, 0);
  EXPECT_EQ(control.GainDb(), 0);
  // Very quiet sound is lifted no further than the bound.
  control.LowLevelDb = -30;
  Amplify(control, test::SineSamples(kRate, 1, 6.0, 440, std::pow(10.0, -65 / 20.0)));
  EXPECT_DOUBLE_EQ(control.GainDb(), TAutomaticGainControl::kMaxGainDb);
}

// Voice activation keeps sound, drops silence, ignores clicks shorter than the attack time, and holds
// on through pauses shorter than the release time.
TEST(VoiceActivation, KeepsOnlyTheStretchesWithSound) {
  const auto tone = [](double seconds) { return test::SineSamples(kRate, 1, seconds, 440, 0.5); };
  const auto silence = [](double seconds) { return std::vector<std::int16_t>(static_cast<std::size_t>(seconds * kRate), 0); };
  std::vector<std::int16_t> input;
  for (const auto& part : {silence(0.5), tone(0.05), silence(0.5), tone(1.0), silence(0.2), tone(0.5), silence(1.0)})
    input.insert(input.end(), part.begin(), part.end());

  TVoiceActivation activation;
  activation.Enabled = true;  // attack 100 ms, release 300 ms, both at -45 dB
  std::vector<std::int16_t> kept;
  for (std::size_t at = 0; at + kWindow <= input.size(); at += kWindow)
    activation.Process(std::span<const std::int16_t>(input.data() + at, kWindow), kWindowMs, kept);
  // The 50 ms click is dropped; the second and third tones are kept with the pause between them and
  // 300 ms of the final silence.
  EXPECT_EQ(kept.size(), static_cast<std::size_t>((1.0 + 0.2 + 0.5 + 0.3) * kRate));
  EXPECT_FALSE(activation.Active());
  EXPECT_GT(PeakLevels(std::span<const std::int16_t>(kept.data(), kWindow), 1).Left, 10000) << "the onset is kept";

  TVoiceActivation off;
  std::vector<std::int16_t> all;
  for (std::size_t at = 0; at + kWindow <= input.size(); at += kWindow)
    off.Process(std::span<const std::int16_t>(input.data() + at, kWindow), kWindowMs, all);
  EXPECT_EQ(all, input);
}

TEST(PeakDecibels, MeasuresAgainstFullScale) {
  const std::vector<std::int16_t> full{0, 32767, -32768};
  const std::vector<std::int16_t> tenth{3277, -100};
  EXPECT_NEAR(PeakDecibels(full), 0, 1e-9);
  EXPECT_NEAR(PeakDecibels(tenth), -20, 0.01);
  EXPECT_LT(PeakDecibels(std::vector<std::int16_t>(10, 0)), -100);
  EXPECT_LT(PeakDecibels({}), -100);
}

}  // namespace
}  // namespace pvx
