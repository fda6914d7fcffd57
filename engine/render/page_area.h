// A rectangle of a page's pixels at some resolution, with the size of the whole page in those pixels: the
// part of a page too large to be drawn whole that a viewer draws.
#pragma once

#include <cstdint>

namespace pvx {

// The page's top-left corner is at 0, 0.
struct TPageArea {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t PageWidth = 0;
  std::int32_t PageHeight = 0;
};

}  // namespace pvx
