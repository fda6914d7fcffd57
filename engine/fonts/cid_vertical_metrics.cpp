/*
 * Reads the vertical writing metrics of a CID font and answers queries per CID. Read takes the
 * defaults from DW2, then walks W2 item by item, storing explicit metrics in a map; Metric
 * consults that map first and builds a fallback from the defaults. Read does not clear earlier
 * entries, and the first metric stored for a CID wins.
 */
#include "engine/fonts/cid_vertical_metrics.h"

#include <algorithm>

#include "engine/core/pdf_object.h"

namespace pvx {

namespace {

constexpr std::int64_t kMaxCID = 0xFFFF;
// As for /W: an array names each CID about once; ranges that claim the whole CID space stop here.
constexpr std::size_t kMaxMetrics = 1 << 18;

// Null stands for both a missing item and one that is not a number, so callers need a single test.
const TPDFNumeric* NumberAt(const TPDFArray& array, std::int32_t index, const TPDFObjectLookupEvent& lookup) {
  return index < array.Count() ? pdf_cast<TPDFNumeric>(LookupObject(array.GetItem(index), lookup)) : nullptr;
}

}  // namespace

void TCIDVerticalMetrics::Read(const TPDFDictionary& font, const TPDFObjectLookupEvent& lookup) {
  if (const TPDFArray* dw2 = pdf_cast<TPDFArray>(LookupObject(font.GetValue("DW2"), lookup))) {
    const TPDFNumeric* originY = NumberAt(*dw2, 0, lookup);
    const TPDFNumeric* advance = NumberAt(*dw2, 1, lookup);
    // The pair is taken whole or not at all: one bad item leaves both built-in defaults in place.
    if (originY && advance) {
      fDefaultOriginY = originY->GetValue();
      fDefaultAdvance = advance->GetValue();
    }
  }
  const TPDFArray* w2 = pdf_cast<TPDFArray>(LookupObject(font.GetValue("W2"), lookup));
  if (!w2) return;
  const auto add = [this](std::int64_t cid, double advance, double originX, double originY) {
    if (cid >= 0 && cid <= kMaxCID && fMetrics.size() < kMaxMetrics)
      fMetrics.emplace(static_cast<std::uint16_t>(cid), TCIDVerticalMetric{advance, originX, originY});
  };
  std::int32_t i = 0;
  while (i < w2->Count() - 1 && fMetrics.size() < kMaxMetrics) {
    const TPDFNumeric* first = NumberAt(*w2, i, lookup);
    if (!first) break;
    TPDFObject* second = LookupObject(w2->GetItem(i + 1), lookup);
    if (const TPDFNumeric* last = pdf_cast<TPDFNumeric>(second)) {
      const TPDFNumeric* advance = NumberAt(*w2, i + 2, lookup);
      const TPDFNumeric* originX = NumberAt(*w2, i + 3, lookup);
      const TPDFNumeric* originY = NumberAt(*w2, i + 4, lookup);
      if (!advance || !originX || !originY) break;
      // Clamping both ends bounds the walk to the CID space; a range whose first exceeds its last
      // adds nothing but is still consumed as five items.
      const std::int64_t from = std::max<std::int64_t>(first->GetInteger(), 0);
      const std::int64_t to = std::min<std::int64_t>(last->GetInteger(), kMaxCID);
      for (std::int64_t cid = from; cid <= to && fMetrics.size() < kMaxMetrics; ++cid)
        add(cid, advance->GetValue(), originX->GetValue(), originY->GetValue());
      i += 5;
    } else if (const TPDFArray* list = pdf_cast<TPDFArray>(second)) {
      const std::int64_t base = std::clamp<std::int64_t>(first->GetInteger(), -1, kMaxCID + 1);
      // Each triple belongs to the next CID, and an incomplete one at the end is ignored: with
      // first 10, a list of seven numbers describes CIDs 10 and 11. A triple holding a non-number
      // is skipped but still uses up its CID.
      for (std::int32_t k = 0; k + 2 < list->Count(); k += 3) {
        const TPDFNumeric* advance = NumberAt(*list, k, lookup);
        const TPDFNumeric* originX = NumberAt(*list, k + 1, lookup);
        const TPDFNumeric* originY = NumberAt(*list, k + 2, lookup);
        if (advance && originX && originY)
          add(base + k / 3, advance->GetValue(), originX->GetValue(), originY->GetValue());
      }
      i += 2;
    } else {
      // Without a known item kind the position of the next item is unknown, so reading stops and
      // keeps what was stored.
      break;
    }
  }
}

TCIDVerticalMetric TCIDVerticalMetrics::Metric(std::uint16_t cid, double horizontalWidth) const {
  if (const auto found = fMetrics.find(cid); found != fMetrics.end()) return found->second;
  // With the initial defaults, a glyph 500 wide gets advance -1000 and origin (250, 880).
  return {fDefaultAdvance, horizontalWidth / 2, fDefaultOriginY};
}

}  // namespace pvx
