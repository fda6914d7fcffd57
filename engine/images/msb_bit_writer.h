// Collects codes of a few bits each into bytes, most significant bit first, as fax and TIFF LZW data pack
// them.
#pragma once

#include <cstdint>
#include <string>

namespace pvx {

class TMSBBitWriter {
public:
  // Appends the low length bits of code (length at most 24).
  void Put(std::uint32_t code, int length) {
    fBucket = (fBucket << length) | (code & ((1u << length) - 1));
    fBits += length;
    while (fBits >= 8) {
      fBits -= 8;
      fOut += static_cast<char>((fBucket >> fBits) & 0xFF);
    }
  }

  // The bytes written, the last one padded with 0-bits.
  std::string Finish() {
    if (fBits > 0) Put(0, 8 - fBits);
    fBucket = 0;
    return std::move(fOut);
  }

private:
  std::string fOut;
  std::uint32_t fBucket = 0;
  int fBits = 0;
};

}  // namespace pvx
