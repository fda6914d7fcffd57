// MMR-coded JBIG2 bitmaps (T.88 6.2.6): T.6 two-dimensional coding without end-of-line codes.
#pragma once

#include <cstdint>
#include <string_view>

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
  // Every coded row takes at least one bit, so the data (dataLength bytes, or what the reader has left
  // with -1) carries at most eight rows a byte: throws for a taller bitmap of pixels, before anyone
  // allocates or decodes it.
  void CheckRows(std::int64_t width, std::int64_t height, std::int64_t dataLength) const;

private:
  // The bytes the data may take from the reader's position.
  std::string_view Data(std::int64_t dataLength) const;

  TStreamReader& fReader;
};

}  // namespace pvx
