#include "recorder/app/file_item.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "recorder/app/recorder_funcs.h"

namespace pvx::recorder {

namespace {

constexpr double kUnixEpochDays = 25569;  // 1970-01-01 as a date-time

}  // namespace

std::string FileDateText(TDateTime date) {
  // The date-time already holds local calendar fields, so reading it as UTC gives them back unchanged.
  const auto seconds = static_cast<std::time_t>(std::llround((date - kUnixEpochDays) * 86400));
  std::tm fields{};
  gmtime_r(&seconds, &fields);
  char text[64];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d,%02d:%02d:%02d", fields.tm_mday, fields.tm_mon + 1,
                fields.tm_year + 1900, fields.tm_hour, fields.tm_min, fields.tm_sec);
  return text;
}

std::string FileSizeText(std::int64_t size) {
  return FormatDecimals(2, static_cast<double>(size) / 1024 / 1024, 1e-9) + " MB";
}

}  // namespace pvx::recorder
