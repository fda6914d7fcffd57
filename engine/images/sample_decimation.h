// Shrinking raw image samples by picking every so many rows and pixels: a mask far larger than its image is
// kept no larger than it can show before its samples become a bitmap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pvx {

// The rows of width x height pixels of bitsPerPixel bits each (rows padded to whole bytes) reduced to
// newWidth x newHeight by taking the nearest pixel; missing data reads as zeros.
std::string DecimateSamples(std::string_view data, std::int64_t width, std::int64_t height, std::int32_t bitsPerPixel,
                            std::int64_t newWidth, std::int64_t newHeight);

}  // namespace pvx
