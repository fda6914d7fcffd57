#include "engine/images/dithering.h"

#include <algorithm>
#include <utility>

namespace pvx {

bool TMonochromeLookup::IsWhite(std::int32_t r, std::int32_t g, std::int32_t b) {
  return 77 * r + 150 * g + 29 * b > 127 * 256;
}

std::uint8_t TMonochromeLookup::LookupColor(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t& outR,
                                            std::int32_t& outG, std::int32_t& outB) const {
  const bool white = IsWhite(r, g, b);
  outR = outG = outB = white ? 255 : 0;
  return white ? 1 : 0;
}

TDitherEngine::TDitherEngine(std::int32_t width, const TColorLookup& lookup) : fLookup(lookup), fWidth(width) {}

std::uint8_t TDitherEngine::MapPixel(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t& outR,
                                     std::int32_t& outG, std::int32_t& outB) {
  const std::uint8_t index = fLookup.LookupColor(r, g, b, outR, outG, outB);
  fColumn += fDirection;
  return index;
}

void TDitherEngine::StartRow() {
  fDirection = -fDirection;
  fColumn = fDirection > 0 ? 0 : fWidth - 1;
}

T5by3Ditherer::T5by3Ditherer(std::int32_t width, const TColorLookup& lookup, std::int32_t divisor)
    : TDitherEngine(width, lookup), fDivisor(divisor) {
  for (auto& channel : fErrors)
    for (auto& row : channel) row.assign(static_cast<std::size_t>(width) + 4, 0);
}

T5by3Ditherer::TErrorRows T5by3Ditherer::RowsAtCursor(int channel) {
  auto& rows = fErrors[static_cast<std::size_t>(channel)];
  return {rows[0].data() + fCursor, rows[1].data() + fCursor, rows[2].data() + fCursor};
}

std::uint8_t T5by3Ditherer::MapPixel(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t& outR,
                                     std::int32_t& outG, std::int32_t& outB) {
  std::int32_t adjusted[3] = {r, g, b};
  for (int channel = 0; channel < 3; ++channel) {
    const std::int32_t error = *RowsAtCursor(channel).Current;
    adjusted[channel] = std::clamp(adjusted[channel] + (error + fDivisor / 2) / fDivisor, 0, 255);
  }
  const std::uint8_t index = TDitherEngine::MapPixel(adjusted[0], adjusted[1], adjusted[2], outR, outG, outB);
  const std::int32_t chosen[3] = {outR, outG, outB};
  for (int channel = 0; channel < 3; ++channel) {
    const std::int32_t error = adjusted[channel] - chosen[channel];
    if (error != 0) SpreadError(RowsAtCursor(channel), error);
  }
  fCursor += Direction();
  return index;
}

void T5by3Ditherer::StartRow() {
  for (auto& rows : fErrors) {
    std::fill(rows[0].begin(), rows[0].end(), 0);
    std::swap(rows[0], rows[1]);  // next becomes current
    std::swap(rows[1], rows[2]);  // after becomes next, the cleared row becomes after
  }
  TDitherEngine::StartRow();
  fCursor = Direction() > 0 ? 2 : Width() + 1;
}

void TStuckiDitherer::SpreadError(const TErrorRows& rows, std::int32_t error) {
  Cell(rows.Current, 1) += 8 * error;
  Cell(rows.Current, 2) += 4 * error;
  static constexpr std::int32_t kBelow[5] = {2, 4, 8, 4, 2};
  static constexpr std::int32_t kTwoBelow[5] = {1, 2, 4, 2, 1};
  for (std::int32_t offset = -2; offset <= 2; ++offset) {
    Cell(rows.Next, offset) += kBelow[offset + 2] * error;
    Cell(rows.After, offset) += kTwoBelow[offset + 2] * error;
  }
}

void DitherToMonochrome(const TBitmap& source, TBitmap& target) {
  TBitmap converted;
  const TBitmap* pixels = &source;
  if (source.PixelFormat() != TPixelFormat::pf24bit) {
    converted = source;
    converted.SetPixelFormat(TPixelFormat::pf24bit);
    pixels = &converted;
  }
  const std::int32_t width = pixels->Width();
  target = TBitmap(width, pixels->Height(), TPixelFormat::pf8bit);
  target.SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
  const TMonochromeLookup lookup;
  TStuckiDitherer ditherer(width, lookup);
  for (std::int32_t y = 0; y < pixels->Height(); ++y) {
    const std::uint8_t* in = pixels->ScanLine(y);
    std::uint8_t* out = target.ScanLine(y);
    for (std::int32_t x = ditherer.Column(); x >= 0 && x < width; x = ditherer.Column()) {
      const std::uint8_t* pixel = in + static_cast<std::size_t>(x) * 3;
      std::int32_t r, g, b;
      out[x] = ditherer.MapPixel(pixel[2], pixel[1], pixel[0], r, g, b);
    }
    ditherer.StartRow();
  }
}

}  // namespace pvx
