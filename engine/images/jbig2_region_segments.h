// Generic regions (T.88 7.4.6) and generic refinement regions (T.88 7.4.7).
#pragma once

#include "engine/images/jbig2_bitmap.h"
#include "engine/images/jbig2_segments.h"

namespace pvx {

class TGenericRegionFlags : public TFlags {
public:
  TGenericRegionFlags();
};

class TRefinementRegionFlags : public TFlags {
public:
  TRefinementRegionFlags();
};

class TGenericRegionSegment : public TRegionSegment {
public:
  using TRegionSegment::TRegionSegment;
  void ReadData() override;

private:
  void ReadUnknownLength(bool mmr, std::int64_t& mmrDataLength);

  TGenericRegionFlags fGenericRegionFlags;
};

class TRefinementRegionSegment : public TRegionSegment {
public:
  using TRegionSegment::TRegionSegment;
  void ReadData() override;

private:
  TRefinementRegionFlags fRefinementRegionFlags;
};

}  // namespace pvx
