/*
 * Builds the rows of the recordings list from files on disk and formats their date and size as
 * text. MakeFileItem reads the file's metadata once and then has the audio analysed, so a row is a
 * snapshot that does not follow later changes. SameFile compares the identities stored in two such
 * rows.
 */
#include "recorder/app/file_item.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/audio/audio_information_server.h"
#include "platform/os/file_names.h"
#include "platform/os/file_stream.h"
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
  struct stat info;
  // A folder or other non-regular file gives no row either; stat follows symbolic links, so a link
  // to a regular file does.
  if (fileName.empty() || ::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  auto item = std::make_unique<TFileItem>();
  item->FileName = fileName;
  item->FileDate = LocalDateTimeOf(static_cast<std::int64_t>(info.st_mtim.tv_sec));
  item->Duration = GetFileDuration(information, fileName);
  item->Size = static_cast<std::int64_t>(info.st_size);
  item->Identity = {std::filesystem::path(fileName).lexically_normal().string(), true, info.st_dev, info.st_ino};
  return item;
}

bool SameFile(const TFileItem& a, const TFileItem& b) {
  if (a.Identity.NormalName == b.Identity.NormalName) return true;
  return a.Identity.OnDisk && b.Identity.OnDisk && a.Identity.Device == b.Identity.Device &&
         a.Identity.Inode == b.Identity.Inode && IsSameFile(a.FileName, b.FileName);
}

std::string GetFileDuration(TAudioInformation2& information, const std::string& fileName) {
  // Analyse must come first: Duration reads from the same object.
  information.Analyse(PathToWide(fileName));
  return MillisecondsToText(static_cast<std::int32_t>(information.Duration()));
}

}  // namespace pvx::recorder
