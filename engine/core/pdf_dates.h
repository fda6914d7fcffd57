// The current date and time as PDF dates and date-times, and elapsed time since a recorded moment.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/pdf_numbers.h"

namespace pvx {

// A calendar moment as the system clock reports it.
struct TSystemTime {
  std::int32_t year = 0;
  std::int32_t month = 0;  // 1-12
  std::int32_t day = 0;    // 1-31
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  std::int32_t millisecond = 0;
};

// The current local time as "D:yyyymmddhhmmss" followed by "Z" in UTC, else the offset east of UTC as
// "+hh'mm'" or "-hh'mm'".
std::string PDFDateNow();
// The current local date-time.
TDateTime NowDateTime();
// Whole milliseconds (rounded down) from time to now; time is local unless isUTC says it is UTC.
// Fields outside their ranges carry over as in mktime; a year outside 1-9999 gives 0.
std::int64_t MillisecondsSince(const TSystemTime& time, bool isUTC);

}  // namespace pvx
