#include "engine/images/jbig2_mmr_decoder.h"

#include "engine/images/ccitt_decoder.h"
#include "engine/images/jbig2_bitmap.h"
#include "engine/images/jbig2_error.h"

namespace pvx {

namespace {

constexpr std::int64_t kEndOfBlockBits = 24;

}  // namespace

void TMMRDecoder::DecodeBitmap(TJBIG2Bitmap& bitmap, std::int64_t dataLength) {
  const std::int64_t start = fReader.Position();
  std::string_view data = fReader.Remaining();
  if (dataLength >= 0 && static_cast<std::uint64_t>(dataLength) < data.size()) {
    data = data.substr(0, static_cast<std::size_t>(dataLength));
  }
  std::int64_t bitsRead = 0;
  if (bitmap.Width() > 0 && bitmap.Height() > 0) {
    TPVXCCITTDecoder decoder(bitmap.Width(), bitmap.Height(), false);
    TCCITTByteArray packed;
    if (!decoder.DecodeGroup4(packed, data)) throw EJBIG2Error("damaged MMR data");
    const std::size_t stride = static_cast<std::size_t>(decoder.Stride());
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
      const std::uint8_t* from = packed.data() + static_cast<std::size_t>(y) * stride;
      std::uint8_t* to = bitmap.Row(y);
      for (std::int32_t x = 0; x < bitmap.Width(); ++x) to[x] = (from[x >> 3] >> (7 - (x & 7))) & 1;
    }
    bitsRead = decoder.BitsRead();
  }
  fReader.SetPosition(dataLength >= 0 ? start + dataLength : start + (bitsRead + kEndOfBlockBits + 7) / 8);
}

}  // namespace pvx
