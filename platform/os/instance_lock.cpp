#include "platform/os/instance_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pvx {

TInstanceLock::~TInstanceLock() { Release(); }

bool TInstanceLock::Acquire(const std::string& path) {
  Release();
  // Not inherited by the programs this one starts, which would hold the claim after it ended.
  const int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (file < 0) return true;
  if (flock(file, LOCK_EX | LOCK_NB) == 0) {
    fFile = file;
    return true;
  }
  const bool held = errno == EWOULDBLOCK;
  close(file);
  return !held;
}

void TInstanceLock::Release() {
  if (fFile < 0) return;
  close(fFile);
  fFile = -1;
}

}  // namespace pvx
