// The imaging platform's bitmap: rows of pixels, top row first, in one of the two formats that scanned and
// imported pages come in.
#pragma once

#include <cstdint>
#include <string>

namespace pvx {

enum class TIEPixelFormat {
  ie1g,     // one bit a pixel, the leftmost in the most significant bit; 0 black, 1 white
  ie24RGB,  // three bytes a pixel: red, green, blue
};

class TIEBitmap {
public:
  // The most pixels a bitmap may hold; larger images fail to load instead of exhausting memory.
  static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

  TIEBitmap() = default;
  // Throws std::length_error for a size of no pixels or above the budget. The pixels start black.
  TIEBitmap(std::int32_t width, std::int32_t height, TIEPixelFormat pixelFormat);

  std::int32_t Width() const { return fWidth; }
  std::int32_t Height() const { return fHeight; }
  TIEPixelFormat PixelFormat() const { return fPixelFormat; }
  // Bytes of one row, without padding.
  std::int64_t RowLength() const { return fRowLength; }

  std::uint8_t* Scanline(std::int32_t row) { return reinterpret_cast<std::uint8_t*>(fPixels.data()) + row * fRowLength; }
  const std::uint8_t* Scanline(std::int32_t row) const {
    return reinterpret_cast<const std::uint8_t*>(fPixels.data()) + row * fRowLength;
  }
  // All rows one after another.
  const std::string& Pixels() const { return fPixels; }
  // Fills a row of a one-bit bitmap from RowLength() bytes of packed bits, flipped when a set source bit
  // is black; the bits past the last pixel are kept 0.
  void SetOneBitRow(std::int32_t row, const std::uint8_t* source, bool setBitIsBlack);

private:
  std::int32_t fWidth = 0;
  std::int32_t fHeight = 0;
  TIEPixelFormat fPixelFormat = TIEPixelFormat::ie24RGB;
  std::int64_t fRowLength = 0;
  std::string fPixels;
};

}  // namespace pvx
