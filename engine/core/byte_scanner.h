// A forward reader over bytes with a 64-bit position: searches look ahead without moving it,
// reads move it. The CMap tokenizer reads its input through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/tobject.h"

namespace pvx {

using TPVXByteArray = std::vector<std::uint8_t>;

class TPVXBuffer : public TObject {
public:
  void Clear();
  // Reads from these bytes from now on, from position 0.
  void SetString(std::string bytes);

  std::int64_t Position() const { return fPosition; }
  std::int64_t Length() const { return static_cast<std::int64_t>(fSource.size()); }
  // Positions outside 0..Length are ignored.
  void SetPosition(std::int64_t position);

  // Up to n bytes from the position, which advances past them; empty at the end or for a negative n.
  TPVXByteArray ReadBytes(std::int32_t n);
  std::string ReadString(std::int32_t n);

  // Offsets below count from the position (0 = the byte at it); -1 when nothing matches.
  std::int64_t FindByte(std::uint8_t byte) const;
  std::int64_t FindFirstOf(const TPVXByteArray& set) const;
  std::int64_t FindFirstNotOf(const TPVXByteArray& set) const;

private:
  std::string fSource;
  std::int64_t fPosition = 0;
};

}  // namespace pvx
