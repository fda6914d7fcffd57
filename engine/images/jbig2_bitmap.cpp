#include "engine/images/jbig2_bitmap.h"

#include <algorithm>

#include "engine/images/image_limits.h"
#include "engine/images/jbig2_error.h"

namespace pvx {

namespace {

// All bitmaps of one decode together: a page at the pixel budget and a region as large.
constexpr std::int64_t kAllocationsPerBudget = 2;
// Enough to make, decode and compose a page at the pixel budget and a region as large, and to end any
// hostile loop in seconds.
constexpr std::int64_t kWorkPerBudget = 4;

std::uint8_t Combine(std::uint8_t source, std::uint8_t target, int combinationOperator) {
  switch (combinationOperator) {
    case 0:
      return source | target;
    case 1:
      return source & target;
    case 2:
      return source ^ target;
    case 3:
      return source == target ? 1 : 0;
    case 4:
      return source;
    default:
      return target;
  }
}

}  // namespace

TJBIG2Bitmap::TJBIG2Bitmap(TJBIG2BitmapFactory& factory, std::int32_t width, std::int32_t height)
    : fFactory(&factory),
      fWidth(width),
      fHeight(height),
      fPixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

void TJBIG2Bitmap::Fill(std::uint8_t value) { std::fill(fPixels.begin(), fPixels.end(), value); }

void TJBIG2Bitmap::Compose(const TJBIG2Bitmap& source, std::int32_t x, std::int32_t y, int combinationOperator) {
  if (combinationOperator < 0 || combinationOperator > 4) return;
  const std::int64_t left = std::max<std::int64_t>(0, x);
  const std::int64_t top = std::max<std::int64_t>(0, y);
  const std::int64_t right = std::min<std::int64_t>(fWidth, std::int64_t{x} + source.fWidth);
  const std::int64_t bottom = std::min<std::int64_t>(fHeight, std::int64_t{y} + source.fHeight);
  if (left >= right || top >= bottom) return;
  fFactory->ChargeWork((right - left) * (bottom - top));
  for (std::int64_t row = top; row < bottom; ++row) {
    const std::uint8_t* from = source.Row(static_cast<std::int32_t>(row - y)) + (left - x);
    std::uint8_t* to = Row(static_cast<std::int32_t>(row)) + left;
    for (std::int64_t i = 0; i < right - left; ++i) to[i] = Combine(from[i], to[i], combinationOperator);
  }
}

TJBIG2Bitmap* TJBIG2Bitmap::Extract(std::int32_t x, std::int32_t y, std::int32_t height, std::int32_t width) const {
  TJBIG2Bitmap* result = fFactory->NewBitmap(width, height);
  const std::int64_t left = std::max<std::int64_t>(0, x);
  const std::int64_t top = std::max<std::int64_t>(0, y);
  const std::int64_t right = std::min<std::int64_t>(fWidth, std::int64_t{x} + width);
  const std::int64_t bottom = std::min<std::int64_t>(fHeight, std::int64_t{y} + height);
  if (left >= right) return result;
  for (std::int64_t row = top; row < bottom; ++row) {
    const std::uint8_t* from = Row(static_cast<std::int32_t>(row)) + left;
    std::copy(from, from + (right - left), result->Row(static_cast<std::int32_t>(row - y)) + (left - x));
  }
  return result;
}

void TJBIG2Bitmap::GrowTo(std::int64_t height, std::uint8_t fill) {
  if (height <= fHeight) return;
  if (height * fWidth > fFactory->PixelBudget() || height > fFactory->PixelBudget())
    throw EJBIG2Error("page grows beyond the pixel budget");
  fFactory->ChargeAllocation(std::int64_t{fWidth} * (height - fHeight));
  fPixels.resize(static_cast<std::size_t>(fWidth) * static_cast<std::size_t>(height), fill);
  fHeight = static_cast<std::int32_t>(height);
}

TJBIG2BitmapFactory::TJBIG2BitmapFactory() : fPixelBudget(kMaxImagePixels) {}

void TJBIG2BitmapFactory::SetPixelBudget(std::int64_t pixels) {
  fPixelBudget = std::clamp<std::int64_t>(pixels, 1, kMaxImagePixels);
}

TJBIG2Bitmap* TJBIG2BitmapFactory::NewBitmap(std::int64_t width, std::int64_t height) {
  if (width < 0 || height < 0 || width > fPixelBudget || height > fPixelBudget) {
    throw EJBIG2Error("bitmap size out of range");
  }
  // An empty bitmap still costs its rows or columns to decode.
  const std::int64_t cost = std::max<std::int64_t>(width, 1) * std::max<std::int64_t>(height, 1);
  if (cost > fPixelBudget) throw EJBIG2Error("bitmap size out of range");
  ChargeAllocation(cost);
  fBitmaps.push_back(std::unique_ptr<TJBIG2Bitmap>(
      new TJBIG2Bitmap(*this, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height))));
  return fBitmaps.back().get();
}

void TJBIG2BitmapFactory::ChargeAllocation(std::int64_t pixels) {
  fAllocatedPixels += pixels;
  if (pixels > fPixelBudget || fAllocatedPixels > kAllocationsPerBudget * fPixelBudget) {
    throw EJBIG2Error("bitmaps exceed the pixel budget");
  }
  ChargeWork(pixels);
}

void TJBIG2BitmapFactory::ChargeWork(std::int64_t units) {
  fWork += units;
  if (fWork > kWorkPerBudget * fPixelBudget) throw EJBIG2Error("decoding exceeds the work budget");
}

}  // namespace pvx
