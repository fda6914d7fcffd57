/*
 * Builds the general stream helpers on the virtual Read, Write and Seek, and both memory streams
 * on one pair of read and seek routines. Size and ReadString work by seeking, so they need a
 * stream that can seek. A memory stream's position may lie past its end: reading there gives
 * nothing, and writing there fills the gap with zeros.
 */
#include "platform/os/stream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace pvx {

namespace {

// Reading and seeking over bytes in memory, shared by the memory streams.
std::int64_t ReadBytesAt(std::string_view bytes, std::int64_t& position, void* buffer, std::int64_t count) {
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  if (count <= 0 || position >= size) return 0;
  const std::int64_t n = std::min(count, size - position);
  std::memcpy(buffer, bytes.data() + position, static_cast<std::size_t>(n));
  position += n;
  return n;
}

std::int64_t SeekWithin(std::int64_t size, std::int64_t& position, std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == TSeekOrigin::Current) base = position;
  if (origin == TSeekOrigin::End) base = size;
  // A refused seek leaves the position as it was. With size 10, -4 from the end gives 6, while -11
  // is refused.
  if (base + offset < 0) return -1;
  position = base + offset;
  return position;
}

}  // namespace

std::int64_t TStream::Size() {
  const std::int64_t position = Position();
  const std::int64_t size = Seek(0, TSeekOrigin::End);
  // Puts the caller's position back after the trip to the end.
  Seek(position, TSeekOrigin::Beginning);
  return size;
}

std::string TStream::ReadString(std::int64_t count) {
  std::string bytes;
  if (count <= 0) return bytes;
  const std::int64_t position = Position();
  const std::int64_t size = Size();
  // Limits the count before allocating: at position 90 of 100, a request for 1000 bytes allocates
  // 10.
  count = std::min(count, std::max<std::int64_t>(0, size - position));
  bytes.resize(static_cast<std::size_t>(count));
  // Read may deliver less than asked, so the string is cut to what came.
  bytes.resize(static_cast<std::size_t>(Read(bytes.data(), count)));
  return bytes;
}

void TStream::WriteString(std::string_view bytes) {
  if (bytes.empty()) return;
  // A partial write also throws, and the bytes already written stay in the stream.
  if (Write(bytes.data(), static_cast<std::int64_t>(bytes.size())) != static_cast<std::int64_t>(bytes.size()))
    throw std::runtime_error("Stream write error");
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  return ReadBytesAt(fData, fPosition, buffer, count);
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const std::size_t end = static_cast<std::size_t>(fPosition + count);
  // Grows only, so overwriting in the middle keeps the bytes after it.
  if (end > fData.size()) fData.resize(end);
  std::memcpy(fData.data() + fPosition, buffer, static_cast<std::size_t>(count));
  fPosition += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  return SeekWithin(static_cast<std::int64_t>(fData.size()), fPosition, offset, origin);
}

void TMemoryStream::SetSize(std::int64_t size) {
  fData.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, size)));
  // Shrinking pulls the position back to the new end; growing leaves it alone.
  fPosition = std::min(fPosition, static_cast<std::int64_t>(fData.size()));
}

void TMemoryStream::Reserve(std::int64_t size) {
  if (size > 0) fData.reserve(static_cast<std::size_t>(size));
}

std::int64_t TByteViewStream::Read(void* buffer, std::int64_t count) {
  return ReadBytesAt(fBytes, fPosition, buffer, count);
}

std::int64_t TByteViewStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  return SeekWithin(static_cast<std::int64_t>(fBytes.size()), fPosition, offset, origin);
}

}  // namespace pvx
