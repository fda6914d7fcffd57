// libFuzzer target: CCITT fax data. Byte 0 picks the coding (K < 0, 0, > 0) and byte alignment, bytes 1-2
// the columns, byte 3 the rows; the rest is the data.
#include <cstdint>
#include <string_view>

#include "engine/images/ccitt_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 4) return 0;
  const int mode = bytes[0] % 3;
  const bool align = (bytes[0] & 4) != 0;
  const std::int32_t columns = (bytes[1] << 8 | bytes[2]) % 5000;
  const std::int32_t rows = bytes[3];
  const std::string_view data(reinterpret_cast<const char*>(bytes + 4), size - 4);
  pvx::TPVXCCITTDecoder decoder(columns, rows, align);
  pvx::TCCITTByteArray output;
  try {
    if (mode == 0) decoder.DecodeGroup4(output, data);
    if (mode == 1) decoder.DecodeModifiedHuffman(output, data);
    if (mode == 2) decoder.DecodeGroup3TwoD(output, data);
  } catch (const pvx::ECCITTError&) {
  }
  return 0;
}
