/*
 * Reads texts by fixed positions: length and separators are checked first, then Digits reads each
 * field, and last the numbers are held against the calendar or the clock.
 */
#include "recorder/app/schedule_texts.h"

#include <cctype>
#include <chrono>

namespace pvx::recorder {

namespace {

// The number of the digits at text[at, at + count); nothing unless all of them are digits.
std::optional<int> Digits(const std::string& text, std::size_t at, std::size_t count) {
  // Does not check the text's length; the callers do so before calling.
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<TScheduleDate> ParseShortDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  if (!year || !month || !day) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                                         std::chrono::day(unsigned(*day))};
  // Refuses month 13, day 0 or 2023-02-29, but takes 2024-02-29.
  if (!date.ok()) return std::nullopt;
  return TScheduleDate{*year, *month, *day};
}

std::optional<int> ParseLongTime(const std::string& text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  const auto hours = Digits(text, 0, 2), minutes = Digits(text, 3, 2), seconds = Digits(text, 6, 2);
  if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59) return std::nullopt;
  // "23:59:59" gives 82800 + 3540 + 59 = 86399, the largest result.
  return *hours * 3600 + *minutes * 60 + *seconds;
}

}  // namespace pvx::recorder
