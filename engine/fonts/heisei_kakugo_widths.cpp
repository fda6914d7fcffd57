#include "engine/fonts/heisei_kakugo_widths.h"

#include <cstdint>

#include "engine/core/flate.h"

namespace pvx {

namespace {

constexpr std::int32_t kFirstHalfWidthCID = 1;
constexpr std::int32_t kLastHalfWidthCID = 632;
constexpr std::int32_t kHalfWidth = 500;

std::string PackWidths() {
  std::string table;
  for (std::int32_t high = kFirstHalfWidthCID >> 8; high <= kLastHalfWidthCID >> 8; ++high) {
    table += static_cast<char>(high);
    for (std::int32_t low = 0; low < 256; ++low) {
      const std::int32_t cid = high << 8 | low;
      const std::int32_t width = cid >= kFirstHalfWidthCID && cid <= kLastHalfWidthCID ? kHalfWidth : 0;
      table += static_cast<char>(width >> 8);
      table += static_cast<char>(width & 0xFF);
    }
  }
  return FlateCompressText(table);
}

}  // namespace

const std::string& HeiseiKakuGoPackedWidths() {
  static const std::string packed = PackWidths();
  return packed;
}

}  // namespace pvx
