#include "engine/images/sample_decimation.h"

namespace pvx {

std::string DecimateSamples(std::string_view data, std::int64_t width, std::int64_t height, std::int32_t bitsPerPixel,
                            std::int64_t newWidth, std::int64_t newHeight) {
  if (width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0 || bitsPerPixel <= 0) return {};
  const std::int64_t rowBytes = (width * bitsPerPixel + 7) / 8;
  const std::int64_t newRowBytes = (newWidth * bitsPerPixel + 7) / 8;
  std::string out(static_cast<std::size_t>(newRowBytes * newHeight), '\0');
  const auto bitAt = [&](std::int64_t row, std::int64_t bit) {
    const std::int64_t at = row * rowBytes + bit / 8;
    return at < static_cast<std::int64_t>(data.size()) ? (static_cast<std::uint8_t>(data[static_cast<std::size_t>(at)]) >> (7 - bit % 8)) & 1
                                                        : 0;
  };
  for (std::int64_t y = 0; y < newHeight; ++y) {
    const std::int64_t sourceRow = y * height / newHeight;
    char* target = out.data() + y * newRowBytes;
    for (std::int64_t x = 0; x < newWidth; ++x) {
      const std::int64_t sourceBit = x * width / newWidth * bitsPerPixel;
      const std::int64_t targetBit = x * bitsPerPixel;
      if (bitsPerPixel % 8 == 0) {
        // Whole bytes: copied as they are, as far as the data reaches.
        const std::int64_t from = sourceRow * rowBytes + sourceBit / 8;
        for (std::int32_t k = 0; k < bitsPerPixel / 8 && from + k < static_cast<std::int64_t>(data.size()); ++k)
          target[targetBit / 8 + k] = data[static_cast<std::size_t>(from + k)];
        continue;
      }
      for (std::int32_t k = 0; k < bitsPerPixel; ++k) {
        if (bitAt(sourceRow, sourceBit + k))
          target[(targetBit + k) / 8] = static_cast<char>(target[(targetBit + k) / 8] | (0x80 >> ((targetBit + k) % 8)));
      }
    }
  }
  return out;
}

}  // namespace pvx
