#include "engine/images/jbig2_stream_decoder.h"

#include <algorithm>
#include <limits>

#include "engine/images/image_limits.h"
#include "engine/images/jbig2_code_table_segment.h"
#include "engine/images/jbig2_error.h"
#include "engine/images/jbig2_halftone_segments.h"
#include "engine/images/jbig2_region_segments.h"
#include "engine/images/jbig2_text_segments.h"

namespace pvx {

namespace {

constexpr std::string_view kFileId = "\x97\x4A\x42\x32\x0D\x0A\x1A\x0A";

enum TSegmentType {
  kSymbolDictionary = 0,
  kIntermediateTextRegion = 4,
  kImmediateTextRegion = 6,
  kImmediateLosslessTextRegion = 7,
  kPatternDictionary = 16,
  kIntermediateHalftoneRegion = 20,
  kImmediateHalftoneRegion = 22,
  kImmediateLosslessHalftoneRegion = 23,
  kIntermediateGenericRegion = 36,
  kImmediateGenericRegion = 38,
  kImmediateLosslessGenericRegion = 39,
  kIntermediateRefinementRegion = 40,
  kImmediateRefinementRegion = 42,
  kImmediateLosslessRefinementRegion = 43,
  kPageInformation = 48,
  kEndOfStripe = 50,
  kEndOfFile = 51,
  kCodeTable = 53,
};

}  // namespace

TJBIG2StreamDecoder::TJBIG2StreamDecoder() = default;
TJBIG2StreamDecoder::~TJBIG2StreamDecoder() = default;

void TJBIG2StreamDecoder::SetPageLimit(std::int64_t width, std::int64_t height) {
  fMaxPageWidth = std::max<std::int64_t>(width, 1);
  fMaxPageHeight = std::max<std::int64_t>(height, 1);
  // Symbol and pattern dictionaries, and regions partly off the page, may outgrow the page a little; a
  // floor keeps small images with large shared dictionaries decodable.
  constexpr std::int64_t kBudgetFloor = std::int64_t{1} << 24;
  const std::int64_t page = std::min(fMaxPageWidth, kMaxImagePixels) * std::min(fMaxPageHeight, kMaxImagePixels);
  fFactory.SetPixelBudget(std::max(kBudgetFloor, 4 * page));
}

void TJBIG2StreamDecoder::UseData(std::string_view data) {
  fReaders.push_back(std::make_unique<TStreamReader>(data));
  fDecoders.push_back(std::make_unique<TJBIG2Decoders>(*fReaders.back()));
}

void TJBIG2StreamDecoder::DecodeStream(std::string_view data) {
  fSegments.clear();
  fSegmentsByNumber.clear();
  fPagesByNumber.clear();
  fIntermediateBitmaps.clear();
  fPageCount = -1;
  UseData(data);
  if (data.starts_with(kFileId)) {
    // A stand-alone file: its header says how it is organised, and it needs no globals.
    TStreamReader& reader = Reader();
    reader.Skip(static_cast<std::int64_t>(kFileId.size()));
    const std::uint8_t flags = reader.GetByte();
    fRandomAccess = (flags & 1) == 0;
    fPageCountKnown = (flags & 2) == 0;
    if (fPageCountKnown) {
      fPageCount = static_cast<std::int32_t>(
          std::min<std::uint32_t>(reader.GetUInt32(), std::numeric_limits<std::int32_t>::max()));
    }
  } else {
    fRandomAccess = false;
    fPageCountKnown = true;
    fPageCount = 1;
    if (!fGlobals.empty()) {
      UseData(fGlobals);
      ParseSegments(false);
      UseData(data);
    }
  }
  ParseSegments(fRandomAccess);
  if (!fPageCountKnown) {
    fPageCount = static_cast<std::int32_t>(std::count_if(fSegments.begin(), fSegments.end(), [](const auto& segment) {
      return segment->Header().SegmentType == kPageInformation;
    }));
  }
}

void TJBIG2StreamDecoder::ParseSegments(bool randomAccess) {
  TStreamReader& reader = Reader();
  std::vector<TSegment*> pending;
  while (!reader.AtEnd()) {
    auto header = std::make_unique<TSegmentHeader>();
    // A header cut short by the end of the data ends the stream like an end-of-file segment.
    if (!ReadSegmentHeader(*header) || header->SegmentType == kEndOfFile) break;
    std::unique_ptr<TSegment> segment = CreateSegment(std::move(header));
    if (randomAccess) {
      pending.push_back(segment.get());
    } else {
      ReadSegmentData(*segment);
    }
    fSegmentsByNumber.try_emplace(segment->Header().SegmentNumber, segment.get());
    if (auto* page = dynamic_cast<TPageInformationSegment*>(segment.get())) {
      fPagesByNumber.try_emplace(page->Header().PageAssociation, page);
    }
    fSegments.push_back(std::move(segment));
  }
  // Random-access organisation: the data parts follow all headers, in the same order.
  for (TSegment* segment : pending) {
    if (reader.AtEnd()) break;
    ReadSegmentData(*segment);
  }
}

bool TJBIG2StreamDecoder::ReadSegmentHeader(TSegmentHeader& header) {
  TStreamReader& reader = Reader();
  header.SegmentNumber = reader.GetUInt32();
  const std::uint8_t flags = reader.GetByte();
  header.SegmentType = flags & 0x3F;
  header.PageAssociationSizeFlag = (flags & 0x40) != 0;
  const std::uint8_t countByte = reader.GetByte();
  std::uint32_t count = countByte >> 5;
  if (count <= 4) {
    header.RetentionFlags.push_back(countByte & 0x1F);
  } else if (count == 7) {
    reader.Skip(-1);
    count = reader.GetUInt32() & 0x1FFFFFFF;
  }
  // Every count and list is checked against the bytes left before anything is sized by it.
  const std::int64_t retentionBytes = count > 4 && countByte >> 5 == 7 ? (std::int64_t{count} + 8) / 8 : 0;
  const int referenceSize = header.SegmentNumber <= 256 ? 1 : header.SegmentNumber <= 65536 ? 2 : 4;
  if (reader.Position() + retentionBytes + std::int64_t{count} * referenceSize > reader.Length()) return false;
  for (std::int64_t i = 0; i < retentionBytes; ++i) header.RetentionFlags.push_back(reader.GetByte());
  header.ReferredToSegmentCount = count;
  header.ReferredToSegments.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    header.ReferredToSegments.push_back(referenceSize == 1   ? reader.GetByte()
                                        : referenceSize == 2 ? reader.GetUInt16()
                                                             : reader.GetUInt32());
  }
  header.PageAssociation = header.PageAssociationSizeFlag ? reader.GetUInt32() : reader.GetByte();
  // Every header has a data length, the end-of-file segment's too: in random-access files its data part
  // (empty) sits among the others.
  header.DataLength = reader.GetUInt32();
  return reader.Position() <= reader.Length();
}

std::unique_ptr<TSegment> TJBIG2StreamDecoder::CreateSegment(std::unique_ptr<TSegmentHeader> header) {
  switch (header->SegmentType) {
    case kSymbolDictionary:
      return std::make_unique<TSymbolDictionarySegment>(*this, std::move(header));
    case kIntermediateTextRegion:
    case kImmediateTextRegion:
    case kImmediateLosslessTextRegion:
      return std::make_unique<TTextRegionSegment>(*this, std::move(header));
    case kPatternDictionary:
      return std::make_unique<TPatternDictionarySegment>(*this, std::move(header));
    case kIntermediateHalftoneRegion:
    case kImmediateHalftoneRegion:
    case kImmediateLosslessHalftoneRegion:
      return std::make_unique<THalftoneRegionSegment>(*this, std::move(header));
    case kIntermediateGenericRegion:
    case kImmediateGenericRegion:
    case kImmediateLosslessGenericRegion:
      return std::make_unique<TGenericRegionSegment>(*this, std::move(header));
    case kIntermediateRefinementRegion:
    case kImmediateRefinementRegion:
    case kImmediateLosslessRefinementRegion:
      return std::make_unique<TRefinementRegionSegment>(*this, std::move(header));
    case kPageInformation:
      return std::make_unique<TPageInformationSegment>(*this, std::move(header));
    case kEndOfStripe:
      return std::make_unique<TEndOfStripeSegment>(*this, std::move(header));
    case kCodeTable:
      return std::make_unique<TCodeTableSegment>(*this, std::move(header));
    default:
      return std::make_unique<TExtensionSegment>(*this, std::move(header));
  }
}

// Each segment's data is read within its stated length, and the next header is read right after that data
// whatever the segment's decoding consumed. A generic region of unknown length finds its own end and states
// it in its header.
void TJBIG2StreamDecoder::ReadSegmentData(TSegment& segment) {
  TStreamReader& reader = Reader();
  const std::int64_t start = reader.Position();
  const TSegmentHeader& header = segment.Header();
  if (header.DataLength != kJBIG2UnknownLength) reader.SetLimit(start + header.DataLength);
  fFactory.ChargeStep();
  segment.ReadData();
  reader.SetLimit(reader.Length());
  reader.SetPosition(header.DataLength != kJBIG2UnknownLength ? start + header.DataLength : reader.Length());
}

TSegment* TJBIG2StreamDecoder::FindSegmentByNumber(std::uint32_t number) const {
  const auto found = fSegmentsByNumber.find(number);
  return found != fSegmentsByNumber.end() ? found->second : nullptr;
}

TPageInformationSegment* TJBIG2StreamDecoder::FindPageInfo(std::uint32_t page) const {
  const auto found = fPagesByNumber.find(page);
  return found != fPagesByNumber.end() ? found->second : nullptr;
}

TJBIG2Bitmap* TJBIG2StreamDecoder::FindIntermediateBitmap(std::uint32_t number) const {
  for (TJBIG2Bitmap* bitmap : fIntermediateBitmaps) {
    if (bitmap->BitmapNumber() == number) return bitmap;
  }
  return nullptr;
}

TJBIG2Bitmap* TJBIG2StreamDecoder::FirstPageBitmap() const {
  const TPageInformationSegment* page = FindPageInfo(1);
  return page != nullptr ? page->PageBitmap() : nullptr;
}

}  // namespace pvx
