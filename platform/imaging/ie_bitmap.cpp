/*
 * Allocates one zeroed buffer for the whole bitmap and fills its one-bit rows in place, both
 * governed by the row length the constructor sets.
 */
#include "platform/imaging/ie_bitmap.h"

#include <stdexcept>

namespace pvx {

TIEBitmap::TIEBitmap(std::int32_t width, std::int32_t height, TIEPixelFormat pixelFormat)
    : fWidth(width), fHeight(height), fPixelFormat(pixelFormat) {
  // Widening before multiplying keeps the product of two large sides from overflowing 32 bits.
  if (width <= 0 || height <= 0 || std::int64_t{width} * height > kMaxPixels)
    throw std::length_error("bitmap size " + std::to_string(width) + " x " + std::to_string(height) +
                            " is empty or too large");
  fRowLength = pixelFormat == TIEPixelFormat::ie1g ? (std::int64_t{width} + 7) / 8 : std::int64_t{width} * 3;
  fPixels.assign(static_cast<std::size_t>(fRowLength * height), '\0');
}

void TIEBitmap::SetOneBitRow(std::int32_t row, const std::uint8_t* source, bool setBitIsBlack) {
  std::uint8_t* target = Scanline(row);
  for (std::int64_t i = 0; i < fRowLength; ++i)
    target[i] = static_cast<std::uint8_t>(setBitIsBlack ? ~source[i] : source[i]);
  // Ten pixels take two bytes, so spare is 6 and the mask 0xC0; it comes after the copy because
  // inverting turns clear padding bits into set ones.
  if (const int spare = static_cast<int>(fRowLength * 8 - fWidth))
    target[fRowLength - 1] &= static_cast<std::uint8_t>(0xFF << spare);
}

}  // namespace pvx
