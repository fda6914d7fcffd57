// Level logic of the capture server, applied to windows of 16-bit PCM of about 10 ms each:
// automatic gain control keeps the loudness between a low and a high level, and voice activation keeps
// only the stretches with sound in them ("recording without silence").
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pvx {

// Peak level of a window in dB below full scale (0 at full scale); very low for silence.
double PeakDecibels(std::span<const std::int16_t> window);

class TAutomaticGainControl {
public:
  // The gain rises at this rate while the sound stays below the low level, and never above this bound.
  static constexpr double kRiseDbPerSecond = 10;
  static constexpr double kMaxGainDb = 30;
  // Quieter than this counts as silence, which is never amplified.
  static constexpr double kSilenceDb = -70;

  bool Enabled = false;
  int AttackTimeMs = 4;  // time to fall to the high level once the sound is louder
  int HighLevelDb = -10;
  int LowLevelDb = -40;

  // Applies the gain to one window in place; the window lasts windowMs.
  void Process(std::span<std::int16_t> window, double windowMs);
  double GainDb() const { return fGainDb; }

private:
  double fGainDb = 0;
};

class TVoiceActivation {
public:
  bool Enabled = false;
  int AttackTimeMs = 100;   // sound above the attack level this long starts keeping
  int ReleaseTimeMs = 300;  // sound below the release level this long stops keeping
  int AttackLevelDb = -45;
  int ReleaseLevelDb = -45;

  // Takes one window (which lasts windowMs) and appends to out what is to be kept: nothing while quiet;
  // the windows that made the attack, held back until the attack time is reached, then everything until
  // the release.
  void Process(std::span<const std::int16_t> window, double windowMs, std::vector<std::int16_t>& out);
  bool Active() const { return fActive; }
  // Forgets a pending attack and goes quiet, as at the start of a recording.
  void Reset();

private:
  bool fActive = false;
  double fAboveMs = 0;
  double fBelowMs = 0;
  std::vector<std::int16_t> fHeld;
};

}  // namespace pvx
