/*
 * Measures the peak of each window and uses it either to steer a gain or to choose which windows
 * are kept. Both Process methods carry state from one window to the next, so windows must come in
 * order, each with its true length in milliseconds.
 */
#include "platform/audio/recording_level_control.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pvx {

// The widening to int lets -32768 become 32768, which the cap then counts as full scale. One step,
// the quietest sound, gives about -90 dB, so -120 stands apart for pure or empty silence.
double PeakDecibels(std::span<const std::int16_t> window) {
  int peak = 0;
  for (std::int16_t s : window) peak = std::max(peak, std::abs(static_cast<int>(s)));
  if (peak == 0) return -120;
  return 20 * std::log10(std::min(peak, 32767) / 32767.0);
}

void TAutomaticGainControl::Process(std::span<std::int16_t> window, double windowMs) {
  if (!Enabled) {
    fGainDb = 0;
    return;
  }
  const double input = PeakDecibels(window);
  const double before = fGainDb;
  const double level = input + fGainDb;
  if (level > HighLevelDb) {
    // Windows of 10 ms with an attack of 4 ms shed the whole excess at once; with 40 ms each sheds
    // a quarter of what is left.
    const double share = AttackTimeMs <= 0 ? 1.0 : std::min(1.0, windowMs / AttackTimeMs);
    fGainDb -= (level - HighLevelDb) * share;
  } else if (level < LowLevelDb && input > kSilenceDb) {
    fGainDb = std::min({fGainDb + kRiseDbPerSecond * windowMs / 1000, LowLevelDb - input, kMaxGainDb});
  }
  // A ramp from the old gain to the new one across the window avoids clicks.
  const double from = std::pow(10.0, before / 20);
  const double to = std::pow(10.0, fGainDb / 20);
  const std::size_t n = window.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double factor = from + (to - from) * static_cast<double>(i + 1) / static_cast<double>(n);
    window[i] = static_cast<std::int16_t>(std::clamp(std::lround(window[i] * factor), -32768L, 32767L));
  }
}

void TVoiceActivation::Reset() {
  fActive = false;
  fAboveMs = fBelowMs = 0;
  fHeld.clear();
}

void TVoiceActivation::Process(std::span<const std::int16_t> window, double windowMs,
                               std::vector<std::int16_t>& out) {
  if (!Enabled) {
    out.insert(out.end(), window.begin(), window.end());
    return;
  }
  const double level = PeakDecibels(window);
  if (fActive) {
    out.insert(out.end(), window.begin(), window.end());
    fBelowMs = level < ReleaseLevelDb ? fBelowMs + windowMs : 0;
    if (fBelowMs >= ReleaseTimeMs) Reset();
    return;
  }
  if (level < AttackLevelDb) {
    fAboveMs = 0;
    fHeld.clear();
    return;
  }
  fHeld.insert(fHeld.end(), window.begin(), window.end());
  fAboveMs += windowMs;
  // With the defaults and 10 ms windows, the tenth loud window in a row releases all ten.
  if (fAboveMs >= AttackTimeMs) {
    out.insert(out.end(), fHeld.begin(), fHeld.end());
    fHeld.clear();
    fActive = true;
    fBelowMs = 0;
  }
}

}  // namespace pvx
