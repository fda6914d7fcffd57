// One row of the recordings list and the texts its columns show.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/local_time.h"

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

}  // namespace pvx::recorder
