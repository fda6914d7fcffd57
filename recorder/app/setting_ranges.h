// The values a level or time setting may take: the Options dialog offers them, and reading the settings file
// keeps a value outside them from reaching the recording.
#pragma once

#include <cstdint>

namespace pvx::recorder {

struct TValueRange {
  std::int32_t Low;
  std::int32_t High;
};

// dB. The level notes say "(-92 to 0)", but the dialog has always taken up to 100.
inline constexpr TValueRange kLevelRange{-92, 100};
// ms.
inline constexpr TValueRange kAGCAttackTimeRange{0, 10000};
inline constexpr TValueRange kAccuAttackTimeRange{10, 5000};
inline constexpr TValueRange kAccuReleaseTimeRange{10, 10000};

}  // namespace pvx::recorder
