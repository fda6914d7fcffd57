#include "engine/core/byte_scanner.h"

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <string_view>
#include <utility>

namespace pvx {

namespace {

// The offset from start of the first byte whose membership in set equals wanted, or -1.
std::int64_t FindMember(std::string_view bytes, const TPVXByteArray& set, bool wanted) {
  std::bitset<256> members;
  for (std::uint8_t byte : set) members.set(byte);
  const auto found = std::find_if(bytes.begin(), bytes.end(), [&members, wanted](char c) {
    return members.test(static_cast<std::uint8_t>(c)) == wanted;
  });
  return found == bytes.end() ? -1 : found - bytes.begin();
}

}  // namespace

void TPVXBuffer::Clear() {
  fSource.clear();
  fSource.shrink_to_fit();
  fPosition = 0;
}

void TPVXBuffer::SetString(std::string bytes) {
  fSource = std::move(bytes);
  fPosition = 0;
}

void TPVXBuffer::SetPosition(std::int64_t position) {
  if (position >= 0 && position <= Length()) fPosition = position;
}

std::string TPVXBuffer::ReadString(std::int32_t n) {
  const std::int64_t count = std::min<std::int64_t>(std::max<std::int32_t>(n, 0), Length() - fPosition);
  std::string bytes = fSource.substr(static_cast<std::size_t>(fPosition), static_cast<std::size_t>(count));
  fPosition += count;
  return bytes;
}

TPVXByteArray TPVXBuffer::ReadBytes(std::int32_t n) {
  const std::string bytes = ReadString(n);
  return TPVXByteArray(bytes.begin(), bytes.end());
}

std::int64_t TPVXBuffer::FindByte(std::uint8_t byte) const {
  const std::size_t found = fSource.find(static_cast<char>(byte), static_cast<std::size_t>(fPosition));
  return found == std::string::npos ? -1 : static_cast<std::int64_t>(found) - fPosition;
}

std::int64_t TPVXBuffer::FindFirstOf(const TPVXByteArray& set) const {
  return FindMember(std::string_view(fSource).substr(static_cast<std::size_t>(fPosition)), set, true);
}

std::int64_t TPVXBuffer::FindFirstNotOf(const TPVXByteArray& set) const {
  return FindMember(std::string_view(fSource).substr(static_cast<std::size_t>(fPosition)), set, false);
}

}  // namespace pvx
