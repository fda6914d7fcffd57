// A file stream opened by a wide (UTF-16) file name, the wide-name file routines, and insertion of bytes
// into a stream. Names become UTF-8 paths here; "/" is the only folder separator.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/os/file_stream.h"

namespace pvx {

// Mode that creates a new empty file (replacing an existing one) for reading and writing.
constexpr std::uint32_t kFileCreate = 0xFFFF;

// Raised when a TParvixWideFileStream cannot create or open its file.
class EFCreateError : public std::runtime_error {
public:
  EFCreateError() : std::runtime_error("Error") {}
};

class TParvixWideFileStream : public TFileStream {
public:
  // Mode kFileCreate creates the file; any other mode opens an existing file with the access of its low two
  // bits (0 read, 1 write, 2 read and write). The sharing bits (4 to 6) are accepted and have no effect.
  // Only regular files open.
  // Access 3 and modes above 0x4F are invalid. Throws EFCreateError when the file cannot be created or opened.
  TParvixWideFileStream(const std::u16string& fileName, std::uint32_t mode);
  // The same stream for callers that pass access rights along with the mode. The rights are not used: the
  // file opens, or is created with the default permissions, exactly as with the plain constructor.
  static std::unique_ptr<TParvixWideFileStream> CreateWithRights(const std::u16string& fileName, std::uint32_t mode,
                                                                 std::uint32_t rights);
};

std::unique_ptr<TParvixWideFileStream> OpenWideFileStream(const std::u16string& fileName, std::uint32_t mode);

// What tells whether a file on disk is still the one that was read: the file itself, its size and the time of
// its last change.
struct TWideFileStamp {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = 0;
  std::int64_t ChangedSeconds = 0;
  std::int64_t ChangedNanoseconds = 0;
  bool operator==(const TWideFileStamp&) const = default;
};
// The stamp of an open file, and of a file by name (false when it cannot be had).
TWideFileStamp FileStamp(const TFileStream& file);
bool WideFileStamp(const std::u16string& fileName, TWideFileStamp& stamp);

// True when an entry of that name exists and is not a folder.
bool WideFileExists(const std::u16string& fileName);
// True when the path exists and is a folder.
bool WideDirectoryExists(const std::u16string& path);
// True when the file was deleted.
bool WideDeleteFile(const std::u16string& fileName);
// The part after the last "/" (the whole name when there is none).
std::u16string WideExtractFileName(std::u16string_view fileName);
// The part up to and including the last "/" (empty when there is none).
std::u16string WideExtractFilePath(std::u16string_view fileName);
// The file name's part from its last "." on, dot included; empty when the file name has no ".".
std::u16string WideExtractFileExt(std::u16string_view fileName);

// Inserts bytes into the stream before offset (0 to the stream's size), moving the tail up. The position
// stays on the same data: unchanged when it lay before offset, else moved up by the byte count. False when
// offset lies outside the stream or the stream fails to read or write.
bool StreamInsertBytes(TStream& stream, std::string_view bytes, std::int64_t offset);

}  // namespace pvx
