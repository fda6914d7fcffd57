// The JBIG2 segment framework: segment headers, flag words with named fields, the segment base class, page
// information, region segment information with the placement of regions on the page, and the segments
// whose data is passed over.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/tobject.h"
#include "engine/images/jbig2_bitmap.h"

namespace pvx {

class TJBIG2Bitmap;
class TJBIG2StreamDecoder;
class TPageInformationSegment;
class TStreamReader;
struct TJBIG2Decoders;

inline constexpr std::uint32_t kJBIG2UnknownLength = 0xFFFFFFFF;

// T.88 7.2.
struct TSegmentHeader {
  std::uint32_t SegmentNumber = 0;
  int SegmentType = 0;
  bool PageAssociationSizeFlag = false;
  std::uint32_t ReferredToSegmentCount = 0;
  std::vector<std::uint8_t> RetentionFlags;
  std::vector<std::uint32_t> ReferredToSegments;
  std::uint32_t PageAssociation = 0;
  // kJBIG2UnknownLength when the segment's data ends with a marker instead.
  std::uint32_t DataLength = 0;
};

// A field of a flag word: Width bits from bit Shift; a Signed field is two's complement in its width.
struct TFlagField {
  const char* Name;
  int Shift;
  int Width;
  bool Signed = false;
};

// A parsed flag word whose fields are read by name (ASCII case ignored); unknown names read 0.
class TFlags : public TObject {
public:
  void Parse(std::uint32_t flagWord);
  std::int32_t Value(std::string_view name) const;

protected:
  explicit TFlags(std::span<const TFlagField> fields) : fFields(fields) {}

private:
  std::span<const TFlagField> fFields;
  std::vector<std::pair<std::string, std::int32_t>> fValues;
};

// count adaptive template pixels, each an X and a Y signed byte.
TATPixels ReadATPixels(TStreamReader& reader, std::size_t count);

class TPageInformationFlags : public TFlags {
public:
  TPageInformationFlags();
};

class TRegionFlags : public TFlags {
public:
  TRegionFlags();
};

class TSegment : public TObject {
public:
  // The segment keeps the decoders that are current at its creation: it reads its data with them.
  TSegment(TJBIG2StreamDecoder& decoder, std::unique_ptr<TSegmentHeader> header);

  // Reads and decodes the segment's data from the reader's position.
  virtual void ReadData() = 0;

  TSegmentHeader& Header() { return *fHeader; }
  const TSegmentHeader& Header() const { return *fHeader; }

protected:
  TStreamReader& Reader();
  // The page information of the segment's page; EJBIG2Error when there is none.
  TPageInformationSegment& Page() const;

  TJBIG2StreamDecoder& fDecoder;
  TJBIG2Decoders& fDecoders;
  std::unique_ptr<TSegmentHeader> fHeader;
};

class TPageInformationSegment : public TSegment {
public:
  using TSegment::TSegment;
  void ReadData() override;

  // -1 for a striped page of unknown height.
  std::int64_t PageHeight() const { return fPageHeight; }
  const TPageInformationFlags& Flags() const { return fFlags; }
  TJBIG2Bitmap* PageBitmap() const { return fPageBitmap; }
  // Grows a striped page of unknown height, filling with the default pixel value.
  void GrowTo(std::int64_t height);

private:
  std::int64_t fPageHeight = 0;
  std::int64_t fPageWidth = 0;
  std::uint32_t fYResolution = 0;
  std::uint32_t fXResolution = 0;
  TPageInformationFlags fFlags;
  std::uint16_t fStriping = 0;
  TJBIG2Bitmap* fPageBitmap = nullptr;
};

class TRegionSegment : public TSegment {
public:
  using TSegment::TSegment;
  // Reads the region segment information field (T.88 7.4.1); subclasses call it first.
  void ReadData() override;

protected:
  // Grows a striped page of unknown height down to the region's bottom.
  void GrowPage();
  // Composes an immediate region onto its page with the external combination operator, growing a striped
  // page of unknown height to take it; keeps an intermediate one for the segments that refer to it.
  void PlaceRegion(TJBIG2Bitmap& region, bool immediate);

  std::int64_t fDataStart = 0;
  std::int64_t fRegionWidth = 0;
  std::int64_t fRegionHeight = 0;
  std::int32_t fRegionX = 0;
  std::int32_t fRegionY = 0;
  TRegionFlags fRegionFlags;
};

// The end of a stripe of a page of unknown height: the page is at least as high as the stripe's end row.
class TEndOfStripeSegment : public TSegment {
public:
  using TSegment::TSegment;
  void ReadData() override;
};

// Every segment whose data is passed over: end of page, extensions, profiles and unknown types.
class TExtensionSegment : public TSegment {
public:
  using TSegment::TSegment;
  void ReadData() override {}
};

}  // namespace pvx
