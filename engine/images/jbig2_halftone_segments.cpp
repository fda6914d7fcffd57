#include "engine/images/jbig2_halftone_segments.h"

#include <algorithm>
#include <limits>

#include "engine/images/image_limits.h"
#include "engine/images/jbig2_decoders.h"
#include "engine/images/jbig2_error.h"
#include "engine/images/jbig2_stream_decoder.h"

namespace pvx {

namespace {

constexpr TFlagField kPatternDictionaryFields[] = {{"HD_MMR", 0, 1}, {"HD_TEMPLATE", 1, 2}};
constexpr TFlagField kHalftoneRegionFields[] = {
    {"H_MMR", 0, 1}, {"H_TEMPLATE", 1, 2}, {"H_ENABLE_SKIP", 3, 1}, {"H_COMB_OP", 4, 3}, {"H_DEF_PIXEL", 7, 1}};

// The flag byte, pattern width and height and GRAYMAX come before a pattern dictionary's bitmap data.
constexpr std::int64_t kPatternDictionaryHeaderBytes = 7;
// Gray values of at most 16 bits: a dictionary holds at most this many patterns.
constexpr std::int64_t kMaxPatterns = std::int64_t{1} << 16;

// Grid positions are in 1/256 pixel; positions far outside any bitmap only need to stay outside.
std::int32_t GridToPixel(std::int64_t position) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(position >> 8, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

TPatternDictionaryFlags::TPatternDictionaryFlags() : TFlags(kPatternDictionaryFields) {}

THalftoneRegionFlags::THalftoneRegionFlags() : TFlags(kHalftoneRegionFields) {}

void TPatternDictionarySegment::ReadData() {
  TStreamReader& reader = Reader();
  fFlags.Parse(reader.GetByte());
  fPatternWidth = reader.GetByte();
  fPatternHeight = reader.GetByte();
  fGrayMax = reader.GetUInt32();
  const bool mmr = fFlags.Value("HD_MMR") != 0;
  const int hdTemplate = fFlags.Value("HD_TEMPLATE");
  const std::int64_t patternCount = std::int64_t{fGrayMax} + 1;
  if (patternCount > kMaxPatterns || patternCount * fPatternWidth * fPatternHeight > kMaxImagePixels) {
    throw EJBIG2Error("pattern dictionary too large");
  }
  if (!mmr) {
    fDecoders.Arithmetic.ResetGenericContexts(hdTemplate, nullptr);
    fDecoders.Arithmetic.InitDecoder();
  }
  const TATPixels at = {{-fPatternWidth, 0}, {-3, -1}, {2, -2}, {-2, -2}};
  TJBIG2Bitmap* collective = fDecoder.Factory().NewBitmap(patternCount * fPatternWidth, fPatternHeight);
  collective->DecodeGeneric(fDecoders, mmr, hdTemplate,
                            std::int64_t{fHeader->DataLength} - kPatternDictionaryHeaderBytes, at, nullptr, false);
  fPatterns.reserve(static_cast<std::size_t>(patternCount));
  for (std::int64_t i = 0; i < patternCount; ++i) {
    fPatterns.push_back(
        collective->Extract(static_cast<std::int32_t>(i * fPatternWidth), 0, fPatternHeight, fPatternWidth));
  }
}

void THalftoneRegionSegment::ReadData() {
  TRegionSegment::ReadData();
  TStreamReader& reader = Reader();
  fFlags.Parse(reader.GetByte());
  const std::int64_t gridWidth = reader.GetUInt32();
  const std::int64_t gridHeight = reader.GetUInt32();
  const std::int64_t gridX = reader.GetInt32();
  const std::int64_t gridY = reader.GetInt32();
  const std::int64_t stepX = reader.GetUInt16();
  const std::int64_t stepY = reader.GetUInt16();
  const bool mmr = fFlags.Value("H_MMR") != 0;
  const int hTemplate = fFlags.Value("H_TEMPLATE");

  if (fHeader->ReferredToSegments.empty()) throw EJBIG2Error("halftone region without pattern dictionary");
  const auto* dictionary =
      dynamic_cast<const TPatternDictionarySegment*>(fDecoder.FindSegmentByNumber(fHeader->ReferredToSegments[0]));
  if (dictionary == nullptr || dictionary->Patterns().empty()) {
    throw EJBIG2Error("halftone region without pattern dictionary");
  }
  const std::vector<TJBIG2Bitmap*>& patterns = dictionary->Patterns();
  int bitsPerValue = 0;
  while ((std::size_t{1} << bitsPerValue) < patterns.size()) ++bitsPerValue;
  const std::int64_t patternWidth = patterns[0]->Width();
  const std::int64_t patternHeight = patterns[0]->Height();

  if (!mmr) {
    fDecoders.Arithmetic.ResetGenericContexts(hTemplate, nullptr);
    fDecoders.Arithmetic.InitDecoder();
  }
  TJBIG2BitmapFactory& factory = fDecoder.Factory();
  TJBIG2Bitmap* region = factory.NewBitmap(fRegionWidth, fRegionHeight);
  region->Fill(static_cast<std::uint8_t>(fFlags.Value("H_DEF_PIXEL")));

  // Cell (ng, mg) of the grid sits at these coordinates, in 1/256 pixel.
  const auto cellX = [&](std::int64_t ng, std::int64_t mg) { return gridX + mg * stepY + ng * stepX; };
  const auto cellY = [&](std::int64_t ng, std::int64_t mg) { return gridY + mg * stepX - ng * stepY; };
  // A grid of more cells than the region has pixels draws nothing that a smaller one could not.
  if (gridWidth > kMaxImagePixels || gridHeight > kMaxImagePixels ||
      std::max<std::int64_t>(gridWidth, 1) * std::max<std::int64_t>(gridHeight, 1) >
          std::max<std::int64_t>(fRegionWidth, 1) * std::max<std::int64_t>(fRegionHeight, 1)) {
    throw EJBIG2Error("halftone grid too large");
  }
  TJBIG2Bitmap* skip = nullptr;
  if (fFlags.Value("H_ENABLE_SKIP") != 0) {
    // Cells whose pattern would fall wholly outside the region are not coded.
    skip = factory.NewBitmap(gridWidth, gridHeight);
    for (std::int32_t mg = 0; mg < skip->Height(); ++mg) {
      for (std::int32_t ng = 0; ng < skip->Width(); ++ng) {
        const std::int64_t x = cellX(ng, mg);
        const std::int64_t y = cellY(ng, mg);
        if ((x + patternWidth * 256) >> 8 <= 0 || x >> 8 >= fRegionWidth || (y + patternHeight * 256) >> 8 <= 0 ||
            y >> 8 >= fRegionHeight) {
          skip->SetPixel(ng, mg, 1);
        }
      }
    }
  }

  // The gray values come bit-plane by bit-plane, most significant first, Gray-coded.
  factory.ChargeAllocation(gridWidth * gridHeight * static_cast<std::int64_t>(sizeof(std::uint16_t)));
  std::vector<std::uint16_t> grayValues(static_cast<std::size_t>(gridWidth * gridHeight), 0);
  const TATPixels at = {{hTemplate <= 1 ? 3 : 2, -1}, {-3, -1}, {2, -2}, {-2, -2}};
  for (int plane = bitsPerValue - 1; plane >= 0; --plane) {
    TJBIG2Bitmap* bits = factory.NewBitmap(gridWidth, gridHeight);
    bits->DecodeGeneric(fDecoders, mmr, hTemplate, -1, at, skip, false);
    for (std::int32_t mg = 0; mg < bits->Height(); ++mg) {
      const std::uint8_t* row = bits->Row(mg);
      std::uint16_t* values = grayValues.data() + static_cast<std::size_t>(mg) * static_cast<std::size_t>(gridWidth);
      for (std::int32_t ng = 0; ng < bits->Width(); ++ng) {
        values[ng] = static_cast<std::uint16_t>((values[ng] << 1) | (row[ng] ^ (values[ng] & 1)));
      }
    }
  }

  const int combinationOperator = fFlags.Value("H_COMB_OP");
  for (std::int64_t mg = 0; mg < gridHeight; ++mg) {
    for (std::int64_t ng = 0; ng < gridWidth; ++ng) {
      factory.ChargeStep();
      if (skip != nullptr && skip->Pixel(static_cast<std::int32_t>(ng), static_cast<std::int32_t>(mg)) != 0) continue;
      const std::uint32_t gray = grayValues[static_cast<std::size_t>(mg * gridWidth + ng)];
      // A value beyond the last pattern (GRAYMAX + 1 not a power of two) draws nothing.
      if (gray >= patterns.size()) continue;
      region->Compose(*patterns[gray], GridToPixel(cellX(ng, mg)), GridToPixel(cellY(ng, mg)), combinationOperator);
    }
  }
  PlaceRegion(*region, (fHeader->SegmentType & 2) != 0);
}

}  // namespace pvx
