#include "engine/core/pdf_dates.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace pvx {

namespace {

// Days since 1970-01-01 of a Gregorian date.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<int>(year - era * 400);
  const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

struct TLocalNow {
  std::tm fields{};
  std::int32_t millisecond = 0;
};

// One reading of the clock, so that date, time and zone all describe the same moment.
TLocalNow ReadLocalNow() {
  const auto now = std::chrono::system_clock::now();
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(sinceEpoch / 1000 - (sinceEpoch % 1000 < 0 ? 1 : 0));
  TLocalNow result;
  result.millisecond = static_cast<std::int32_t>(sinceEpoch - static_cast<std::int64_t>(seconds) * 1000);
  localtime_r(&seconds, &result.fields);
  return result;
}

TDateTime DateTimeOf(const std::tm& fields, std::int32_t millisecond) {
  constexpr std::int64_t kDaysFrom1899To1970 = 25569;
  const std::int64_t days =
      DaysFromCivil(fields.tm_year + 1900LL, fields.tm_mon + 1, fields.tm_mday) + kDaysFrom1899To1970;
  const double secondOfDay = fields.tm_hour * 3600.0 + fields.tm_min * 60.0 + fields.tm_sec + millisecond / 1000.0;
  return static_cast<double>(days) + secondOfDay / 86400.0;
}

std::string ZoneText(long offsetSeconds) {
  const long minutes = offsetSeconds / 60;
  if (minutes == 0) return "Z";
  const long magnitude = std::labs(minutes);
  return std::string(minutes < 0 ? "-" : "+") + IntToPaddedText(static_cast<std::int32_t>(magnitude / 60), 2) +
         "'" + IntToPaddedText(static_cast<std::int32_t>(magnitude % 60), 2) + "'";
}

}  // namespace

std::string PDFDateNow() {
  const TLocalNow now = ReadLocalNow();
  // Whole seconds, so that the time is truncated like a clock and never rounds into the next second.
  const TDateTime dateTime = DateTimeOf(now.fields, 0);
  return "D:" + FormatDateTimeText("yyyymmdd", dateTime) + FormatDateTimeText("hhmmss", dateTime) +
         ZoneText(now.fields.tm_gmtoff);
}

TDateTime NowDateTime() {
  const TLocalNow now = ReadLocalNow();
  return DateTimeOf(now.fields, now.millisecond);
}

std::int64_t MillisecondsSince(const TSystemTime& time, bool isUTC) {
  if (time.year < 1 || time.year > 9999) return 0;
  std::tm fields{};
  fields.tm_year = time.year - 1900;
  fields.tm_mon = time.month - 1;
  fields.tm_mday = time.day;
  fields.tm_hour = time.hour;
  fields.tm_min = time.minute;
  fields.tm_sec = time.second;
  fields.tm_isdst = -1;
  const std::time_t seconds = isUTC ? timegm(&fields) : mktime(&fields);
  const std::int64_t then = static_cast<std::int64_t>(seconds) * 1000 + time.millisecond;
  // The clock's milliseconds are truncated, so whole milliseconds of the difference are rounded down.
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return now - then;
}

}  // namespace pvx
