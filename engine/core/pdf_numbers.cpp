#include "engine/core/pdf_numbers.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "engine/core/text_routines.h"

namespace pvx {

namespace {

constexpr std::size_t kMaxKeptFractionDigits = 9;

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

template <class U>
bool ParseUnsigned(std::string_view text, int base, U& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

// Decimal with an optional sign, or "$" and hexadecimal digits that give the bit pattern of the value.
template <class T>
bool ParseInteger(std::string_view text, T& value) {
  using U = std::make_unsigned_t<T>;
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  U magnitude = 0;
  if (!text.empty() && text.front() == '$') {
    if (!ParseUnsigned(text.substr(1), 16, magnitude)) return false;
  } else {
    if (!ParseUnsigned(text, 10, magnitude)) return false;
    const U limit = static_cast<U>(std::numeric_limits<T>::max()) + (negative ? 1u : 0u);
    if (magnitude > limit) return false;
  }
  value = static_cast<T>(negative ? static_cast<U>(U(0) - magnitude) : magnitude);
  return true;
}

// How many fraction digits the exact decimal expansion of a finite non-negative double has.
int ExactFractionDigits(double magnitude) {
  if (magnitude == 0) return 0;
  int exponent = 0;
  const double mantissa = std::frexp(magnitude, &exponent);
  const auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
  const int lowestBit = exponent - 53 + std::countr_zero(bits);
  return lowestBit < 0 ? -lowestBit : 0;
}

// Adds one unit in the last place of a digit string; false when the carry runs out of the front.
bool IncrementDigits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return true;
    }
    *it = '0';
  }
  return false;
}

std::string FormatFixed(double value, int minIntegerDigits, int minDecimals, int maxDecimals) {
  if (!std::isfinite(value)) value = 0;
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  // The exact expansion, so that rounding sees the true digits rather than already rounded ones.
  // The longest one (the smallest subnormal) has 1074 fraction digits.
  std::array<char, 1200> buffer;
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                     std::chars_format::fixed, ExactFractionDigits(magnitude));
  const std::string_view exact(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));
  const std::size_t point = exact.find('.');
  std::string integerPart(exact.substr(0, point));
  std::string fraction(point == std::string_view::npos ? std::string_view() : exact.substr(point + 1));

  if (fraction.size() > static_cast<std::size_t>(maxDecimals)) {
    const bool roundUp = fraction[static_cast<std::size_t>(maxDecimals)] >= '5';
    fraction.resize(static_cast<std::size_t>(maxDecimals));
    if (roundUp && !IncrementDigits(fraction) && !IncrementDigits(integerPart)) integerPart.insert(0, 1, '1');
  }
  while (fraction.size() > static_cast<std::size_t>(minDecimals) && fraction.back() == '0') fraction.pop_back();
  if (fraction.size() < static_cast<std::size_t>(minDecimals))
    fraction.append(static_cast<std::size_t>(minDecimals) - fraction.size(), '0');
  if (integerPart.size() < static_cast<std::size_t>(minIntegerDigits))
    integerPart.insert(0, static_cast<std::size_t>(minIntegerDigits) - integerPart.size(), '0');

  const bool isZero = integerPart.find_first_not_of('0') == std::string::npos &&
                      fraction.find_first_not_of('0') == std::string::npos;
  std::string result;
  if (negative && !isZero) result += '-';
  result += integerPart;
  if (!fraction.empty()) {
    result += '.';
    result += fraction;
  }
  return result;
}

// Gregorian date of a day count since 1970-01-01.
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<int>(days - era * 146097);
  const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

bool IsNumberText(std::string_view text) {
  const std::string trimmed = TrimText(text);
  const std::size_t minus = trimmed.find('-');
  if (minus != std::string::npos && minus > 0) return false;
  bool seenPoint = false;
  for (char c : trimmed) {
    if (c == '.') {
      if (seenPoint) return false;
      seenPoint = true;
    } else if (c != '-' && (c < '0' || c > '9')) {
      return false;
    }
  }
  return true;
}

double PDFTextToFloat(std::string_view text) {
  if (!IsNumberText(text)) return 0;
  const std::string trimmed = TrimText(text);
  const std::string_view number(trimmed);
  const bool negative = number.find('-') != std::string_view::npos;
  const std::size_t point = number.find('.');

  // The integer part counts as 0 unless it is plain digits after an optional "-"; so does the kept fraction.
  std::string_view integerPart = number.substr(0, point);
  if (!integerPart.empty() && integerPart.front() == '-') integerPart.remove_prefix(1);
  std::string kept(IsDigits(integerPart) ? integerPart : "0");
  if (point != std::string_view::npos) {
    const std::string_view fraction = number.substr(point + 1, kMaxKeptFractionDigits);
    if (IsDigits(fraction)) {
      kept += '.';
      kept += fraction;
    }
  }
  double value = 0;
  const auto [end, error] = std::from_chars(kept.data(), kept.data() + kept.size(), value);
  if (error != std::errc() || end != kept.data() + kept.size() || value == 0) return 0;
  return negative ? -value : value;
}

std::string FloatToPDFText(std::int32_t decimals, double value) {
  return FormatFixed(value, 1, 0, decimals < 0 ? 0 : decimals);
}

std::string IntToPaddedText(std::int32_t value, std::int32_t width) {
  const std::size_t size = width > 0 ? static_cast<std::size_t>(width) : 0;
  if (value < 0) return std::string(size, '0');
  std::string digits = IntToText(value);
  if (digits.size() < size) digits.insert(0, size - digits.size(), '0');
  return digits;
}

std::int32_t TextToInt(std::string_view text) {
  std::int32_t value = 0;
  if (!ParseInteger(text, value))
    throw std::invalid_argument("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

std::int32_t TextToIntDef(std::string_view text, std::int32_t defaultValue) {
  std::int32_t value = 0;
  return ParseInteger(text, value) ? value : defaultValue;
}

std::int64_t TextToInt64Def(std::string_view text, std::int64_t defaultValue) {
  std::int64_t value = 0;
  return ParseInteger(text, value) ? value : defaultValue;
}

std::string IntToText(std::int32_t value) {
  std::array<char, 16> buffer;
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), written.ptr);
}

std::string IntToHexText(std::int32_t value, std::int32_t digits) {
  std::array<char, 16> buffer;
  const auto written =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<std::uint32_t>(value), 16);
  std::string text =
      UpperCaseText(std::string_view(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data())));
  if (digits > 0 && text.size() < static_cast<std::size_t>(digits))
    text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return text;
}

std::string FloatToText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  // %g with 15 digits chooses fixed or exponent form at the same bounds; only the exponent is written
  // differently: "E", a sign only when negative, no leading zeros.
  std::array<char, 64> buffer;
  const auto written =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 15);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));
  const std::size_t e = text.find('e');
  if (e == std::string_view::npos) return std::string(text);
  std::string result(text.substr(0, e));
  result += 'E';
  if (text[e + 1] == '-') result += '-';
  std::string_view exponent = text.substr(e + 2);
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  result += exponent;
  return result;
}

std::string FormatFloatText(std::string_view pattern, double value) {
  int minIntegerDigits = 0, minDecimals = 0, maxDecimals = 0;
  const std::size_t point = pattern.find('.');
  for (char c : pattern.substr(0, point))
    if (c == '0') ++minIntegerDigits;
  if (point != std::string_view::npos) {
    for (char c : pattern.substr(point + 1)) {
      if (c == '0') ++minDecimals;
      if (c == '0' || c == '#') ++maxDecimals;
    }
  }
  return FormatFixed(value, minIntegerDigits, minDecimals, maxDecimals);
}

std::string FormatDateTimeText(std::string_view pattern, TDateTime dateTime) {
  constexpr std::int64_t kMillisecondsPerDay = 86400000;
  constexpr std::int64_t kDaysFrom1899To1970 = 25569;
  if (!(std::fabs(dateTime) < 1e7)) return {};
  // The whole days give the date; the time of day is the fraction's absolute value, also before 1899-12-30.
  const double wholeDays = std::trunc(dateTime);
  auto dayNumber = static_cast<std::int64_t>(wholeDays);
  std::int64_t millisecond = std::llround(std::fabs(dateTime - wholeDays) * kMillisecondsPerDay);
  if (millisecond >= kMillisecondsPerDay) {
    millisecond -= kMillisecondsPerDay;
    ++dayNumber;
  }
  std::int64_t year = 0;
  int month = 0, day = 0;
  CivilFromDays(dayNumber - kDaysFrom1899To1970, year, month, day);
  if (year < 1 || year > 9999) return {};
  const auto second = static_cast<std::int32_t>(millisecond / 1000);

  struct TField {
    std::string_view token;
    std::int32_t value;
  };
  const std::array<TField, 6> fields = {{{"yyyy", static_cast<std::int32_t>(year)},
                                         {"mm", month},
                                         {"dd", day},
                                         {"hh", second / 3600},
                                         {"nn", second / 60 % 60},
                                         {"ss", second % 60}}};
  const TField& hour = fields[3];
  const TField& minute = fields[4];
  std::string result;
  bool afterHour = false;  // "mm" right after "hh" (literals between them aside) is the minute, as in "hh:mm"
  std::size_t i = 0;
  while (i < pattern.size()) {
    const TField* match = nullptr;
    for (const TField& field : fields)
      if (pattern.substr(i, field.token.size()) == field.token) match = &field;
    if (match) {
      const TField& shown = (afterHour && match->token == "mm") ? minute : *match;
      result += IntToPaddedText(shown.value, static_cast<std::int32_t>(match->token.size()));
      afterHour = match == &hour;
      i += match->token.size();
    } else {
      const char c = pattern[i++];
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) afterHour = false;
      result += c;
    }
  }
  return result;
}

}  // namespace pvx
