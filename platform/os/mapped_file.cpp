/*
 * Maps a regular file read-only and returns an owner whose destructor unmaps it. An empty file is
 * held as a null pointer with size 0, which the destructor and DropResidentPages test before
 * calling the kernel.
 */
#include "platform/os/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pvx {

std::unique_ptr<TMappedFile> TMappedFile::Open(const std::string& path) {
  const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) return nullptr;
  struct stat status {};
  // A directory can be opened read-only too, so the type is checked as well.
  if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(handle);
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  // mmap refuses a length of zero, so an empty file is never mapped.
  if (size == 0) {
    ::close(handle);
    return std::unique_ptr<TMappedFile>(new TMappedFile(nullptr, 0));
  }
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, handle, 0);
  // The mapping keeps the file; its descriptor is not needed any more.
  ::close(handle);
  if (data == MAP_FAILED) return nullptr;
  return std::unique_ptr<TMappedFile>(new TMappedFile(static_cast<const char*>(data), size));
}

TMappedFile::~TMappedFile() {
  if (fData) ::munmap(const_cast<char*>(fData), fSize);
}

void TMappedFile::DropResidentPages() {
  // Nothing writes to the private mapping, so dropped pages can be read from the file again.
  if (fData) ::madvise(const_cast<char*>(fData), fSize, MADV_DONTNEED);
}

}  // namespace pvx
