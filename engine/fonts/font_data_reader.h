// A big-endian reader over font data that never reads outside it: a read past the end gives zeros and leaves
// the position at the end, so that hostile offsets and lengths cost nothing but empty results.
#pragma once

#include <cstdint>
#include <string_view>

namespace pvx {

class TFontDataReader {
public:
  explicit TFontDataReader(std::string_view data) : fData(data) {}

  std::int64_t Size() const { return static_cast<std::int64_t>(fData.size()); }
  std::int64_t Position() const { return fPosition; }
  // Positions outside the data move to its end.
  void Seek(std::int64_t position) { fPosition = position >= 0 && position <= Size() ? position : Size(); }
  void Skip(std::int64_t count) { Seek(count >= 0 && count <= Size() - fPosition ? fPosition + count : Size()); }
  bool AtEnd() const { return fPosition >= Size(); }
  std::int64_t Remaining() const { return Size() - fPosition; }

  std::uint8_t U8() { return static_cast<std::uint8_t>(Unsigned(1)); }
  std::int8_t S8() { return static_cast<std::int8_t>(Unsigned(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
  std::int16_t S16() { return static_cast<std::int16_t>(Unsigned(2)); }
  std::uint32_t U32() { return Unsigned(4); }
  // 16.16 fixed point.
  double Fixed() { return static_cast<std::int32_t>(Unsigned(4)) / 65536.0; }
  // 2.14 fixed point.
  double F2Dot14() { return S16() / 16384.0; }
  // Up to count bytes from the position.
  std::string_view Bytes(std::int64_t count) {
    const std::int64_t take = count < 0 ? 0 : count < Remaining() ? count : Remaining();
    const std::string_view bytes = fData.substr(static_cast<std::size_t>(fPosition), static_cast<std::size_t>(take));
    fPosition += take;
    return bytes;
  }

private:
  std::uint32_t Unsigned(int count) {
    if (Remaining() < count) {
      fPosition = Size();
      return 0;
    }
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
      value = value << 8 | static_cast<std::uint8_t>(fData[static_cast<std::size_t>(fPosition++)]);
    return value;
  }

  std::string_view fData;
  std::int64_t fPosition = 0;
};

}  // namespace pvx
