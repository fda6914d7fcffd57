// Pattern dictionaries (T.88 7.4.4) and halftone regions (T.88 7.4.5).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/images/jbig2_bitmap.h"
#include "engine/images/jbig2_segments.h"

namespace pvx {

class TPatternDictionaryFlags : public TFlags {
public:
  TPatternDictionaryFlags();
};

class THalftoneRegionFlags : public TFlags {
public:
  THalftoneRegionFlags();
};

class TPatternDictionarySegment : public TSegment {
public:
  using TSegment::TSegment;
  void ReadData() override;

  // Pattern i is drawn for the gray value i.
  const std::vector<TJBIG2Bitmap*>& Patterns() const { return fPatterns; }

private:
  TPatternDictionaryFlags fFlags;
  std::int32_t fPatternWidth = 0;
  std::int32_t fPatternHeight = 0;
  std::uint32_t fGrayMax = 0;
  std::vector<TJBIG2Bitmap*> fPatterns;
};

class THalftoneRegionSegment : public TRegionSegment {
public:
  using TRegionSegment::TRegionSegment;
  void ReadData() override;

private:
  THalftoneRegionFlags fFlags;
};

}  // namespace pvx
