#include "engine/images/jbig2_decoder.h"

#include <algorithm>

#include "engine/images/jbig2_stream_decoder.h"

namespace pvx {

bool TPVXJBIG2Decoder::Decode(std::string_view data, std::string_view globals) {
  if (data.empty()) return false;
  TJBIG2StreamDecoder decoder;
  if (!globals.empty()) decoder.SetGlobals(globals);
  if (fMaxWidth > 0 && fMaxHeight > 0) decoder.SetPageLimit(fMaxWidth, fMaxHeight);
  decoder.DecodeStream(data);
  if (decoder.PageCount() < 1) return false;
  const TJBIG2Bitmap* page = decoder.FirstPageBitmap();
  if (page == nullptr) return false;
  fWidth = page->Width();
  fHeight = page->Height();
  if (fWidth < 1 || fHeight < 1) return false;
  fScanLines.assign(page->Row(0), page->Row(0) + static_cast<std::size_t>(fWidth) * static_cast<std::size_t>(fHeight));
  return true;
}

bool TPVXJBIG2Decoder::GetScanline(std::int32_t row, TJBIG2ByteArray& buffer) const {
  if (row < 0 || row >= fHeight) {
    buffer.assign(static_cast<std::size_t>(fWidth), 0);
    return false;
  }
  const auto start = fScanLines.begin() + static_cast<std::ptrdiff_t>(row) * fWidth;
  buffer.assign(start, start + fWidth);
  return true;
}

}  // namespace pvx
