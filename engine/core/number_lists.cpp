#include "engine/core/number_lists.h"

#include <algorithm>
#include <cstddef>

namespace pvx {

std::int32_t TParvixIntegerList::Get(std::int32_t index) const {
  return index >= 0 && index < Count() ? fValues[static_cast<std::size_t>(index)] : 0;
}

std::int32_t TParvixIntegerList::Add(std::int32_t value) {
  fValues.push_back(value);
  return Count() - 1;
}

void TParvixIntegerList::Sort() { std::sort(fValues.begin(), fValues.end()); }

std::int32_t TParvixIntegerList::IndexOf(std::int32_t value) const {
  const auto found = std::find(fValues.begin(), fValues.end(), value);
  return found == fValues.end() ? -1 : static_cast<std::int32_t>(found - fValues.begin());
}

void TSortedNumberList::Sort() { std::sort(fValues.begin(), fValues.end()); }

std::int64_t TSortedNumberList::NextAfter(std::int64_t value) const {
  if (fValues.empty()) return 0;
  const auto next = std::upper_bound(fValues.begin(), fValues.end(), value);
  return next == fValues.end() ? fValues.back() : *next;
}

bool TPVXSortedUniqueIntegerList::Add(std::int32_t n) {
  if (n < 0) return false;
  const auto page = static_cast<std::size_t>(n / kPageSize);
  if (page >= fPages.size()) fPages.resize(page + 1);
  if (!fPages[page]) fPages[page] = std::make_unique<TPage>();
  auto flag = (*fPages[page])[static_cast<std::size_t>(n % kPageSize)];
  if (flag) return false;
  flag = true;
  return true;
}

bool TPVXSortedUniqueIntegerList::Contains(std::int32_t n) const {
  if (n < 0) return false;
  const auto page = static_cast<std::size_t>(n / kPageSize);
  return page < fPages.size() && fPages[page] && (*fPages[page])[static_cast<std::size_t>(n % kPageSize)];
}

}  // namespace pvx
