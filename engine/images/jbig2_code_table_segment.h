// Code-table segments (T.88 7.4.13): Huffman tables that symbol dictionaries and text regions referring to
// them use in place of the standard tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/images/jbig2_huffman.h"
#include "engine/images/jbig2_segments.h"

namespace pvx {

// The table is read when a segment first uses it, so that a damaged table nothing uses loses nothing.
class TCodeTableSegment : public TSegment {
public:
  using TSegment::TSegment;
  void ReadData() override;

  // The table (T.88 B.2); EJBIG2Error for one that cannot code values.
  const THuffmanTable& Table();

private:
  std::string_view fData;
  std::optional<THuffmanTable> fTable;
};

// The code tables of the table segments a segment refers to, in referred order: each field that selects a
// user-supplied table takes the next one.
class TUserHuffmanTables {
public:
  TUserHuffmanTables(const TJBIG2StreamDecoder& decoder, const TSegmentHeader& header);

  // The table of a Huffman selection field: standard[selection], or the next user-supplied table when the
  // selection is userSelection; EJBIG2Error for a reserved value or when no user-supplied table is left.
  const THuffmanTable& Select(std::int32_t selection, std::int32_t userSelection, std::initializer_list<int> standard);

private:
  std::vector<TCodeTableSegment*> fTables;
  std::size_t fNext = 0;
};

}  // namespace pvx
