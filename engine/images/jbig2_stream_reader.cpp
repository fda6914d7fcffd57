#include "engine/images/jbig2_stream_reader.h"

#include <algorithm>

namespace pvx {

TStreamReader::TStreamReader(std::string_view data) : fData(data), fLimit(static_cast<std::int64_t>(data.size())) {}

std::uint8_t TStreamReader::GetByte() {
  const std::int64_t position = fPosition++;
  return position >= 0 && position < fLimit ? static_cast<std::uint8_t>(fData[position]) : 0xFF;
}

std::uint32_t TStreamReader::GetBit() {
  const std::uint32_t byte = fPosition >= 0 && fPosition < fLimit ? static_cast<std::uint8_t>(fData[fPosition]) : 0xFFu;
  const std::uint32_t bit = (byte >> fBitIndex) & 1;
  if (fBitIndex == 0) {
    fBitIndex = 7;
    ++fPosition;
  } else {
    --fBitIndex;
  }
  return bit;
}

std::uint32_t TStreamReader::GetBits(int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 1) | GetBit();
  return value;
}

std::uint16_t TStreamReader::GetUInt16() {
  const std::uint32_t high = GetByte();
  return static_cast<std::uint16_t>((high << 8) | GetByte());
}

std::uint32_t TStreamReader::GetUInt32() {
  const std::uint32_t high = GetUInt16();
  return (high << 16) | GetUInt16();
}

void TStreamReader::AlignToByte() {
  if (fBitIndex != 7) {
    fBitIndex = 7;
    ++fPosition;
  }
}

void TStreamReader::SetLimit(std::int64_t limit) { fLimit = std::clamp<std::int64_t>(limit, 0, Length()); }

std::string_view TStreamReader::Remaining() const {
  if (fPosition < 0 || fPosition >= fLimit) return {};
  return fData.substr(static_cast<std::size_t>(fPosition), static_cast<std::size_t>(fLimit - fPosition));
}

}  // namespace pvx
