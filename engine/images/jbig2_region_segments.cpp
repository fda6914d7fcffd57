#include "engine/images/jbig2_region_segments.h"

#include <algorithm>

#include "engine/images/jbig2_decoders.h"
#include "engine/images/jbig2_error.h"
#include "engine/images/jbig2_stream_decoder.h"

namespace pvx {

namespace {

constexpr TFlagField kGenericRegionFields[] = {{"MMR", 0, 1}, {"GB_TEMPLATE", 1, 2}, {"TPGDON", 3, 1}};
constexpr TFlagField kRefinementRegionFields[] = {{"GR_TEMPLATE", 0, 1}, {"TPGDON", 1, 1}};

// The region segment information field and the flag byte come before the data of a region.
constexpr std::int64_t kRegionHeaderBytes = 18;
constexpr std::int64_t kRowCountBytes = 4;

bool IsImmediate(int segmentType) { return (segmentType & 2) != 0; }

// The number of bytes from the reader's position up to the end marker, or -1 when there is none.
std::int64_t FindEndMarker(const TStreamReader& reader, std::string_view marker) {
  const std::string_view data = reader.Remaining();
  const std::size_t found = data.find(marker);
  return found == std::string_view::npos ? -1 : static_cast<std::int64_t>(found);
}

}  // namespace

TGenericRegionFlags::TGenericRegionFlags() : TFlags(kGenericRegionFields) {}

TRefinementRegionFlags::TRefinementRegionFlags() : TFlags(kRefinementRegionFields) {}

void TGenericRegionSegment::ReadData() {
  TRegionSegment::ReadData();
  TStreamReader& reader = Reader();
  fGenericRegionFlags.Parse(reader.GetByte());
  const bool mmr = fGenericRegionFlags.Value("MMR") != 0;
  const int gbTemplate = fGenericRegionFlags.Value("GB_TEMPLATE");
  TATPixels at;
  if (!mmr) {
    at = ReadATPixels(reader, gbTemplate == 0 ? 4 : 1);
    fDecoders.Arithmetic.ResetGenericContexts(gbTemplate, nullptr);
  }
  std::int64_t mmrDataLength = std::int64_t{fHeader->DataLength} - kRegionHeaderBytes;
  if (fHeader->DataLength == kJBIG2UnknownLength) ReadUnknownLength(mmr, mmrDataLength);
  if (mmr) {
    fDecoders.MMR.CheckRows(fRegionWidth, fRegionHeight, mmrDataLength);
  } else {
    fDecoders.Arithmetic.InitDecoder();
  }
  TJBIG2Bitmap* region = fDecoder.Factory().NewBitmap(fRegionWidth, fRegionHeight);
  region->DecodeGeneric(fDecoders, mmr, gbTemplate, mmrDataLength, at, nullptr,
                        fGenericRegionFlags.Value("TPGDON") != 0);
  PlaceRegion(*region, IsImmediate(fHeader->SegmentType));
}

// The data of unknown length ends with a marker and a row count (T.88 7.4.6.4): finding them gives the segment
// its length, and the count gives the region's height, which its information may leave unknown. Data that
// stops before the marker (a stream cut at the end of its last region) is decoded as far as it goes, on a
// region of unknown height reaching down to the bottom of the page.
void TGenericRegionSegment::ReadUnknownLength(bool mmr, std::int64_t& mmrDataLength) {
  TStreamReader& reader = Reader();
  const std::string_view data = reader.Remaining();
  const std::int64_t length = FindEndMarker(reader, mmr ? std::string_view("\x00\x00", 2) : "\xFF\xAC");
  std::int64_t total = 0;
  if (length >= 0) {
    const std::int64_t rowCountAt = length + 2;
    if (rowCountAt + kRowCountBytes <= static_cast<std::int64_t>(data.size())) {
      const std::uint32_t rows =
          TStreamReader(data.substr(static_cast<std::size_t>(rowCountAt), kRowCountBytes)).GetUInt32();
      if (rows > fRegionHeight) throw EJBIG2Error("generic region with more rows than it states");
      fRegionHeight = rows;
    }
    mmrDataLength = length;
    total = reader.Position() - fDataStart + length + 2 + kRowCountBytes;
    reader.SetLimit(reader.Position() + length);
  } else {
    mmrDataLength = static_cast<std::int64_t>(data.size());
    total = reader.Position() - fDataStart + mmrDataLength;
    if (fRegionHeight == kJBIG2UnknownLength) {
      fRegionHeight = std::max<std::int64_t>(0, std::int64_t{Page().PageBitmap()->Height()} - fRegionY);
    }
  }
  fHeader->DataLength = static_cast<std::uint32_t>(std::min<std::int64_t>(total, kJBIG2UnknownLength - 1));
}

void TRefinementRegionSegment::ReadData() {
  TRegionSegment::ReadData();
  TStreamReader& reader = Reader();
  fRefinementRegionFlags.Parse(reader.GetByte());
  const int grTemplate = fRefinementRegionFlags.Value("GR_TEMPLATE");
  const TATPixels at = grTemplate == 0 ? ReadATPixels(reader, 2) : TATPixels{};
  const bool immediate = IsImmediate(fHeader->SegmentType);
  const std::vector<std::uint32_t>& referred = fHeader->ReferredToSegments;
  if (referred.empty() || immediate) GrowPage();
  if (referred.size() > 1) return;
  const TJBIG2Bitmap* reference = nullptr;
  if (referred.empty()) {
    reference = Page().PageBitmap()->Extract(
        fRegionX, fRegionY, static_cast<std::int32_t>(std::min<std::int64_t>(fRegionHeight, INT32_MAX)),
        static_cast<std::int32_t>(std::min<std::int64_t>(fRegionWidth, INT32_MAX)));
  } else {
    reference = fDecoder.FindIntermediateBitmap(referred[0]);
    if (reference == nullptr) throw EJBIG2Error("refinement of a region that is not there");
  }
  fDecoders.Arithmetic.ResetRefinementContexts(grTemplate, nullptr);
  fDecoders.Arithmetic.InitDecoder();
  TJBIG2Bitmap* region = fDecoder.Factory().NewBitmap(fRegionWidth, fRegionHeight);
  region->DecodeRefinement(fDecoders.Arithmetic, grTemplate, fRefinementRegionFlags.Value("TPGDON") != 0, at, 0, 0,
                           *reference);
  PlaceRegion(*region, immediate);
}

}  // namespace pvx
