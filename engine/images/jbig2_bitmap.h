// The bi-level bitmaps of JBIG2 decoding (one byte, 0 or 1, per pixel; 1 is black), the factory that owns
// them all for one decode, and the region decoding procedures that decode into a bitmap.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/tobject.h"

namespace pvx {

class TArithmeticDecoder;
class TJBIG2BitmapFactory;
struct TJBIG2Decoders;
struct TTextRegionParameters;

using TJBIG2ByteArray = std::vector<std::uint8_t>;

// An adaptive template pixel, relative to the pixel being decoded.
struct TATPixel {
  std::int32_t X;
  std::int32_t Y;
};
using TATPixels = std::vector<TATPixel>;

// Pixel storage from calloc, whose large blocks are pages the system maps zeroed and makes resident only
// when written: a huge region or page that its data leaves blank costs what is drawn on it, not its size.
template <class T>
struct TZeroedAllocator {
  using value_type = T;
  TZeroedAllocator() = default;
  template <class U>
  TZeroedAllocator(const TZeroedAllocator<U>&) {}
  T* allocate(std::size_t count) {
    void* block = std::calloc(count, sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t) { std::free(block); }
  // Value-initialised elements are already the zeros calloc gave.
  template <class U>
  void construct(U*) {}
  template <class U, class... TArgs>
  void construct(U* at, TArgs&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<TArgs>(args)...);
  }
  template <class U>
  bool operator==(const TZeroedAllocator<U>&) const {
    return true;
  }
};

class TJBIG2Bitmap : public TObject {
public:
  std::int32_t Width() const { return fWidth; }
  std::int32_t Height() const { return fHeight; }
  // The segment number of an intermediate region.
  std::uint32_t BitmapNumber() const { return fBitmapNumber; }
  void SetBitmapNumber(std::uint32_t number) { fBitmapNumber = number; }

  // 0 outside the bitmap.
  std::uint8_t Pixel(std::int32_t x, std::int32_t y) const {
    return x >= 0 && y >= 0 && x < fWidth && y < fHeight ? fPixels[Index(x, y)] : 0;
  }
  // Ignored outside the bitmap.
  void SetPixel(std::int32_t x, std::int32_t y, std::uint8_t value) {
    if (x >= 0 && y >= 0 && x < fWidth && y < fHeight) fPixels[Index(x, y)] = value;
  }
  // Row y (0 <= y < height) of width bytes.
  std::uint8_t* Row(std::int32_t y) { return fPixels.data() + Index(0, y); }
  const std::uint8_t* Row(std::int32_t y) const { return fPixels.data() + Index(0, y); }
  void Fill(std::uint8_t value);

  // Combines source onto this bitmap with its top left corner at (x, y): operator 0 OR, 1 AND, 2 XOR,
  // 3 XNOR, 4 REPLACE; 5 to 7 leave this bitmap unchanged. Source pixels outside this bitmap are dropped.
  void Compose(const TJBIG2Bitmap& source, std::int32_t x, std::int32_t y, int combinationOperator);
  // A new bitmap holding the rectangle at (x, y); pixels outside this bitmap read 0.
  TJBIG2Bitmap* Extract(std::int32_t x, std::int32_t y, std::int32_t height, std::int32_t width) const;
  // Appends rows of fill until the bitmap is height rows high.
  void GrowTo(std::int64_t height, std::uint8_t fill);

  // Generic region decoding (T.88 6.2) into this bitmap, whose pixels must be 0. mmrDataLength is the
  // length of MMR data, or -1 when it ends with an end-of-block code. skip may be null.
  void DecodeGeneric(TJBIG2Decoders& decoders, bool mmr, int gbTemplate, std::int64_t mmrDataLength,
                     const TATPixels& at, const TJBIG2Bitmap* skip, bool typicalPrediction);
  // Generic refinement region decoding (T.88 6.3): this bitmap's pixel (x, y) corresponds to the
  // reference's pixel (x - dx, y - dy).
  void DecodeRefinement(TArithmeticDecoder& decoder, int grTemplate, bool typicalPrediction, const TATPixels& at,
                        std::int32_t dy, std::int32_t dx, const TJBIG2Bitmap& reference);
  // Text region decoding (T.88 6.4) into this bitmap.
  void DecodeTextRegion(TJBIG2Decoders& decoders, const TTextRegionParameters& parameters);

private:
  friend class TJBIG2BitmapFactory;
  TJBIG2Bitmap(TJBIG2BitmapFactory& factory, std::int32_t width, std::int32_t height);

  std::size_t Index(std::int32_t x, std::int32_t y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(fWidth) + static_cast<std::size_t>(x);
  }

  TJBIG2BitmapFactory* fFactory;
  std::int32_t fWidth;
  std::int32_t fHeight;
  std::uint32_t fBitmapNumber = 0;
  std::vector<std::uint8_t, TZeroedAllocator<std::uint8_t>> fPixels;
};

// Makes and owns every bitmap of one decode, so that dictionaries, intermediate regions and the page share
// bitmaps freely. It also meters the decode: sizes from the data are checked against the pixel budget
// before anything is allocated, and the work that data-driven loops do is bounded.
class TJBIG2BitmapFactory : public TObject {
public:
  TJBIG2BitmapFactory();
  // Lowers the budget (pixels of one bitmap) from the fixed image budget to what the decode's user can
  // draw; the bounds on all bitmaps together and on work scale with it.
  void SetPixelBudget(std::int64_t pixels);
  std::int64_t PixelBudget() const { return fPixelBudget; }
  // A new bitmap, all pixels 0; EJBIG2Error when the size is negative or beyond the budget.
  TJBIG2Bitmap* NewBitmap(std::int64_t width, std::int64_t height);
  // Counts pixels about to be allocated; EJBIG2Error beyond the budget.
  void ChargeAllocation(std::int64_t pixels);
  // Counts units of work (pixels visited); EJBIG2Error beyond the budget.
  void ChargeWork(std::int64_t units);
  // Counts one round of a data-driven loop (a symbol, an instance, a grid cell, a segment). A round decodes
  // several numbers, so it weighs as much as many pixels: data that keeps decoding padding past its end
  // then ends in well under a second instead of after a billion rounds.
  void ChargeStep() { ChargeWork(kStepWork); }

  static constexpr std::int64_t kStepWork = 64;

private:
  std::vector<std::unique_ptr<TJBIG2Bitmap>> fBitmaps;
  std::int64_t fPixelBudget;
  std::int64_t fAllocatedPixels = 0;
  std::int64_t fWork = 0;
};

}  // namespace pvx
