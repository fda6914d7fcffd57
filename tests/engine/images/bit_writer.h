// Builds coded test data bit by bit, most significant bit of each byte first.
#pragma once

#include <cstdint>
#include <string>

namespace pvx::test {

class TBitWriter {
public:
  // bits is a text of '0' and '1'.
  TBitWriter& Put(const std::string& bits) {
    fBits += bits;
    return *this;
  }
  // The count low bits of value, the highest first.
  TBitWriter& Put(std::uint64_t value, int count) {
    for (int bit = count - 1; bit >= 0; --bit) fBits += static_cast<char>('0' + ((value >> bit) & 1));
    return *this;
  }
  // 0-bits up to the next byte boundary.
  TBitWriter& Align() {
    while (fBits.size() % 8 != 0) fBits += '0';
    return *this;
  }
  // Whole bytes, after Align.
  TBitWriter& PutBytes(const std::string& bytes) {
    for (const char byte : bytes) Put(static_cast<std::uint8_t>(byte), 8);
    return *this;
  }
  // The bits so far, the last byte filled with 0-bits.
  std::string Bytes() const {
    std::string bytes((fBits.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i < fBits.size(); ++i) {
      if (fBits[i] == '1') bytes[i / 8] |= static_cast<char>(0x80 >> (i % 8));
    }
    return bytes;
  }

private:
  std::string fBits;
};

}  // namespace pvx::test
