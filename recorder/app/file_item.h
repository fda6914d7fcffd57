// One row of the recordings list and the texts its columns show.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/local_time.h"

namespace pvx {
class TAudioInformation2;
}

namespace pvx::recorder {

struct TFileItem {
  std::string FileName;
  TDateTime FileDate = 0;
  std::string Duration;
  std::int64_t Size = 0;
};

// "dd-mm-yyyy,hh:mm:ss".
std::string FileDateText(TDateTime date);
// Mebibytes with at most two decimals and " MB": 3690000 bytes give "3.52 MB", 1048576 give "1 MB".
std::string FileSizeText(std::int64_t size);

// The row of the file at fileName: its last-write date, size and duration (analysed by information); none
// when no file is there.
std::unique_ptr<TFileItem> MakeFileItem(const std::string& fileName, TAudioInformation2& information);
// Whether the two paths name one file: the same path once "." and ".." are resolved, or two names of one
// file on disk.
bool SameFile(const std::string& a, const std::string& b);
// The playing time of the file as the list shows it; "0:00:00" when it cannot be decoded.
std::string GetFileDuration(TAudioInformation2& information, const std::string& fileName);

}  // namespace pvx::recorder
