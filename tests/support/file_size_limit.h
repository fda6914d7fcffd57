// A full disk for the length of a scope: writes past a file size limit fail (with "File too large") instead
// of raising SIGXFSZ, as writes on a full file system fail. The limit holds for the whole process.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace pvx::test {

class TFileSizeLimit {
public:
  explicit TFileSizeLimit(std::uint64_t bytes) {
    getrlimit(RLIMIT_FSIZE, &fSaved);
    fSavedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = fSaved;
    limit.rlim_cur = bytes;
    Applied = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &fSaved);
    std::signal(SIGXFSZ, fSavedHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

  bool Applied = false;

private:
  rlimit fSaved{};
  void (*fSavedHandler)(int) = nullptr;
};

}  // namespace pvx::test
