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
  int handle;
  do {
    handle = ::open(path.c_str(), flags, 0666);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) throw EFCreateError();
  SetHandle(handle);
  // Folders, pipes and devices also open on Linux, but only a regular file is a file stream.
  struct stat info;
  if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) ||
      ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0) {
    Close();
    throw EFCreateError();
  }
}

std::unique_ptr<TParvixWideFileStream> TParvixWideFileStream::CreateWithRights(const std::u16string& fileName,
                                                                              std::uint32_t mode, std::uint32_t) {
  return std::make_unique<TParvixWideFileStream>(fileName, mode);
}

std::unique_ptr<TParvixWideFileStream> OpenWideFileStream(const std::u16string& fileName, std::uint32_t mode) {
  return std::make_unique<TParvixWideFileStream>(fileName, mode);
}

namespace {

TWideFileStamp StampOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
          static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

}  // namespace

TWideFileStamp FileStamp(const TFileStream& file) {
  struct stat info;
  return ::fstat(file.Handle(), &info) == 0 ? StampOf(info) : TWideFileStamp{};
}

bool WideFileStamp(const std::u16string& fileName, TWideFileStamp& stamp) {
  struct stat info;
  if (!StatWide(fileName, info)) return false;
  stamp = StampOf(info);
  return true;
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
