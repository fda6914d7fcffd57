// Where a box of the device lies along a picture's rows, for drawing only the rows that can show there.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/core/matrix.h"

namespace pvx {

// The least and the greatest share of a picture's rows, from its top, at the corners of the device box
// left..right x top..bottom, the picture's top-left, top-right and bottom-left corners being at p1, p2 and p3
// there; nothing when the picture is drawn without area.
inline std::optional<std::pair<double, double>> RowSharesOfBox(const TPDFPoint& p1, const TPDFPoint& p2,
                                                               const TPDFPoint& p3, double left, double top,
                                                               double right, double bottom) {
  const double ax = p2.x - p1.x, ay = p2.y - p1.y, bx = p3.x - p1.x, by = p3.y - p1.y;
  const double determinant = ax * by - ay * bx;
  if (std::fabs(determinant) < 1e-9) return std::nullopt;
  double low = HUGE_VAL, high = -HUGE_VAL;
  for (const double x : {left, right})
    for (const double y : {top, bottom}) {
      const double share = (ax * (y - p1.y) - ay * (x - p1.x)) / determinant;
      low = std::min(low, share);
      high = std::max(high, share);
    }
  return std::pair{low, high};
}

}  // namespace pvx
