/*
 * Lets libtiff use a caller's string as though it were a file. The constructor passes this object
 * as the client handle, and libtiff hands it back to the static procedures, which share one
 * position in the string. The string is held by reference and must outlive the object, since
 * closing may still write to it.
 */
#include "platform/os/memory_tiff.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pvx {

namespace {

int CloseProc(thandle_t) { return 0; }
// Zero tells libtiff that the file cannot be mapped, so it uses Read and Seek instead.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int KeepMessage(TIFF*, void* userData, const char* module, const char* format, va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  *static_cast<std::string*>(userData) = std::string(module ? module : "libtiff") + ": " + text;
  // A nonzero result marks the message as handled and keeps it from the process-wide handler.
  return 1;
}

}  // namespace

TMemoryTiff::TMemoryTiff(std::string& data, const char* mode) : fData(data) {
  const TTiffLibrary& tiff = TiffLibrary();
  const auto freeOptions = [&tiff](TIFFOpenOptions* options) { tiff.OpenOptionsFree(options); };
  const std::unique_ptr<TIFFOpenOptions, decltype(freeOptions)> options(tiff.OpenOptionsAlloc(), freeOptions);
  if (!options) return;
  tiff.OpenOptionsSetErrorHandlerExtR(options.get(), KeepMessage, &fMessage);
  tiff.OpenOptionsSetWarningHandlerExtR(options.get(), KeepMessage, &fMessage);
  // libtiff keeps the addresses of this object and of fMessage while the file is open, so the
  // object must stay in place.
  fHandle = tiff.ClientOpenExt("memory", mode, this, Read, Write, Seek, CloseProc, Size, MapProc, UnmapProc,
                               options.get());
}

TMemoryTiff::~TMemoryTiff() {
  if (fHandle != nullptr) TiffLibrary().Close(fHandle);
}

tmsize_t TMemoryTiff::Read(thandle_t file, void* buffer, tmsize_t size) {
  auto& self = *static_cast<TMemoryTiff*>(file);
  // Also keeps the unsigned subtraction below from wrapping when the position is past the end.
  if (self.fPosition >= self.fData.size()) return 0;
  const auto count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), self.fData.size() - self.fPosition);
  std::memcpy(buffer, self.fData.data() + self.fPosition, count);
  self.fPosition += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t TMemoryTiff::Write(thandle_t file, void* buffer, tmsize_t size) {
  auto& self = *static_cast<TMemoryTiff*>(file);
  const auto count = static_cast<std::uint64_t>(size);
  // Writing past the end fills the gap with zeros: 4 bytes at position 16 of a 10-byte string make
  // it 20 long.
  if (self.fData.size() < self.fPosition + count) self.fData.resize(self.fPosition + count);
  std::memcpy(self.fData.data() + self.fPosition, buffer, count);
  self.fPosition += count;
  return size;
}

toff_t TMemoryTiff::Seek(thandle_t file, toff_t offset, int whence) {
  auto& self = *static_cast<TMemoryTiff*>(file);
  const std::uint64_t base = whence == SEEK_SET ? 0 : (whence == SEEK_CUR ? self.fPosition : self.fData.size());
  // The offset is unsigned, so a move back works by wraparound: from 100, -20 converted to 64 bits
  // gives 80.
  self.fPosition = base + offset;
  return self.fPosition;
}

toff_t TMemoryTiff::Size(thandle_t file) { return static_cast<TMemoryTiff*>(file)->fData.size(); }

}  // namespace pvx
