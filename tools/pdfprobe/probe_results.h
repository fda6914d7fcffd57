// How the file-writing probe commands report an engine result.
#pragma once

#include <cstdio>

namespace pvx::probe {

// Prints "done" for result 0, else "error RESULT" (the engine interface's last-error code); returns the
// exit code.
inline int ReportResult(int result) {
  if (result == 0) {
    std::printf("done\n");
    return 0;
  }
  std::printf("error %d\n", result);
  return 1;
}

}  // namespace pvx::probe
