// The CCITT Group 4 (T.6) encoder behind the one-bit TIFF output: two-dimensional coding of every row
// against the row above, with the same code tables the fax decoder reads.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pvx {

// Encodes height rows of width pixels, each row starting stride bytes after the one before it and holding
// its pixels from the most significant bit on, a set bit being black. The data ends with the end-of-facsimile
// block and is padded with 0-bits to whole bytes. Empty for a non-positive size or rows shorter than the data.
std::string EncodeCCITTGroup4(std::span<const std::uint8_t> rows, std::int32_t width, std::int32_t height,
                              std::int32_t stride);

}  // namespace pvx
