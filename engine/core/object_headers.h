// Object headers ("N G obj") in the bytes of a file: whether one stands at a cross-reference offset, and,
// for entries whose offset lands elsewhere or for a file whose cross-reference data is lost, where each
// object's header really is. The whole-file document and the direct-access reader share the index.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/os/stream.h"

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

// Where an object's text lies in a file: from its header up to the next header or the end of the file.
struct TObjectSpan {
  std::int64_t Start = 0;
  std::int64_t End = 0;
};

// Every object header of a file, found by one scan of the stream when first asked for. The scan reads the
// stream in pieces, so it costs time in proportion to the file and memory in proportion to its headers.
class TObjectHeaderIndex {
public:
  // Every header, in file order (positions in the stream).
  const std::vector<TObjectHeader>& Headers(TStream& stream);
  // The text of the last header of the number with that generation (an incremental update writes it again
  // later); nothing when the file holds none.
  std::optional<TObjectSpan> Locate(TStream& stream, std::int32_t number, std::int32_t generation);
  // Where the text of header index (of Headers) ends: at the next header or the end of the stream.
  std::int64_t TextEnd(std::size_t index) const;

private:
  void Build(TStream& stream);

  bool fBuilt = false;
  std::int64_t fSize = 0;
  std::vector<TObjectHeader> fHeaders;                  // in file order
  std::unordered_map<std::int64_t, std::size_t> fLast;  // (number, generation) -> index of its last header
};

}  // namespace pvx
