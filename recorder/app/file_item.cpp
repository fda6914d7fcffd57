#include "recorder/app/file_item.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/audio/audio_information_server.h"
#include "platform/os/file_names.h"
#include "recorder/app/recorder_funcs.h"
#include "workbench/util/util_funcs.h"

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

std::unique_ptr<TFileItem> MakeFileItem(const std::string& fileName, TAudioInformation2& information) {
  std::error_code error;
  if (fileName.empty() || !std::filesystem::is_regular_file(fileName, error)) return nullptr;
  auto item = std::make_unique<TFileItem>();
  item->FileName = fileName;
  item->FileDate = FileDateOf(fileName);
  item->Duration = GetFileDuration(information, fileName);
  item->Size = FileSizeOf(fileName);
  return item;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal() ||
         std::filesystem::equivalent(a, b, error);
}

std::string GetFileDuration(TAudioInformation2& information, const std::string& fileName) {
  information.Analyse(PathToWide(fileName));
  return MillisecondsToText(static_cast<std::int32_t>(information.Duration()));
}

}  // namespace pvx::recorder
