#include "platform/os/stream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace pvx {

std::int64_t TStream::Size() {
  const std::int64_t position = Position();
  const std::int64_t size = Seek(0, TSeekOrigin::End);
  Seek(position, TSeekOrigin::Beginning);
  return size;
}

std::string TStream::ReadString(std::int64_t count) {
  std::string bytes;
  if (count <= 0) return bytes;
  const std::int64_t position = Position();
  const std::int64_t size = Size();
  count = std::min(count, std::max<std::int64_t>(0, size - position));
  bytes.resize(static_cast<std::size_t>(count));
  bytes.resize(static_cast<std::size_t>(Read(bytes.data(), count)));
  return bytes;
}

void TStream::WriteString(std::string_view bytes) {
  if (bytes.empty()) return;
  if (Write(bytes.data(), static_cast<std::int64_t>(bytes.size())) != static_cast<std::int64_t>(bytes.size()))
    throw std::runtime_error("Stream write error");
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  const std::int64_t size = static_cast<std::int64_t>(fData.size());
  if (count <= 0 || fPosition >= size) return 0;
  const std::int64_t n = std::min(count, size - fPosition);
  std::memcpy(buffer, fData.data() + fPosition, static_cast<std::size_t>(n));
  fPosition += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const std::size_t end = static_cast<std::size_t>(fPosition + count);
  if (end > fData.size()) fData.resize(end);
  std::memcpy(fData.data() + fPosition, buffer, static_cast<std::size_t>(count));
  fPosition += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == TSeekOrigin::Current) base = fPosition;
  if (origin == TSeekOrigin::End) base = static_cast<std::int64_t>(fData.size());
  if (base + offset < 0) return -1;
  fPosition = base + offset;
  return fPosition;
}

void TMemoryStream::SetSize(std::int64_t size) {
  fData.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, size)));
  fPosition = std::min(fPosition, static_cast<std::int64_t>(fData.size()));
}

}  // namespace pvx
