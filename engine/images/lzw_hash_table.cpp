#include "engine/images/lzw_hash_table.h"

namespace pvx {

void THashTable::Clear() { fSlots.fill(kEmpty); }

std::uint32_t THashTable::FindSlot(std::uint32_t key) const {
  std::uint32_t slot = (key ^ (key >> 4)) % kSize;
  // A fixed step through a prime number of slots visits every slot once.
  const std::uint32_t step = slot == 0 ? 1 : kSize - slot;
  for (std::uint32_t probes = 0; probes < kSize; ++probes) {
    const std::uint32_t held = fSlots[slot];
    if (held == kEmpty || held >> 12 == key) return slot;
    slot = slot >= step ? slot - step : slot + kSize - step;
  }
  return kSize;
}

void THashTable::Insert(std::uint32_t key, std::uint32_t code) {
  const std::uint32_t slot = FindSlot(key);
  if (slot < kSize) fSlots[slot] = key << 12 | (code & 0xFFF);
}

std::int32_t THashTable::Lookup(std::uint32_t key) const {
  const std::uint32_t slot = FindSlot(key);
  if (slot == kSize || fSlots[slot] == kEmpty) return kNotFound;
  return static_cast<std::int32_t>(fSlots[slot] & 0xFFF);
}

}  // namespace pvx
