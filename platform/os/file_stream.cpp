#include "platform/os/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace pvx {

namespace {

// Bytes handed to one read or write call.
constexpr std::int64_t kMaxTransfer = std::numeric_limits<int>::max();

}  // namespace

TFileStream::~TFileStream() { Close(); }

void TFileStream::Close() {
  if (fHandle >= 0) ::close(fHandle);
  fHandle = -1;
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fHandle, static_cast<char*>(buffer) + done,
                             static_cast<std::size_t>(std::min(count - done, kMaxTransfer)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::ReadAt(std::int64_t offset, void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fHandle, static_cast<char*>(buffer) + done,
                              static_cast<std::size_t>(std::min(count - done, kMaxTransfer)),
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fHandle, static_cast<const char*>(buffer) + done,
                              static_cast<std::size_t>(std::min(count - done, kMaxTransfer)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence =
      origin == TSeekOrigin::Beginning ? SEEK_SET : (origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END);
  const off_t position = ::lseek(fHandle, static_cast<off_t>(offset), whence);
  return position < 0 ? -1 : static_cast<std::int64_t>(position);
}

void TFileStream::SetSize(std::int64_t size) {
  if (size < 0 || ::lseek(fHandle, static_cast<off_t>(size), SEEK_SET) < 0 ||
      ::ftruncate(fHandle, static_cast<off_t>(size)) != 0)
    throw std::system_error(size < 0 ? EINVAL : errno, std::generic_category(), "SetSize");
}

namespace {

// A new temporary file beside the target, with the usual permissions (mkstemp makes it private).
int MakeTemporary(const std::string& target, std::string& temporary) {
  std::string pattern = target + ".XXXXXX";
  const int handle = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (handle < 0) return -1;
  temporary = pattern;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(handle, 0666 & ~mask);
  return handle;
}

}  // namespace

TAtomicFileWriter::TAtomicFileWriter(std::string targetPath)
    : fTarget(std::move(targetPath)), fStream(MakeTemporary(fTarget, fTemporary)) {}

TAtomicFileWriter::~TAtomicFileWriter() {
  if (!fCommitted && !fTemporary.empty()) ::unlink(fTemporary.c_str());
}

bool TAtomicFileWriter::Commit() {
  if (!IsOpen() || fCommitted) return false;
  if (::rename(fTemporary.c_str(), fTarget.c_str()) != 0) return false;
  fCommitted = true;
  return true;
}

bool IsSameFile(const std::string& first, const std::string& second) {
  struct stat a, b;
  if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace pvx
