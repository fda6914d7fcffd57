#include "engine/images/jbig2_segments.h"

#include <algorithm>

#include "engine/images/jbig2_bitmap.h"
#include "engine/images/jbig2_error.h"
#include "engine/images/jbig2_stream_decoder.h"
#include "engine/images/jbig2_stream_reader.h"

namespace pvx {

namespace {

constexpr TFlagField kPageInformationFields[] = {{"DEFAULT_PIXEL_VALUE", 2, 1}, {"DEFAULT_COMBINATION_OPERATOR", 3, 2}};
constexpr TFlagField kRegionFields[] = {{"EXTERNAL_COMBINATION_OPERATOR", 0, 3}};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

void TFlags::Parse(std::uint32_t flagWord) {
  fValues.clear();
  for (const TFlagField& field : fFields) {
    std::int32_t value = static_cast<std::int32_t>((flagWord >> field.Shift) & ((1u << field.Width) - 1));
    if (field.Signed && value >= (1 << (field.Width - 1))) value -= 1 << field.Width;
    fValues.emplace_back(field.Name, value);
  }
}

std::int32_t TFlags::Value(std::string_view name) const {
  for (const auto& [fieldName, value] : fValues) {
    if (SameName(fieldName, name)) return value;
  }
  return 0;
}

TATPixels ReadATPixels(TStreamReader& reader, std::size_t count) {
  TATPixels pixels(count);
  for (TATPixel& pixel : pixels) {
    pixel.X = reader.GetInt8();
    pixel.Y = reader.GetInt8();
  }
  return pixels;
}

TPageInformationFlags::TPageInformationFlags() : TFlags(kPageInformationFields) {}

TRegionFlags::TRegionFlags() : TFlags(kRegionFields) {}

TSegment::TSegment(TJBIG2StreamDecoder& decoder, std::unique_ptr<TSegmentHeader> header)
    : fDecoder(decoder), fDecoders(decoder.Decoders()), fHeader(std::move(header)) {}

TStreamReader& TSegment::Reader() { return fDecoders.Reader; }

void TPageInformationSegment::ReadData() {
  TStreamReader& reader = Reader();
  fPageWidth = reader.GetUInt32();
  const std::uint32_t height = reader.GetUInt32();
  fXResolution = reader.GetUInt32();
  fYResolution = reader.GetUInt32();
  fFlags.Parse(reader.GetByte());
  fStriping = reader.GetUInt16();
  // A striped page of unknown height starts as high as its largest stripe and grows with its regions.
  fPageHeight = height == kJBIG2UnknownLength ? -1 : std::int64_t{height};
  // A page larger than its user can draw is decoded only as far as it is drawn: regions are clipped to it.
  fPageWidth = std::min(fPageWidth, fDecoder.MaxPageWidth());
  if (fPageHeight > fDecoder.MaxPageHeight()) fPageHeight = fDecoder.MaxPageHeight();
  // A page of unknown height must be striped; one that does not say so is taken as striped with the
  // largest stripe size there is.
  const std::int64_t maxStripe = (fStriping & 0x8000) != 0 ? std::int64_t{fStriping & 0x7FFF} : 0x7FFF;
  const std::int64_t firstHeight = fPageHeight < 0 ? maxStripe : fPageHeight;
  fPageBitmap = fDecoder.Factory().NewBitmap(fPageWidth, std::min(firstHeight, fDecoder.MaxPageHeight()));
  // A new bitmap is already 0; leaving it unwritten keeps the pages of a blank page unused.
  if (fFlags.Value("DEFAULT_PIXEL_VALUE") != 0) fPageBitmap->Fill(1);
}

void TRegionSegment::ReadData() {
  TStreamReader& reader = Reader();
  fDataStart = reader.Position();
  fRegionWidth = reader.GetUInt32();
  fRegionHeight = reader.GetUInt32();
  fRegionX = reader.GetInt32();
  fRegionY = reader.GetInt32();
  fRegionFlags.Parse(reader.GetByte());
}

TPageInformationSegment& TSegment::Page() const {
  TPageInformationSegment* page = fDecoder.FindPageInfo(fHeader->PageAssociation);
  if (page == nullptr || page->PageBitmap() == nullptr) throw EJBIG2Error("region on a page without page information");
  return *page;
}

void TPageInformationSegment::GrowTo(std::int64_t height) {
  height = std::min(height, fDecoder.MaxPageHeight());
  if (fPageHeight < 0) fPageBitmap->GrowTo(height, static_cast<std::uint8_t>(fFlags.Value("DEFAULT_PIXEL_VALUE")));
}

void TRegionSegment::GrowPage() { Page().GrowTo(std::int64_t{fRegionY} + fRegionHeight); }

void TEndOfStripeSegment::ReadData() { Page().GrowTo(std::int64_t{Reader().GetUInt32()} + 1); }

void TRegionSegment::PlaceRegion(TJBIG2Bitmap& region, bool immediate) {
  if (immediate) {
    GrowPage();
    Page().PageBitmap()->Compose(region, fRegionX, fRegionY, fRegionFlags.Value("EXTERNAL_COMBINATION_OPERATOR"));
  } else {
    region.SetBitmapNumber(fHeader->SegmentNumber);
    fDecoder.AddIntermediateBitmap(&region);
  }
}

}  // namespace pvx
