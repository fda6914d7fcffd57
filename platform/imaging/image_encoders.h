// The imaging platform's encoders of image data: PackBits, CCITT Group 3 and Group 4 and LZW through
// libtiff, JPEG through libjpeg. Each answers the bare coded data, as PDF filters read it. Each throws
// EIEEncoderError when the library refuses.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/imaging/ie_bitmap.h"
#include "platform/imaging/io_params.h"

namespace pvx {

class EIEEncoderError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Rows of rowLength bytes, each packed on its own (a run never spans two rows).
std::string EncodePackBits(std::string_view rows, std::int64_t rowLength);

// One-bit rows as CCITT data, a set bit coding black. Group 4 codes every row against the row above and ends
// with the end-of-facsimile block.
std::string EncodeCCITTGroup4(const TIEBitmap& bitmap);

// Group 3 two-dimensional: every row after an end-of-line code and its tag bit, a one-dimensional row
// followed by at most kCCITTGroup3K - 1 two-dimensional ones; the end is marked by end-of-line codes.
constexpr std::int32_t kCCITTGroup3K = 2;
std::string EncodeCCITTGroup3TwoD(const TIEBitmap& bitmap);

// Rows of rowLength bytes coded as one LZW run (codes most significant bit first, widths growing one code
// early, a clear code first and the end-of-data code last): what PDF's LZWDecode reads with its defaults.
std::string EncodeLZW(std::string_view rows, std::int64_t rowLength);

// The whole colour bitmap as a baseline JPEG at the parameters' quality; grey when the parameters' JPEG
// colour space is ioJPEG_GRAYLEV, else colour.
std::string EncodeJPEG(const TIEBitmap& bitmap, const TIOParams& params);

}  // namespace pvx
