#include "engine/images/jbig2_huffman.h"

#include <algorithm>
#include <array>

#include "engine/images/jbig2_error.h"

namespace pvx {

namespace {

constexpr THuffmanLine R(std::int32_t low, std::int32_t prefixLength, std::int32_t rangeLength) {
  return {low, prefixLength, rangeLength, THuffmanLineKind::Range, 0};
}
constexpr THuffmanLine Lower(std::int32_t low, std::int32_t prefixLength) {
  return {low, prefixLength, 32, THuffmanLineKind::Lower, 0};
}
constexpr THuffmanLine Upper(std::int32_t low, std::int32_t prefixLength) { return R(low, prefixLength, 32); }
constexpr THuffmanLine OutOfBand(std::int32_t prefixLength) {
  return {0, prefixLength, 0, THuffmanLineKind::OutOfBand, 0};
}

// T.88 Tables B.1 to B.15, lines in the order of the standard.
std::array<std::vector<THuffmanLine>, 15> StandardLines() {
  return {{
      {R(0, 1, 4), R(16, 2, 8), R(272, 3, 16), Upper(65808, 3)},
      {R(0, 1, 0), R(1, 2, 0), R(2, 3, 0), R(3, 4, 3), R(11, 5, 6), Upper(75, 6), OutOfBand(6)},
      {R(-256, 8, 8), R(0, 1, 0), R(1, 2, 0), R(2, 3, 0), R(3, 4, 3), R(11, 5, 6), Lower(-257, 8), Upper(75, 7),
       OutOfBand(6)},
      {R(1, 1, 0), R(2, 2, 0), R(3, 3, 0), R(4, 4, 3), R(12, 5, 6), Upper(76, 5)},
      {R(-255, 7, 8), R(1, 1, 0), R(2, 2, 0), R(3, 3, 0), R(4, 4, 3), R(12, 5, 6), Lower(-256, 7), Upper(76, 6)},
      {R(-2048, 5, 10), R(-1024, 4, 9), R(-512, 4, 8), R(-256, 4, 7), R(-128, 5, 6), R(-64, 5, 5), R(-32, 4, 5),
       R(0, 2, 7), R(128, 3, 7), R(256, 3, 8), R(512, 4, 9), R(1024, 4, 10), Lower(-2049, 6), Upper(2048, 6)},
      {R(-1024, 4, 9), R(-512, 3, 8), R(-256, 4, 7), R(-128, 5, 6), R(-64, 5, 5), R(-32, 4, 5), R(0, 4, 5), R(32, 5, 5),
       R(64, 5, 6), R(128, 4, 7), R(256, 3, 8), R(512, 3, 9), R(1024, 3, 10), Lower(-1025, 5), Upper(2048, 5)},
      {R(-15, 8, 3), R(-7, 9, 1),  R(-5, 8, 1),  R(-3, 9, 0),   R(-2, 7, 0),   R(-1, 4, 0),    R(0, 2, 1),
       R(2, 5, 0),   R(3, 6, 0),   R(4, 3, 4),   R(20, 6, 1),   R(22, 4, 4),   R(38, 4, 5),    R(70, 5, 6),
       R(134, 5, 7), R(262, 6, 7), R(390, 7, 8), R(646, 6, 10), Lower(-16, 9), Upper(1670, 9), OutOfBand(2)},
      {R(-31, 8, 4),   R(-15, 9, 2),  R(-11, 8, 2),   R(-7, 9, 1),  R(-5, 7, 1),  R(-3, 4, 1),
       R(-1, 3, 1),    R(1, 3, 1),    R(3, 5, 1),     R(5, 6, 1),   R(7, 3, 5),   R(39, 6, 2),
       R(43, 4, 5),    R(75, 4, 6),   R(139, 5, 7),   R(267, 5, 8), R(523, 6, 8), R(779, 7, 9),
       R(1291, 6, 11), Lower(-32, 9), Upper(3339, 9), OutOfBand(2)},
      {R(-21, 7, 4), R(-5, 8, 0),  R(-4, 7, 0),    R(-3, 5, 0),    R(-2, 2, 2),   R(2, 5, 0),     R(3, 6, 0),
       R(4, 7, 0),   R(5, 8, 0),   R(6, 2, 6),     R(70, 5, 5),    R(102, 6, 5),  R(134, 6, 6),   R(198, 6, 7),
       R(326, 6, 8), R(582, 6, 9), R(1094, 6, 10), R(2118, 7, 11), Lower(-22, 8), Upper(4166, 8), OutOfBand(2)},
      {R(1, 1, 0), R(2, 2, 1), R(4, 4, 0), R(5, 4, 1), R(7, 5, 1), R(9, 5, 2), R(13, 6, 2), R(17, 7, 2), R(21, 7, 3),
       R(29, 7, 4), R(45, 7, 5), R(77, 7, 6), Upper(141, 7)},
      {R(1, 1, 0), R(2, 2, 0), R(3, 3, 1), R(5, 5, 0), R(6, 5, 1), R(8, 6, 1), R(10, 7, 0), R(11, 7, 1), R(13, 7, 2),
       R(17, 7, 3), R(25, 7, 4), R(41, 8, 5), Upper(73, 8)},
      {R(1, 1, 0), R(2, 3, 0), R(3, 4, 0), R(4, 5, 0), R(5, 4, 1), R(7, 3, 3), R(15, 6, 1), R(17, 6, 2), R(21, 6, 3),
       R(29, 6, 4), R(45, 6, 5), R(77, 7, 6), Upper(141, 7)},
      {R(-2, 3, 0), R(-1, 3, 0), R(0, 1, 0), R(1, 3, 0), R(2, 3, 0)},
      {R(-24, 7, 4), R(-8, 6, 2), R(-4, 5, 1), R(-2, 4, 0), R(-1, 3, 0), R(0, 1, 0), R(1, 3, 0), R(2, 4, 0), R(3, 5, 1),
       R(5, 6, 2), R(9, 7, 4), Lower(-25, 7), Upper(25, 7)},
  }};
}

}  // namespace

THuffmanTable::THuffmanTable(std::vector<THuffmanLine> lines)
    : fFirstLine(kMaxPrefixLength + 1, 0), fLineCount(kMaxPrefixLength + 1, 0) {
  std::erase_if(lines, [](const THuffmanLine& line) { return line.PrefixLength <= 0; });
  if (std::any_of(lines.begin(), lines.end(),
                  [](const THuffmanLine& line) { return line.PrefixLength > kMaxPrefixLength; })) {
    throw EJBIG2Error("Huffman prefix too long");
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const THuffmanLine& a, const THuffmanLine& b) { return a.PrefixLength < b.PrefixLength; });
  std::uint64_t code = 0;
  int length = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) ++code;
    code <<= lines[i].PrefixLength - length;
    length = lines[i].PrefixLength;
    lines[i].PrefixCode = code;
    if (fLineCount[length]++ == 0) fFirstLine[length] = i;
  }
  fMaxPrefixLength = length;
  fLines = std::move(lines);
}

const THuffmanTable& StandardHuffmanTable(int number) {
  static const std::vector<THuffmanTable> kTables = [] {
    std::vector<THuffmanTable> tables;
    for (std::vector<THuffmanLine>& lines : StandardLines()) tables.emplace_back(std::move(lines));
    return tables;
  }();
  return kTables.at(static_cast<std::size_t>(number - 1));
}

// Codes of one length are consecutive, so a code is found by its length and its distance from the first.
bool THuffmanDecoder::DecodeValue(const THuffmanTable& table, std::int64_t& value) {
  std::uint64_t code = 0;
  for (int length = 1; length <= table.fMaxPrefixLength; ++length) {
    code = (code << 1) | fReader.GetBit();
    const std::size_t count = table.fLineCount[length];
    if (count == 0) continue;
    const THuffmanLine& first = table.fLines[table.fFirstLine[length]];
    if (code < first.PrefixCode || code - first.PrefixCode >= count) continue;
    const THuffmanLine& line = table.fLines[table.fFirstLine[length] + (code - first.PrefixCode)];
    switch (line.Kind) {
      case THuffmanLineKind::OutOfBand:
        return false;
      case THuffmanLineKind::Lower:
        value = std::int64_t{line.RangeLow} - fReader.GetBits(32);
        return true;
      case THuffmanLineKind::Range:
        value = std::int64_t{line.RangeLow} + fReader.GetBits(line.RangeLength);
        return true;
    }
  }
  return false;
}

}  // namespace pvx
