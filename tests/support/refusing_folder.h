// A folder that refuses what is written into it, as a full stick or a read-only one does, for the failures
// of file commands. Where the test may mount file systems (as root), the folder is a small tmpfs in a mount
// namespace of the calling thread's own: nothing of it shows outside the test, and a test that dies leaves no
// mount behind. Elsewhere a limit on the size of the files the process writes stands for the full stick, and
// a folder without write permission for the read-only one.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/file_size_limit.h"

namespace pvx::test {

class TRefusingFolder {
public:
  enum class TKind { Full, ReadOnly };

  // Makes the folder (which must not exist) of the capacity, writable until Refuse.
  TRefusingFolder(std::string folder, TKind kind, std::uint64_t capacity)
      : fFolder(std::move(folder)), fKind(kind), fCapacity(capacity) {
    std::filesystem::create_directories(fFolder);
    fMounted = PrivateMounts() &&
               ::mount("tmpfs", fFolder.c_str(), "tmpfs", 0, ("size=" + std::to_string(capacity)).c_str()) == 0;
  }
  ~TRefusingFolder() {
    fLimit.reset();
    if (fMounted) ::umount2(fFolder.c_str(), MNT_DETACH);
    else ::chmod(fFolder.c_str(), 0755);
  }
  TRefusingFolder(const TRefusingFolder&) = delete;
  TRefusingFolder& operator=(const TRefusingFolder&) = delete;

  const std::string& Path() const { return fFolder; }

  // From now on the folder refuses writes: a full one takes no more than its capacity, a read-only one
  // nothing, not even a removal. The error code writes then fail with; 0 when the folder cannot be made to
  // refuse them here (a read-only folder for a process that may write anywhere but not mount).
  int Refuse() {
    if (fKind == TKind::Full) {
      if (fMounted) return ENOSPC;
      fLimit = std::make_unique<TFileSizeLimit>(fCapacity);
      return fLimit->Held() ? EFBIG : 0;
    }
    if (fMounted)
      return ::mount(nullptr, fFolder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0 ? EROFS : 0;
    if (::geteuid() == 0 || ::chmod(fFolder.c_str(), 0555) != 0) return 0;
    return EACCES;
  }

private:
  // The calling thread's mounts become its own, once.
  static bool PrivateMounts() {
    static thread_local const bool kOwn =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return kOwn;
  }

  std::string fFolder;
  TKind fKind;
  std::uint64_t fCapacity;
  bool fMounted = false;
  std::unique_ptr<TFileSizeLimit> fLimit;
};

}  // namespace pvx::test
