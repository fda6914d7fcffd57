// A limit on the size of the files the test process writes, standing in for a disk that fills up: writes
// past it fail with EFBIG instead of raising SIGXFSZ, until the limit goes out of scope.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace pvx::test {

class TFileSizeLimit {
public:
  explicit TFileSizeLimit(std::uint64_t bytes) {
    fHandler = std::signal(SIGXFSZ, SIG_IGN);
    fHeld = getrlimit(RLIMIT_FSIZE, &fSaved) == 0;
    rlimit small = fSaved;
    small.rlim_cur = bytes;
    fHeld = fHeld && setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~TFileSizeLimit() {
    if (fHeld) setrlimit(RLIMIT_FSIZE, &fSaved);
    std::signal(SIGXFSZ, fHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

  // False when the limit could not be set.
  bool Held() const { return fHeld; }

private:
  rlimit fSaved{};
  bool fHeld = false;
  void (*fHandler)(int) = SIG_DFL;
};

}  // namespace pvx::test
