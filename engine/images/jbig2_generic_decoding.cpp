// The generic and generic refinement region decoding procedures of TJBIG2Bitmap (T.88 6.2 and 6.3).
#include <algorithm>

#include "engine/images/jbig2_bitmap.h"
#include "engine/images/jbig2_decoders.h"
#include "engine/images/jbig2_error.h"

namespace pvx {

namespace {

// The fixed pixels of a generic template: Row2Count pixels of row y-2 from x + Row2Start, Row1Count of row y-1
// from x + Row1Start and Row0Count of row y up to x-1, then ATCount adaptive pixels; each group is placed
// after the previous one in the context number, most significant first.
struct TGenericTemplate {
  int Row2Start;
  int Row2Count;
  int Row1Start;
  int Row1Count;
  int Row0Count;
  std::size_t ATCount;
  std::uint32_t TypicalPredictionContext;
};

constexpr TGenericTemplate kGenericTemplates[4] = {
    {-1, 3, -2, 5, 4, 4, 0x3953},
    {-1, 4, -2, 5, 3, 1, 0x079A},
    {-1, 3, -2, 4, 2, 1, 0x00E3},
    {0, 0, -3, 5, 4, 1, 0x018B},
};

// The pixels a generic region may decode once its data has run out. With its contexts settled, fill can
// yield thousands of decisions per byte, so the fill bound alone lets a few hundred bytes of data claim
// regions of a hundred million pixels. Valid data ends within a few bytes of fill: the most a test file
// reads is 16 bytes, on which it decodes four million pixels of an all-white region carried by four bytes.
// So a region ends after a million pixels of fill once it has read more fill than valid data does, and
// after eight million however little it read.
constexpr std::int64_t kValidFillBytes = 64;
constexpr std::int64_t kFillPixelsFloor = std::int64_t{1} << 20;
constexpr std::int64_t kMaxFillPixels = std::int64_t{1} << 23;
// Fill pixels are counted in runs of at most this many, so that a row of millions of pixels is cut short too.
constexpr std::int64_t kFillCountRun = std::int64_t{1} << 16;

constexpr std::uint32_t kRefinementTypicalPredictionContext[2] = {0x0040, 0x0008};
constexpr std::size_t kRefinementContextBits[2] = {13, 10};

}  // namespace

void TJBIG2Bitmap::DecodeGeneric(TJBIG2Decoders& decoders, bool mmr, int gbTemplate, std::int64_t mmrDataLength,
                                 const TATPixels& at, const TJBIG2Bitmap* skip, bool typicalPrediction) {
  if (mmr) {
    decoders.MMR.DecodeBitmap(*this, mmrDataLength);
    return;
  }
  const TGenericTemplate& shape = kGenericTemplates[gbTemplate & 3];
  TArithmeticDecoder& decoder = decoders.Arithmetic;
  TArithmeticDecoderStats& stats = decoder.GenericStats();
  const int contextBits = shape.Row2Count + shape.Row1Count + shape.Row0Count + static_cast<int>(shape.ATCount);
  if (at.size() < shape.ATCount || stats.Count() < (std::size_t{1} << contextBits)) {
    throw EJBIG2Error("generic region without its template");
  }
  // Fill is data: a coder may leave off the 0xFF 0x7F pairs its data ends with, and fill gives them back, so a
  // region may be decoded from fill alone, its noise at about a bit a pixel. The fill bytes are bounded by two
  // bits a pixel; the pixels decoded on fill are bounded below, which ends a few bytes claiming 16,000 x
  // 16,000 pixels long before a full decode of noise.
  decoder.AllowFill(std::int64_t{fWidth} * fHeight / 4);
  // A region without pixels has nothing to decode, however many rows it claims.
  if (fWidth == 0 || fHeight == 0) return;
  const std::uint32_t mask2 = (1u << shape.Row2Count) - 1;
  const std::uint32_t mask1 = (1u << shape.Row1Count) - 1;
  const std::uint32_t mask0 = (1u << shape.Row0Count) - 1;
  const auto pixel = [this](const std::uint8_t* row, std::int64_t x) -> std::uint32_t {
    return row != nullptr && x >= 0 && x < fWidth ? row[x] : 0;
  };
  std::int64_t fillPixels = 0;
  const auto countFill = [&](std::int64_t pixels) {
    if (decoder.FillBytes() == 0) return;
    fillPixels += pixels;
    if (fillPixels > kMaxFillPixels || (fillPixels > kFillPixelsFloor && decoder.FillBytes() > kValidFillBytes)) {
      throw EJBIG2Error("generic region decoded from fill alone");
    }
  };
  bool typicalRow = false;
  for (std::int32_t y = 0; y < fHeight; ++y) {
    std::uint8_t* row = Row(y);
    if (typicalPrediction) {
      if (decoder.DecodeDecision(stats, shape.TypicalPredictionContext) != 0) typicalRow = !typicalRow;
      if (typicalRow) {
        countFill(fWidth);
        if (y > 0) std::copy(Row(y - 1), Row(y - 1) + fWidth, row);
        continue;
      }
    }
    const std::uint8_t* row1 = y >= 1 ? Row(y - 1) : nullptr;
    const std::uint8_t* row2 = y >= 2 ? Row(y - 2) : nullptr;
    std::uint32_t context2 = 0;
    std::uint32_t context1 = 0;
    std::uint32_t context0 = 0;
    for (int i = 0; i < shape.Row2Count; ++i) context2 = (context2 << 1) | pixel(row2, shape.Row2Start + i);
    for (int i = 0; i < shape.Row1Count; ++i) context1 = (context1 << 1) | pixel(row1, shape.Row1Start + i);
    for (std::int64_t start = 0; start < fWidth; start += kFillCountRun) {
      const auto end = static_cast<std::int32_t>(std::min<std::int64_t>(start + kFillCountRun, fWidth));
      countFill(end - start);
      for (auto x = static_cast<std::int32_t>(start); x < end; ++x) {
        if (skip == nullptr || skip->Pixel(x, y) == 0) {
          std::uint32_t context = ((((context2 << shape.Row1Count) | context1) << shape.Row0Count) | context0)
                                  << shape.ATCount;
          for (std::size_t i = 0; i < shape.ATCount; ++i) {
            context |= std::uint32_t{Pixel(x + at[i].X, y + at[i].Y)} << (shape.ATCount - 1 - i);
          }
          if (decoder.DecodeDecision(stats, context) != 0) row[x] = 1;
        }
        context2 = ((context2 << 1) | pixel(row2, std::int64_t{x} + shape.Row2Start + shape.Row2Count)) & mask2;
        context1 = ((context1 << 1) | pixel(row1, std::int64_t{x} + shape.Row1Start + shape.Row1Count)) & mask1;
        context0 = ((context0 << 1) | row[x]) & mask0;
      }
    }
  }
}

void TJBIG2Bitmap::DecodeRefinement(TArithmeticDecoder& decoder, int grTemplate, bool typicalPrediction,
                                    const TATPixels& at, std::int32_t dy, std::int32_t dx,
                                    const TJBIG2Bitmap& reference) {
  grTemplate &= 1;
  TArithmeticDecoderStats& stats = decoder.RefinementStats();
  if ((grTemplate == 0 && at.size() < 2) || stats.Count() < (std::size_t{1} << kRefinementContextBits[grTemplate])) {
    throw EJBIG2Error("refinement region without its template");
  }
  const auto own = [this](std::int64_t x, std::int64_t y) -> std::uint32_t {
    return x >= 0 && y >= 0 && x < fWidth && y < fHeight
               ? fPixels[Index(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))]
               : 0;
  };
  const auto ref = [&reference](std::int64_t x, std::int64_t y) -> std::uint32_t {
    return x >= 0 && y >= 0 && x < reference.fWidth && y < reference.fHeight
               ? reference.fPixels[reference.Index(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))]
               : 0;
  };
  bool typicalRow = false;
  for (std::int32_t y = 0; y < fHeight; ++y) {
    if (typicalPrediction && decoder.DecodeDecision(stats, kRefinementTypicalPredictionContext[grTemplate]) != 0) {
      typicalRow = !typicalRow;
    }
    const std::int64_t ry = std::int64_t{y} - dy;
    for (std::int32_t x = 0; x < fWidth; ++x) {
      const std::int64_t rx = std::int64_t{x} - dx;
      if (typicalRow) {
        // A pixel whose reference neighbourhood is all one colour takes that colour without decoding.
        std::uint32_t sum = 0;
        for (std::int64_t j = -1; j <= 1; ++j) {
          for (std::int64_t i = -1; i <= 1; ++i) sum += ref(rx + i, ry + j);
        }
        if (sum == 0) continue;
        if (sum == 9) {
          fPixels[Index(x, y)] = 1;
          continue;
        }
      }
      std::uint32_t context;
      if (grTemplate == 0) {
        context = (own(x, y - 1) << 12) | (own(x + 1, y - 1) << 11) | (own(x - 1, y) << 10) | (ref(rx, ry - 1) << 9) |
                  (ref(rx + 1, ry - 1) << 8) | (ref(rx - 1, ry) << 7) | (ref(rx, ry) << 6) | (ref(rx + 1, ry) << 5) |
                  (ref(rx - 1, ry + 1) << 4) | (ref(rx, ry + 1) << 3) | (ref(rx + 1, ry + 1) << 2) |
                  (own(std::int64_t{x} + at[0].X, std::int64_t{y} + at[0].Y) << 1) | ref(rx + at[1].X, ry + at[1].Y);
      } else {
        context = (own(x - 1, y - 1) << 9) | (own(x, y - 1) << 8) | (own(x + 1, y - 1) << 7) | (own(x - 1, y) << 6) |
                  (ref(rx, ry - 1) << 5) | (ref(rx - 1, ry) << 4) | (ref(rx, ry) << 3) | (ref(rx + 1, ry) << 2) |
                  (ref(rx, ry + 1) << 1) | ref(rx + 1, ry + 1);
      }
      if (decoder.DecodeDecision(stats, context) != 0) fPixels[Index(x, y)] = 1;
    }
  }
}

}  // namespace pvx
