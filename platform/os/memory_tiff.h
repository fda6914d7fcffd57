// A TIFF file held in memory, read or written through libtiff's client procedures. libtiff's messages are
// kept by each file instead of going to standard error, without touching the process-wide handlers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/tiff_library.h"

namespace pvx {

class TMemoryTiff {
public:
  // Opens the bytes in libtiff's mode ("r", "w", "rm"...); writing grows them. Handle() is null when libtiff
  // refuses them, Message() then says why. Throws ETiffLibraryError when libtiff cannot be loaded.
  TMemoryTiff(std::string& data, const char* mode);
  // Closing a written file writes its last directory.
  ~TMemoryTiff();
  TMemoryTiff(const TMemoryTiff&) = delete;
  TMemoryTiff& operator=(const TMemoryTiff&) = delete;

  TIFF* Handle() const { return fHandle; }
  // libtiff's last error or warning, "module: text"; empty when it said nothing.
  const std::string& Message() const { return fMessage; }

private:
  // libtiff's client procedures over the bytes.
  static tmsize_t Read(thandle_t file, void* buffer, tmsize_t size);
  static tmsize_t Write(thandle_t file, void* buffer, tmsize_t size);
  static toff_t Seek(thandle_t file, toff_t offset, int whence);
  static toff_t Size(thandle_t file);

  std::string& fData;
  std::uint64_t fPosition = 0;
  std::string fMessage;
  TIFF* fHandle = nullptr;
};

}  // namespace pvx
