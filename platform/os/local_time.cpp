/*
 * Splits a Unix moment into local calendar fields, whose zone offset also gives the local day
 * number.
 */
#include "platform/os/local_time.h"

namespace pvx {

std::tm LocalTimeOf(std::int64_t unixSeconds) {
  const auto moment = static_cast<std::time_t>(unixSeconds);
  std::tm fields{};
  localtime_r(&moment, &fields);
  return fields;
}

TDateTime LocalDateTimeOf(std::int64_t unixSeconds) {
  constexpr double kDaysFrom1899To1970 = 25569;
  constexpr double kSecondsPerDay = 86400;
  const std::tm fields = LocalTimeOf(unixSeconds);
  // Adding the offset first makes the fraction local: 43200 one hour east gives 25569 + 46800 /
  // 86400, about 25569.54.
  return kDaysFrom1899To1970 + static_cast<double>(unixSeconds + fields.tm_gmtoff) / kSecondsPerDay;
}

}  // namespace pvx
