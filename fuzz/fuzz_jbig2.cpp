// libFuzzer target: JBIG2 data, embedded or stand-alone; a first byte with bit 0 set splits the rest into
// globals and page data at the position the second byte gives.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "engine/images/jbig2_decoder.h"
#include "engine/images/jbig2_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string_view data(reinterpret_cast<const char*>(bytes), size);
  std::string_view globals;
  if (size > 2 && (bytes[0] & 1) != 0) {
    const std::size_t split = std::min<std::size_t>(size - 2, std::size_t{bytes[1]} * 4);
    globals = data.substr(2, split);
    data = data.substr(2 + split);
  }
  pvx::TPVXJBIG2Decoder decoder;
  try {
    decoder.Decode(data, globals);
  } catch (const pvx::EJBIG2Error&) {
  }
  return 0;
}
