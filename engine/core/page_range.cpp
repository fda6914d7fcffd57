#include "engine/core/page_range.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "engine/core/pdf_numbers.h"

namespace pvx {

namespace {

bool IsRangeCharacter(char c) { return (c >= '0' && c <= '9') || c == ',' || c == '-'; }

}  // namespace

bool ParsePageRange(std::string_view text, std::int32_t firstPage, std::int32_t lastPage, bool failOutOfRange,
                    bool strict, bool failOnDuplicate, bool allowDuplicates, bool sort, TParvixPageList& list) {
  list.clear();
  std::string kept;
  for (char c : text) {
    if (IsRangeCharacter(c))
      kept += c;
    else if (strict)
      return false;
  }
  if (kept.empty()) return false;

  const bool trackListed = failOnDuplicate || !allowDuplicates;
  std::unordered_set<std::int32_t> listed;
  std::string_view rest(kept);
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view part = rest.substr(0, comma);
    const std::size_t dash = part.find('-');
    const std::int32_t from = TextToIntDef(part.substr(0, dash), -1);
    const std::int32_t to = dash == std::string_view::npos ? from : TextToIntDef(part.substr(dash + 1), -1);
    if (from >= 0 && to >= 0) {
      // Only the pages inside the allowed range are visited, however long the written range is; the others
      // would all have been skipped or would have failed the parse.
      const std::int32_t low = std::min(from, to), high = std::max(from, to);
      if (failOutOfRange && (low < firstPage || high > lastPage)) {
        list.clear();
        return false;
      }
      const std::int64_t begin = std::max(low, firstPage), end = std::min(high, lastPage);
      const std::int64_t count = end - begin + 1;
      for (std::int64_t i = 0; i < count; ++i) {
        const auto page = static_cast<std::int32_t>(from <= to ? begin + i : end - i);
        if (trackListed && !listed.insert(page).second) {
          if (failOnDuplicate) {
            list.clear();
            return false;
          }
          if (!allowDuplicates) continue;
        }
        list.push_back(page);
      }
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (sort) std::sort(list.begin(), list.end());
  return true;
}

}  // namespace pvx
