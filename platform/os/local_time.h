// Moments as local calendar time: calendar fields and the date-time number of the original run-time.
#pragma once

#include <cstdint>
#include <ctime>

namespace pvx {

// Days since 1899-12-30 with the time of day as the fraction.
using TDateTime = double;

// The local calendar fields of a moment given in seconds since 1970 UTC, by the TZ rules in force.
std::tm LocalTimeOf(std::int64_t unixSeconds);

// The local date-time of a moment given in seconds since 1970 UTC.
TDateTime LocalDateTimeOf(std::int64_t unixSeconds);

}  // namespace pvx
