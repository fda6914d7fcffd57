// A soft mask as the drawing back-end applies it: one level per device pixel of a part of the page (0 hides
// what is painted there, 255 lets it through); nothing painted outside that part shows.
#pragma once

#include <cstdint>
#include <vector>

namespace pvx {

struct TPDFSoftMask {
  // The device pixel of the first level.
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint8_t> Levels;  // row by row, top row first
};

}  // namespace pvx
