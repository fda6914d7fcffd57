// Reading back the schedule's date and time texts. The settings file keeps them in one fixed form, whatever
// the user's locale: the date as "yyyy-mm-dd" (ShortDateText) and the time of day as 24-hour "hh:nn:ss"
// (LongTimeText), each field with its leading zeros.
#pragma once

#include <optional>
#include <string>

namespace pvx::recorder {

struct TScheduleDate {
  int Year = 0;
  int Month = 0;  // 1..12
  int Day = 0;    // 1..31, a day the month has

  bool operator==(const TScheduleDate&) const = default;
};

// The date of a "yyyy-mm-dd" text; nothing for any other text or a day the calendar lacks.
std::optional<TScheduleDate> ParseShortDate(const std::string& text);

// Seconds since midnight (0..86399) of an "hh:nn:ss" text; nothing for any other text.
std::optional<int> ParseLongTime(const std::string& text);

}  // namespace pvx::recorder
