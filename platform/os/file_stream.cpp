#include "platform/os/file_stream.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/limits.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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
    if (n <= 0) {
      if (fWriteError == 0) fWriteError = n < 0 ? errno : EIO;
      break;
    }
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

// Links a path may pass through before it is taken as hostile or circular, as the system counts them.
constexpr int kMaxLinks = 40;

// The path a target finally names: symbolic links are followed (a relative one from its own folder), so that
// saving over a link updates the file it points to and keeps the link. A dangling link gives the path it
// points to, which the save then creates.
std::string FollowLinks(std::string path) {
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (target[0] != '/' && slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    path = std::move(target);
  }
  return path;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Temporary files are named after their target, this mark and six random letters, a pattern no other program
// is likely to use, so that left-overs can be told from anyone else's files.
constexpr std::string_view kTemporaryMark = ".pvxsave-";
constexpr std::string_view kTemporaryLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kTemporaryRandomLetters = 6;

// A name beside the target that no file has yet.
std::string SiblingName(const std::string& target) {
  unsigned char random[kTemporaryRandomLetters] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    for (unsigned char& byte : random) byte = static_cast<unsigned char>(std::rand());
  }
  std::string name = target + std::string(kTemporaryMark);
  for (unsigned char byte : random) name += kTemporaryLetters[byte % kTemporaryLetters.size()];
  return name;
}

bool IsTemporaryNameOf(std::string_view name, std::string_view targetName) {
  if (name.size() != targetName.size() + kTemporaryMark.size() + kTemporaryRandomLetters) return false;
  if (!name.starts_with(targetName) || name.substr(targetName.size(), kTemporaryMark.size()) != kTemporaryMark)
    return false;
  const std::string_view random = name.substr(targetName.size() + kTemporaryMark.size());
  return random.find_first_not_of(kTemporaryLetters) == std::string_view::npos;
}

// Removes the temporary files that saves of the target killed between naming their output and renaming it
// left behind: only our own regular files of the pattern, and only those no running save holds (every save
// keeps its output locked, and a killed process's locks go with it).
void RemoveLeftovers(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::size_t slash = target.rfind('/');
  const std::string_view targetName = slash == std::string::npos ? std::string_view(target)
                                                                  : std::string_view(target).substr(slash + 1);
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return;
  while (const dirent* entry = ::readdir(directory)) {
    if (!IsTemporaryNameOf(entry->d_name, targetName)) continue;
    const std::string path = folder + "/" + entry->d_name;
    const int handle = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) continue;
    struct stat info;
    if (::fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        ::flock(handle, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(path.c_str());
    }
    ::close(handle);
  }
  ::closedir(directory);
}

}  // namespace

mode_t NewFileMode() {
  mode_t mask = 022;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) {
      mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
      break;
    }
  }
  return 0666 & ~mask;
}

namespace {

// The output gets the mode (and, where allowed, the owner) of the file it replaces; a new file the usual
// permissions under the umask (a temporary file starts private).
void TakePermissions(int handle, const std::string& target) {
  struct stat info;
  if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    if (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) {
      // Only a privileged process may give the file away; the group alone may still be kept.
      if (::fchown(handle, info.st_uid, info.st_gid) != 0) (void)::fchown(handle, static_cast<uid_t>(-1), info.st_gid);
    }
    ::fchmod(handle, info.st_mode & 07777);
    return;
  }
  ::fchmod(handle, NewFileMode());
}

// The output under construction: an unnamed file in the target's folder where the file system has them, so
// that a process killed midway leaves nothing behind; otherwise a named temporary file beside the target.
int MakeTemporary(const std::string& target, std::string& temporary) {
  int handle = ::open(FolderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (handle < 0) {
    std::string pattern = target + std::string(kTemporaryMark) + std::string(kTemporaryRandomLetters, 'X');
    handle = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (handle < 0) return -1;
    temporary = pattern;
  }
  // Held until the process ends, so that another save's clean-up never takes an output still being written.
  ::flock(handle, LOCK_EX | LOCK_NB);
  TakePermissions(handle, target);
  return handle;
}

}  // namespace

TAtomicFileWriter::TAtomicFileWriter(std::string targetPath)
    : fTarget(FollowLinks(std::move(targetPath))), fStream(MakeTemporary(fTarget, fTemporary)) {
  if (!IsOpen()) fError = errno;
}

TAtomicFileWriter::~TAtomicFileWriter() {
  if (!fCommitted && !fTemporary.empty()) ::unlink(fTemporary.c_str());
}

bool TAtomicFileWriter::Commit() {
  if (!IsOpen() || fCommitted) return false;
  // A short write leaves a short file, whatever the writer made of it.
  if (fStream.WriteError() != 0) {
    fError = fStream.WriteError();
    return false;
  }
  if (fTemporary.empty()) {
    // The unnamed file gets a name beside the target for as long as the rename takes.
    const std::string descriptor = "/proc/self/fd/" + std::to_string(fStream.Handle());
    for (int attempt = 0; attempt < 100 && fTemporary.empty(); ++attempt) {
      const std::string name = SiblingName(fTarget);
      if (::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) fTemporary = name;
      else if (errno != EEXIST) break;
    }
    if (fTemporary.empty()) {
      fError = errno;
      return false;
    }
  }
  if (!GuardReplace &&
      ::renameat2(AT_FDCWD, fTemporary.c_str(), AT_FDCWD, fTarget.c_str(), RENAME_EXCHANGE) == 0) {
    // The temporary name holds the old file now.
    ::unlink(fTemporary.c_str());
  } else if (::rename(fTemporary.c_str(), fTarget.c_str()) != 0) {
    fError = errno;
    return false;
  }
  fCommitted = true;
  RemoveLeftovers(fTarget);
  return true;
}

int ReplaceFileContents(const std::string& path, std::string_view bytes) {
  TAtomicFileWriter writer(path);
  if (writer.IsOpen()) {
    writer.Stream().Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    writer.Commit();
  }
  return writer.Error();
}

int CopyFileContents(const std::string& source, const std::string& target) {
  TFileStream input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (input.Handle() < 0) return errno;
  TAtomicFileWriter writer(target);
  if (!writer.IsOpen()) return writer.Error();
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(input.Handle(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    writer.Stream().Write(buffer.data(), n);
    if (writer.Error() != 0) return writer.Error();
  }
  writer.Commit();
  return writer.Error();
}

bool IsSameFile(const std::string& first, const std::string& second) {
  struct stat a, b;
  if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace pvx
