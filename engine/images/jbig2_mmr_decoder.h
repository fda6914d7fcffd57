// MMR-coded JBIG2 bitmaps (T.88 6.2.6): T.6 two-dimensional coding without end-of-line codes.
#pragma once

#include <cstdint>

#include "engine/core/tobject.h"
#include "engine/images/jbig2_stream_reader.h"

namespace pvx {

class TJBIG2Bitmap;

class TMMRDecoder : public TObject {
public:
  explicit TMMRDecoder(TStreamReader& reader) : fReader(reader) {}

  // Decodes every row of bitmap (all pixels 0 beforehand) from the reader's position, the row above the
  // first all white. With dataLength >= 0 the data takes that many bytes and the reader ends after them;
  // with -1 the data ends with an end-of-block code and the reader ends after the byte holding its last bit.
  void DecodeBitmap(TJBIG2Bitmap& bitmap, std::int64_t dataLength);

private:
  TStreamReader& fReader;
};

}  // namespace pvx
