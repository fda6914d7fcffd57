#include "engine/images/jbig2_code_table_segment.h"

#include <limits>

#include "engine/images/jbig2_error.h"
#include "engine/images/jbig2_stream_decoder.h"
#include "engine/images/jbig2_stream_reader.h"

namespace pvx {

// The data stays in the stream, which outlives the segments.
void TCodeTableSegment::ReadData() { fData = Reader().Remaining(); }

const THuffmanTable& TCodeTableSegment::Table() {
  if (fTable) return *fTable;
  TStreamReader reader(fData);
  const std::uint8_t flags = reader.GetByte();
  const bool hasOutOfBand = (flags & 1) != 0;
  const int prefixBits = ((flags >> 1) & 7) + 1;
  const int rangeBits = ((flags >> 4) & 7) + 1;
  const std::int32_t low = reader.GetInt32();
  const std::int32_t high = reader.GetInt32();
  // The lower range line starts one below the lowest value, which must exist.
  if (low >= high || low == std::numeric_limits<std::int32_t>::min()) throw EJBIG2Error("damaged code table range");
  std::vector<THuffmanLine> lines;
  std::int64_t rangeLow = low;
  while (rangeLow < high) {
    // A line takes at least two bits, so lines beyond the data come only from its fill.
    if (reader.Overrun()) throw EJBIG2Error("code table data ends early");
    const auto prefixLength = static_cast<std::int32_t>(reader.GetBits(prefixBits));
    const auto rangeLength = static_cast<std::int32_t>(reader.GetBits(rangeBits));
    if (rangeLength > 32) throw EJBIG2Error("code table range too long");
    lines.push_back({static_cast<std::int32_t>(rangeLow), prefixLength, rangeLength});
    rangeLow += std::int64_t{1} << rangeLength;
  }
  lines.push_back({low - 1, static_cast<std::int32_t>(reader.GetBits(prefixBits)), 32, THuffmanLineKind::Lower});
  lines.push_back({high, static_cast<std::int32_t>(reader.GetBits(prefixBits)), 32});
  if (hasOutOfBand) {
    lines.push_back({0, static_cast<std::int32_t>(reader.GetBits(prefixBits)), 0, THuffmanLineKind::OutOfBand});
  }
  if (reader.Overrun()) throw EJBIG2Error("code table data ends early");
  return fTable.emplace(std::move(lines));
}

TUserHuffmanTables::TUserHuffmanTables(const TJBIG2StreamDecoder& decoder, const TSegmentHeader& header) {
  for (const std::uint32_t number : header.ReferredToSegments) {
    if (auto* segment = dynamic_cast<TCodeTableSegment*>(decoder.FindSegmentByNumber(number))) {
      fTables.push_back(segment);
    }
  }
}

const THuffmanTable& TUserHuffmanTables::Select(std::int32_t selection, std::int32_t userSelection,
                                                std::initializer_list<int> standard) {
  if (selection >= 0 && static_cast<std::size_t>(selection) < standard.size()) {
    return StandardHuffmanTable(standard.begin()[selection]);
  }
  if (selection != userSelection) throw EJBIG2Error("reserved Huffman table selection");
  if (fNext >= fTables.size()) throw EJBIG2Error("user-supplied Huffman table is missing");
  return fTables[fNext++]->Table();
}

}  // namespace pvx
