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

// What tells one listed file from another, worked out once when its row is made: the path with "." and
// ".." resolved, and the device and inode the path led to then.
struct TFileIdentity {
  std::string NormalName;
  bool OnDisk = false;  // whether Device and Inode were read
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
};

struct TFileItem {
  std::string FileName;
  TDateTime FileDate = 0;
  std::string Duration;
  std::int64_t Size = 0;
  TFileIdentity Identity;
};

// "dd-mm-yyyy,hh:mm:ss".
std::string FileDateText(TDateTime date);
// Mebibytes with at most two decimals and " MB": 3690000 bytes give "3.52 MB", 1048576 give "1 MB".
std::string FileSizeText(std::int64_t size);

// The row of the file at fileName: its last-write date, size and duration (analysed by information); none
// when no file is there.
std::unique_ptr<TFileItem> MakeFileItem(const std::string& fileName, TAudioInformation2& information);
// Whether the two rows are of one file: the same path once "." and ".." are resolved, or two names of one
// file on disk. Only rows whose identities share an inode look at the disk again, to tell one file from a
// file that took over the inode of one deleted since.
bool SameFile(const TFileItem& a, const TFileItem& b);
// The playing time of the file as the list shows it; "0:00:00" when it cannot be decoded.
std::string GetFileDuration(TAudioInformation2& information, const std::string& fileName);

}  // namespace pvx::recorder
