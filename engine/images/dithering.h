// Error-diffusion dithering of 24-bit bitmaps onto a small palette. The colour choice (a colour lookup) is
// kept apart from the diffusion (a dither engine), so that other palettes or kernels slot in; the one pair
// in use dithers page images to black and white with the Stucki kernel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/tobject.h"
#include "platform/gdi/bitmap.h"

namespace pvx {

class TColorLookup : public TObject {
public:
  explicit TColorLookup(std::int32_t colorCount) : fColorCount(colorCount) {}

  // The palette index of the colour chosen for (r, g, b); out* receive that colour.
  virtual std::uint8_t LookupColor(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t& outR,
                                   std::int32_t& outG, std::int32_t& outB) const = 0;

  std::int32_t ColorCount() const { return fColorCount; }

private:
  std::int32_t fColorCount;
};

// Black (index 0) and white (index 1), split at half of the weighted luminance.
class TMonochromeLookup : public TColorLookup {
public:
  TMonochromeLookup() : TColorLookup(2) {}

  std::uint8_t LookupColor(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t& outR, std::int32_t& outG,
                           std::int32_t& outB) const override;

  // Whether the lookup chooses white for (r, g, b).
  static bool IsWhite(std::int32_t r, std::int32_t g, std::int32_t b);
};

// Walks the pixels of a row, alternating its direction from row to row.
class TDitherEngine : public TObject {
public:
  // lookup is not owned and must outlive the engine.
  TDitherEngine(std::int32_t width, const TColorLookup& lookup);

  // The palette index for the current pixel; the column then moves one step in the current direction.
  virtual std::uint8_t MapPixel(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t& outR,
                                std::int32_t& outG, std::int32_t& outB);
  // Reverses the direction and moves to the start of the next row.
  virtual void StartRow();

  std::int32_t Direction() const { return fDirection; }
  std::int32_t Column() const { return fColumn; }
  std::int32_t Width() const { return fWidth; }

private:
  std::int32_t fDirection = 1;
  std::int32_t fColumn = 0;
  const TColorLookup& fLookup;
  std::int32_t fWidth;
};

// Diffusion over the current row and the two rows below, up to two columns either side of the pixel.
class T5by3Ditherer : public TDitherEngine {
public:
  T5by3Ditherer(std::int32_t width, const TColorLookup& lookup, std::int32_t divisor);

  std::uint8_t MapPixel(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t& outR, std::int32_t& outG,
                        std::int32_t& outB) override;
  void StartRow() override;

protected:
  // One channel's error rows at the cursor: the current row, the next and the one after; index 0 is the
  // cursor's cell, offsets count in the direction of travel through Cell().
  struct TErrorRows {
    std::int32_t* Current;
    std::int32_t* Next;
    std::int32_t* After;
  };
  // The cell at offset steps from the cursor in the direction of travel.
  std::int32_t& Cell(std::int32_t* cursor, std::int32_t offset) const { return cursor[offset * Direction()]; }

  virtual void SpreadError(const TErrorRows& rows, std::int32_t error) = 0;

private:
  TErrorRows RowsAtCursor(int channel);

  // Per channel: current row, next row, row after; each width + 4 cells, two cells of margin either side.
  std::array<std::array<std::vector<std::int32_t>, 3>, 3> fErrors;
  std::int32_t fCursor = 2;
  std::int32_t fDivisor;
};

class TStuckiDitherer : public T5by3Ditherer {
public:
  TStuckiDitherer(std::int32_t width, const TColorLookup& lookup) : T5by3Ditherer(width, lookup, 42) {}

protected:
  void SpreadError(const TErrorRows& rows, std::int32_t error) override;
};

// Dithers a bitmap (taken as 24-bit) to black and white: target becomes an 8-bit bitmap of the source size
// holding 0 (black) or 1 (white) per pixel, with a black and a white palette entry. Rows alternate direction.
void DitherToMonochrome(const TBitmap& source, TBitmap& target);

}  // namespace pvx
