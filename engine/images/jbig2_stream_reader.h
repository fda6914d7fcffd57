// The byte and bit reader over JBIG2 data that every segment and entropy decoder of one stream shares.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/tobject.h"

namespace pvx {

// Multi-byte numbers are big-endian; bits come most significant first. Reads at or beyond the limit (the end
// of the data, or of the segment being decoded) give 0xFF, the fill that T.88 prescribes for arithmetically
// coded data, and still advance the position: no read ever leaves the data.
class TStreamReader : public TObject {
public:
  explicit TStreamReader(std::string_view data);

  std::uint8_t GetByte();
  std::uint32_t GetBit();
  // count (0 to 32) bits, the first one most significant.
  std::uint32_t GetBits(int count);
  std::uint16_t GetUInt16();
  std::uint32_t GetUInt32();
  std::int32_t GetInt32() { return static_cast<std::int32_t>(GetUInt32()); }
  std::int8_t GetInt8() { return static_cast<std::int8_t>(GetByte()); }
  // Drops the unread bits of a byte that bit reads have begun.
  void AlignToByte();
  void Skip(std::int64_t count) { fPosition += count; }

  std::int64_t Position() const { return fPosition; }
  // Also drops the unread bits of a begun byte.
  void SetPosition(std::int64_t position) {
    fPosition = position;
    fBitIndex = 7;
  }
  std::int64_t Length() const { return static_cast<std::int64_t>(fData.size()); }
  bool AtEnd() const { return fPosition >= Length(); }
  // Whole bytes of fill were read past the limit. Huffman-coded data that does so is damaged: unlike
  // arithmetic coding, it never relies on the fill.
  bool Overrun() const { return fPosition > fLimit; }
  // Clamped to the data.
  void SetLimit(std::int64_t limit);
  // The bytes from the position up to the limit.
  std::string_view Remaining() const;

private:
  std::string_view fData;
  std::int64_t fPosition = 0;
  std::int64_t fLimit;
  // The next bit of the byte at the position; 7 is its most significant bit.
  int fBitIndex = 7;
};

}  // namespace pvx
