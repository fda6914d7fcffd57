#include "engine/images/ccitt_encoder.h"

#include <cstdlib>

#include "engine/images/ccitt_codes.h"
#include "engine/images/msb_bit_writer.h"

namespace pvx {

namespace {

// One row of pixels; positions left of the row read as white, as T.6 has it for the imaginary start.
class TRow {
public:
  TRow(const std::uint8_t* bits, std::int32_t width) : fBits(bits), fWidth(width) {}

  bool Black(std::int32_t x) const { return x >= 0 && fBits && ((fBits[x >> 3] >> (7 - (x & 7))) & 1); }

  // The first position at or after from whose colour is not skipped; the row width when there is none.
  std::int32_t Find(std::int32_t from, bool skipped) const {
    std::int32_t x = from < 0 ? 0 : from;
    while (x < fWidth && Black(x) == skipped) ++x;
    return x < fWidth ? x : fWidth;
  }

private:
  const std::uint8_t* fBits;  // nullptr: the all-white row above the first
  std::int32_t fWidth;
};

void PutCode(TMSBBitWriter& writer, const TCCITTCode& code) { writer.Put(code.Code, code.Length); }

void PutMode(TMSBBitWriter& writer, TCCITTMode mode, std::int32_t offset = 0) {
  for (const TCCITTModeCode& code : kCCITTModeCodes) {
    if (code.Mode == mode && code.Offset == offset) {
      writer.Put(code.Code, code.Length);
      return;
    }
  }
}

void PutRun(TMSBBitWriter& writer, bool black, std::int32_t run) {
  const auto codes = CCITTRunCodes(black);
  for (; run > kCCITTLargestMakeUp; run -= kCCITTLargestMakeUp)
    PutCode(writer, kCCITTExtendedMakeUpCodes[std::size(kCCITTExtendedMakeUpCodes) - 1]);
  if (run >= 64) {
    const std::int32_t makeUp = run / 64 * 64;
    const std::int32_t firstExtended = kCCITTExtendedMakeUpCodes[0].Value;
    PutCode(writer, makeUp < firstExtended ? codes[static_cast<std::size_t>(63 + makeUp / 64)]
                                      : kCCITTExtendedMakeUpCodes[static_cast<std::size_t>((makeUp - firstExtended) / 64)]);
    run -= makeUp;
  }
  PutCode(writer, codes[static_cast<std::size_t>(run)]);
}

void EncodeRow(TMSBBitWriter& writer, const TRow& reference, const TRow& coding, std::int32_t width) {
  std::int32_t a0 = -1;
  bool black = false;  // the colour of a0
  while (a0 < width) {
    const std::int32_t start = a0 + 1;
    const std::int32_t a1 = coding.Find(start, black);
    // b1: the first change on the reference row after a0 to the colour opposite a0's.
    std::int32_t b1 = start;
    if (!(b1 < width && reference.Black(b1) != black && reference.Black(b1 - 1) == black))
      b1 = reference.Find(reference.Find(start, !black), black);
    const std::int32_t b2 = reference.Find(b1 + 1, !black);
    if (b2 < a1) {
      PutMode(writer, TCCITTMode::Pass);
      a0 = b2;
    } else if (std::abs(a1 - b1) <= 3) {
      PutMode(writer, TCCITTMode::Vertical, a1 - b1);
      a0 = a1;
      black = !black;
    } else {
      const std::int32_t a2 = coding.Find(a1 + 1, !black);
      PutMode(writer, TCCITTMode::Horizontal);
      PutRun(writer, black, a1 - (a0 < 0 ? 0 : a0));
      PutRun(writer, !black, a2 - a1);
      a0 = a2;
    }
  }
}

}  // namespace

std::string EncodeCCITTGroup4(std::span<const std::uint8_t> rows, std::int32_t width, std::int32_t height,
                              std::int32_t stride) {
  if (width <= 0 || height <= 0 || stride < (std::int64_t{width} + 7) / 8 ||
      static_cast<std::int64_t>(rows.size()) < std::int64_t{stride} * (height - 1) + (std::int64_t{width} + 7) / 8)
    return {};
  TMSBBitWriter writer;
  for (std::int32_t y = 0; y < height; ++y) {
    const TRow reference(y == 0 ? nullptr : rows.data() + static_cast<std::size_t>(y - 1) * stride, width);
    EncodeRow(writer, reference, TRow(rows.data() + static_cast<std::size_t>(y) * stride, width), width);
  }
  PutCode(writer, kCCITTEndOfLine);
  PutCode(writer, kCCITTEndOfLine);
  return writer.Finish();
}

}  // namespace pvx
