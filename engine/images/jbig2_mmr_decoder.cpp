#include "engine/images/jbig2_mmr_decoder.h"

#include "engine/images/ccitt_decoder.h"
#include "engine/images/jbig2_bitmap.h"
#include "engine/images/jbig2_error.h"

namespace pvx {

namespace {

constexpr std::int64_t kEndOfBlockBits = 24;
constexpr std::int64_t kRowsPerByte = 8;

}  // namespace

std::string_view TMMRDecoder::Data(std::int64_t dataLength) const {
  const std::string_view data = fReader.Remaining();
  if (dataLength >= 0 && static_cast<std::uint64_t>(dataLength) < data.size()) {
    return data.substr(0, static_cast<std::size_t>(dataLength));
  }
  return data;
}

void TMMRDecoder::CheckRows(std::int64_t width, std::int64_t height, std::int64_t dataLength) const {
  if (width > 0 && height > kRowsPerByte * static_cast<std::int64_t>(Data(dataLength).size())) {
    throw EJBIG2Error("MMR bitmap taller than its data can carry");
  }
}

void TMMRDecoder::DecodeBitmap(TJBIG2Bitmap& bitmap, std::int64_t dataLength) {
  CheckRows(bitmap.Width(), bitmap.Height(), dataLength);
  const std::int64_t start = fReader.Position();
  const std::string_view data = Data(dataLength);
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
