// Huffman decoding of JBIG2 (T.88 Annex B): tables of code lines with canonically assigned prefix codes, the
// fifteen standard tables and the decoder that reads values through them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/tobject.h"
#include "engine/images/jbig2_stream_reader.h"

namespace pvx {

enum class THuffmanLineKind : std::uint8_t { Range, Lower, OutOfBand };

// A Range line gives RangeLow plus RangeLength bits (the upper range line is one with 32); a Lower line gives
// RangeLow minus 32 bits; an OutOfBand line gives the out-of-band value.
struct THuffmanLine {
  std::int32_t RangeLow;
  std::int32_t PrefixLength;
  std::int32_t RangeLength;
  THuffmanLineKind Kind = THuffmanLineKind::Range;
  std::uint64_t PrefixCode = 0;
};

class THuffmanTable : public TObject {
public:
  // Assigns the prefix codes (BuildCodes, T.88 B.3): lines of prefix length 0 get none; the others are
  // ordered by prefix length, keeping their order within a length, and numbered canonically.
  // EJBIG2Error for a prefix length beyond 32.
  explicit THuffmanTable(std::vector<THuffmanLine> lines);

  const std::vector<THuffmanLine>& Lines() const { return fLines; }

private:
  friend class THuffmanDecoder;
  static constexpr int kMaxPrefixLength = 32;

  std::vector<THuffmanLine> fLines;
  // Per prefix length: the first line of that length and how many lines have it.
  std::vector<std::size_t> fFirstLine;
  std::vector<std::size_t> fLineCount;
  int fMaxPrefixLength = 0;
};

// Standard table B.number, number 1 to 15.
const THuffmanTable& StandardHuffmanTable(int number);

class THuffmanDecoder : public TObject {
public:
  explicit THuffmanDecoder(TStreamReader& reader) : fReader(reader) {}

  // False for the out-of-band value, and for bits that match no line.
  bool DecodeValue(const THuffmanTable& table, std::int64_t& value);
  std::uint32_t GetBit() { return fReader.GetBit(); }
  std::uint32_t GetBits(int count) { return fReader.GetBits(count); }
  void AlignToByte() { fReader.AlignToByte(); }

private:
  TStreamReader& fReader;
};

}  // namespace pvx
