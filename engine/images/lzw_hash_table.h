// The string table of the LZW encoders (GIF and TIFF pictures): open addressing over a prime number of
// slots, each holding a string's key (prefix code x 256 + next byte) beside the code given to it.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/tobject.h"

namespace pvx {

class THashTable : public TObject {
public:
  static constexpr std::int32_t kNotFound = -1;

  THashTable() { Clear(); }

  // Empties every slot.
  void Clear();
  // key is a prefix code below 4095 times 256 plus a byte; code fits 12 bits.
  void Insert(std::uint32_t key, std::uint32_t code);
  // The code of key, or kNotFound.
  std::int32_t Lookup(std::uint32_t key) const;

private:
  static constexpr std::uint32_t kSize = 8009;
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

  // The slot of key, or the empty slot where it would go; kSize when the table is full.
  std::uint32_t FindSlot(std::uint32_t key) const;

  std::array<std::uint32_t, kSize> fSlots;
};

}  // namespace pvx
