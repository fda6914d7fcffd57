// The vertical metrics of a CID font written vertically: per CID the vertical advance w1y and the position
// (v_x, v_y) of the vertical origin in the glyph's horizontal coordinates, from the /W2 array, with /DW2 for
// the CIDs it does not list. Units are thousandths of an em.
#pragma once

#include <cstdint>
#include <map>

#include "engine/core/object_events.h"

namespace pvx {

struct TCIDVerticalMetric {
  double Advance = -1000;  // w1y: negative, downwards
  double OriginX = 0;      // v_x
  double OriginY = 880;    // v_y
};

class TCIDVerticalMetrics {
public:
  // Reads /DW2 ([v_y w1y], default [880 -1000]) and /W2 ([first [w1y vx vy ...]] and [first last w1y vx vy]
  // items) of a CID font dictionary; items of another kind end the array. References resolve through lookup.
  void Read(const TPDFDictionary& font, const TPDFObjectLookupEvent& lookup);

  // The metric of a CID; a CID that /W2 does not list takes the default advance, its origin half its horizontal
  // width to the right and DW2's v_y up.
  TCIDVerticalMetric Metric(std::uint16_t cid, double horizontalWidth) const;

private:
  double fDefaultOriginY = 880;
  double fDefaultAdvance = -1000;
  std::map<std::uint16_t, TCIDVerticalMetric> fMetrics;
};

}  // namespace pvx
