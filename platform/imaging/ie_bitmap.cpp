#include "platform/imaging/ie_bitmap.h"

#include <stdexcept>

namespace pvx {

TIEBitmap::TIEBitmap(std::int32_t width, std::int32_t height, TIEPixelFormat pixelFormat)
    : fWidth(width), fHeight(height), fPixelFormat(pixelFormat) {
  if (width <= 0 || height <= 0 || std::int64_t{width} * height > kMaxPixels)
    throw std::length_error("bitmap size " + std::to_string(width) + " x " + std::to_string(height) +
                            " is empty or too large");
  fRowLength = pixelFormat == TIEPixelFormat::ie1g ? (std::int64_t{width} + 7) / 8 : std::int64_t{width} * 3;
  fPixels.assign(static_cast<std::size_t>(fRowLength * height), '\0');
}

}  // namespace pvx
