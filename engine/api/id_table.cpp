/*
 * Turns engine pointers into integer ids and back. ObjectToID gives each new address the next
 * slot, Find reads a slot by index, and ForgetDocument retires slots in place, so an index is
 * never given out twice.
 */
#include "engine/api/id_table.h"

namespace pvx {

namespace {

const void* Address(const TParvixIdTable::TItem& item) {
  return std::visit([](auto* pointer) -> const void* { return pointer; }, item);
}

}  // namespace

std::int32_t TParvixIdTable::ObjectToID(TItem item, const TPDFDocument* owner) {
  const void* address = Address(item);
  if (!address) return 0;
  // Adding sets no tag bit twice, since the index stays below them: index 5 gives 0x58000005.
  if (const auto found = fIndexOf.find(address); found != fIndexOf.end()) return kIdTag + found->second;
  const auto index = static_cast<std::int32_t>(fEntries.size());
  // An id must keep its tag bits: a table that outgrew the index bits hands out no more ids.
  if (index > kIndexMask) return 0;
  fEntries.push_back({item, owner});
  fForgotten.push_back(false);
  fIndexOf.emplace(address, index);
  return kIdTag + index;
}

const TParvixIdTable::TEntry* TParvixIdTable::Find(std::int32_t id) const {
  if ((id & kIdTag) != kIdTag) return nullptr;
  const auto index = static_cast<std::size_t>(id & kIndexMask);
  if (index >= fEntries.size() || fForgotten[index]) return nullptr;
  return &fEntries[index];
}

void TParvixIdTable::ForgetDocument(const TPDFDocument* document) {
  for (std::size_t i = 0; i < fEntries.size(); ++i) {
    if (fForgotten[i] || fEntries[i].Owner != document) continue;
    fForgotten[i] = true;
    // A later object may be allocated at this address; left in the map, it would receive the
    // retired id.
    fIndexOf.erase(Address(fEntries[i].Item));
  }
}

}  // namespace pvx
