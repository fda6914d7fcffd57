// Object headers ("N G obj") in the bytes of a file: whether one stands at a cross-reference offset, and,
// for entries whose offset lands elsewhere, where each object's header really is.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pvx {

struct TObjectHeader {
  std::int32_t Number = 0;
  std::int32_t Generation = 0;
  std::size_t Start = 0;  // the first digit of the number
  std::size_t End = 0;    // just after "obj"
};

// The header that starts at offset, white space before it skipped; nothing when the bytes there are no
// header, or when the offset lands inside a longer number (the "5 0 obj" of "15 0 obj").
std::optional<TObjectHeader> ObjectHeaderAt(std::string_view bytes, std::size_t offset);

// Every object header of a file, found by one scan when first asked for.
class TObjectHeaderIndex {
public:
  // The last header of the number with that generation (an incremental update writes it again later);
  // nothing when the file holds none.
  std::optional<TObjectHeader> Find(std::string_view bytes, std::int32_t number, std::int32_t generation);
  // Where the header after offset starts, or the end of the bytes.
  std::size_t NextHeaderAfter(std::string_view bytes, std::size_t offset);

private:
  void Build(std::string_view bytes);

  bool fBuilt = false;
  std::vector<TObjectHeader> fHeaders;  // in file order
  std::unordered_map<std::int64_t, std::size_t> fLast;  // (number, generation) -> index of its last header
};

}  // namespace pvx
