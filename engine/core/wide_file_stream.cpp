#include "engine/core/wide_file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>
#include <vector>

#include "platform/os/file_names.h"

namespace pvx {

namespace {

constexpr std::uint32_t kHighestOpenMode = 0x4F;
constexpr std::int64_t kInsertPieceSize = 65536;
// Bytes handed to one read or write call.
constexpr std::int64_t kMaxTransfer = std::numeric_limits<int>::max();

bool StatWide(const std::u16string& name, struct stat& info) {
  std::string path;
  return WideToPath(name, path) && ::stat(path.c_str(), &info) == 0;
}

std::size_t LastSeparator(std::u16string_view fileName) { return fileName.rfind(u'/'); }

}  // namespace

TParvixWideFileStream::TParvixWideFileStream(const std::u16string& fileName, std::uint32_t mode) {
  // Non-blocking only while opening, so that a named pipe without a writer cannot stall the open.
  int flags = O_CLOEXEC | O_NONBLOCK;
  if (mode == kFileCreate) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    const std::uint32_t access = mode & 3;
    if (mode > kHighestOpenMode || access == 3) throw EFCreateError();
    flags |= access == 0 ? O_RDONLY : (access == 1 ? O_WRONLY : O_RDWR);
  }
  std::string path;
  if (!WideToPath(fileName, path)) throw EFCreateError();
  do {
    fHandle = ::open(path.c_str(), flags, 0666);
  } while (fHandle < 0 && errno == EINTR);
  if (fHandle < 0) throw EFCreateError();
  // Folders, pipes and devices also open on Linux, but only a regular file is a file stream.
  struct stat info;
  if (::fstat(fHandle, &info) != 0 || !S_ISREG(info.st_mode) ||
      ::fcntl(fHandle, F_SETFL, ::fcntl(fHandle, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fHandle);
    fHandle = -1;
    throw EFCreateError();
  }
}

TParvixWideFileStream::~TParvixWideFileStream() {
  if (fHandle >= 0) ::close(fHandle);
}

std::int64_t TParvixWideFileStream::Read(void* buffer, std::int64_t count) {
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

std::int64_t TParvixWideFileStream::Write(const void* buffer, std::int64_t count) {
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

std::int64_t TParvixWideFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence =
      origin == TSeekOrigin::Beginning ? SEEK_SET : (origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END);
  const off_t position = ::lseek(fHandle, static_cast<off_t>(offset), whence);
  return position < 0 ? -1 : static_cast<std::int64_t>(position);
}

void TParvixWideFileStream::SetSize(std::int64_t size) {
  if (size < 0 || ::lseek(fHandle, static_cast<off_t>(size), SEEK_SET) < 0 ||
      ::ftruncate(fHandle, static_cast<off_t>(size)) != 0)
    throw std::system_error(size < 0 ? EINVAL : errno, std::generic_category(), "SetSize");
}

std::unique_ptr<TParvixWideFileStream> OpenWideFileStream(const std::u16string& fileName, std::uint32_t mode) {
  return std::make_unique<TParvixWideFileStream>(fileName, mode);
}

bool WideFileExists(const std::u16string& fileName) {
  struct stat info;
  return StatWide(fileName, info) && !S_ISDIR(info.st_mode);
}

bool WideDirectoryExists(const std::u16string& path) {
  struct stat info;
  return StatWide(path, info) && S_ISDIR(info.st_mode);
}

bool WideDeleteFile(const std::u16string& fileName) {
  std::string path;
  return WideToPath(fileName, path) && ::unlink(path.c_str()) == 0;
}

std::u16string WideExtractFileName(std::u16string_view fileName) {
  const std::size_t separator = LastSeparator(fileName);
  return std::u16string(separator == std::u16string_view::npos ? fileName : fileName.substr(separator + 1));
}

std::u16string WideExtractFilePath(std::u16string_view fileName) {
  const std::size_t separator = LastSeparator(fileName);
  return separator == std::u16string_view::npos ? std::u16string() : std::u16string(fileName.substr(0, separator + 1));
}

std::u16string WideExtractFileExt(std::u16string_view fileName) {
  const std::size_t separator = LastSeparator(fileName);
  const std::size_t nameStart = separator == std::u16string_view::npos ? 0 : separator + 1;
  const std::size_t dot = fileName.rfind(u'.');
  return dot == std::u16string_view::npos || dot < nameStart ? std::u16string() : std::u16string(fileName.substr(dot));
}

bool StreamInsertBytes(TStream& stream, std::string_view bytes, std::int64_t offset) {
  if (bytes.empty()) return true;
  const std::int64_t oldPosition = stream.Position();
  const std::int64_t oldSize = stream.Size();
  if (offset < 0 || offset > oldSize) return false;
  const auto count = static_cast<std::int64_t>(bytes.size());

  // Grow the stream first, then move the tail up from its end backwards so that no piece overwrites bytes
  // that have not been moved yet.
  if (stream.Seek(0, TSeekOrigin::End) != oldSize || stream.Write(bytes.data(), count) != count) return false;
  std::vector<char> piece(static_cast<std::size_t>(std::min(kInsertPieceSize, oldSize - offset)));
  for (std::int64_t pieceEnd = oldSize; pieceEnd > offset;) {
    const std::int64_t length = std::min(kInsertPieceSize, pieceEnd - offset);
    const std::int64_t start = pieceEnd - length;
    if (stream.Seek(start, TSeekOrigin::Beginning) != start || stream.Read(piece.data(), length) != length ||
        stream.Seek(start + count, TSeekOrigin::Beginning) != start + count ||
        stream.Write(piece.data(), length) != length)
      return false;
    pieceEnd = start;
  }
  if (stream.Seek(offset, TSeekOrigin::Beginning) != offset || stream.Write(bytes.data(), count) != count) return false;
  stream.SetPosition(oldPosition < offset ? oldPosition : oldPosition + count);
  return true;
}

}  // namespace pvx
