// The JBIG2 decoder that the image decoder calls: decodes page 1 of JBIG2Decode data (with its
// JBIG2Globals) into rows of one byte per pixel, 1 being black.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/tobject.h"
#include "engine/images/jbig2_bitmap.h"

namespace pvx {

class TPVXJBIG2Decoder : public TObject {
public:
  // The size the caller draws (an image dictionary's Width and Height): a page declared larger is decoded
  // only to this size, and the decode's bitmaps are held to a budget in proportion.
  void SetPageLimit(std::int32_t width, std::int32_t height) {
    fMaxWidth = width;
    fMaxHeight = height;
  }
  // True when page 1 exists and is at least one pixel wide and high. Damaged data raises EJBIG2Error.
  bool Decode(std::string_view data, std::string_view globals);
  bool DecodeWithoutGlobals(std::string_view data) { return Decode(data, {}); }

  // Copies row (width bytes) into buffer; false, with buffer all 0, for a row outside the page.
  bool GetScanline(std::int32_t row, TJBIG2ByteArray& buffer) const;

  std::int32_t Width() const { return fWidth; }
  std::int32_t Height() const { return fHeight; }

private:
  TJBIG2ByteArray fScanLines;
  std::int32_t fWidth = 0;
  std::int32_t fHeight = 0;
  std::int32_t fMaxWidth = 0;
  std::int32_t fMaxHeight = 0;
};

}  // namespace pvx
