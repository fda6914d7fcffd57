// A claim that one copy of a program holds while it runs, so that a second copy can tell it is not alone:
// an exclusive lock on a file, which the system lets go when the process ends, however it ends.
#pragma once

#include <string>

namespace pvx {

class TInstanceLock {
public:
  TInstanceLock() = default;
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  // Takes the claim on the lock file at path (made when missing). False only when another holder has it; a
  // file that cannot be made or locked (a read-only folder) claims nothing and turns no one away.
  bool Acquire(const std::string& path);
  // Lets the claim go, so that a copy started from now on runs.
  void Release();

private:
  int fFile = -1;
};

}  // namespace pvx
