// A JBIG2 Huffman coder of the tests' own: code-table segments, Huffman-coded symbol dictionaries (collective
// bitmaps stored uncompressed, or each symbol refined from an earlier one) and Huffman-coded text regions with
// refinement, for streams with user-supplied tables that the bundled test files do not cover. Refinement is
// coded with template 1.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/images/jbig2_huffman.h"
#include "tests/engine/images/bit_writer.h"
#include "tests/engine/images/jbig2_encoder_test_support.h"

namespace pvx::test {

// Rows of pixels, 1 black.
using TTestBitmap = std::vector<std::vector<std::uint8_t>>;

inline std::int32_t TestWidth(const TTestBitmap& bitmap) {
  return bitmap.empty() ? 0 : static_cast<std::int32_t>(bitmap.front().size());
}
inline std::int32_t TestHeight(const TTestBitmap& bitmap) { return static_cast<std::int32_t>(bitmap.size()); }

// A table as a code-table segment states it (T.88 B.2): the lines from Low up, each a prefix length and a range
// length, which must reach High exactly; then the prefix lengths of the lower and upper range lines and of the
// out-of-band line (-1: none).
struct TTestCodeTable {
  std::int32_t Low = 0;
  std::int32_t High = 0;
  std::vector<std::pair<int, int>> Lines;
  int LowerPrefix = 0;
  int UpperPrefix = 0;
  int OutOfBandPrefix = -1;
  int PrefixBits = 4;
  int RangeBits = 5;

  std::string SegmentData() const {
    TBitWriter bits;
    const int outOfBand = OutOfBandPrefix >= 0 ? 1 : 0;
    bits.Put(static_cast<std::uint64_t>(outOfBand | (PrefixBits - 1) << 1 | (RangeBits - 1) << 4), 8);
    bits.PutBytes(JBIG2Number32(static_cast<std::uint32_t>(Low)) + JBIG2Number32(static_cast<std::uint32_t>(High)));
    for (const auto& [prefix, range] : Lines) bits.Put(prefix, PrefixBits).Put(range, RangeBits);
    bits.Put(LowerPrefix, PrefixBits).Put(UpperPrefix, PrefixBits);
    if (outOfBand != 0) bits.Put(OutOfBandPrefix, PrefixBits);
    return bits.Bytes();
  }

  THuffmanTable Table() const {
    std::vector<THuffmanLine> lines;
    std::int64_t low = Low;
    for (const auto& [prefix, range] : Lines) {
      lines.push_back({static_cast<std::int32_t>(low), prefix, range});
      low += std::int64_t{1} << range;
    }
    if (low != High) throw std::logic_error("test code table lines do not reach its high value");
    lines.push_back({Low - 1, LowerPrefix, 32, THuffmanLineKind::Lower});
    lines.push_back({High, UpperPrefix, 32});
    if (OutOfBandPrefix >= 0) lines.push_back({0, OutOfBandPrefix, 0, THuffmanLineKind::OutOfBand});
    return THuffmanTable(std::move(lines));
  }
};

// value through the table's line that holds it.
inline void PutHuffmanValue(TBitWriter& bits, const THuffmanTable& table, std::int64_t value) {
  for (const THuffmanLine& line : table.Lines()) {
    const std::int64_t low = line.RangeLow;
    if (line.Kind == THuffmanLineKind::Lower && value <= low) {
      bits.Put(line.PrefixCode, line.PrefixLength).Put(static_cast<std::uint64_t>(low - value), 32);
      return;
    }
    const bool upper = line.RangeLength == 32;
    if (line.Kind == THuffmanLineKind::Range && value >= low &&
        (upper || value < low + (std::int64_t{1} << line.RangeLength))) {
      bits.Put(line.PrefixCode, line.PrefixLength).Put(static_cast<std::uint64_t>(value - low), line.RangeLength);
      return;
    }
  }
  throw std::logic_error("value outside the test table");
}

inline void PutHuffmanOutOfBand(TBitWriter& bits, const THuffmanTable& table) {
  for (const THuffmanLine& line : table.Lines()) {
    if (line.Kind == THuffmanLineKind::OutOfBand) {
      bits.Put(line.PrefixCode, line.PrefixLength);
      return;
    }
  }
  throw std::logic_error("test table without out-of-band value");
}

// Refinement template 1 of bitmap against reference, whose pixel (x - dx, y - dy) corresponds to the bitmap's
// (x, y); the encoder keeps its contexts for the next piece.
inline std::string EncodeRefinement(TArithmeticEncoder& encoder, const TTestBitmap& bitmap,
                                    const TTestBitmap& reference, std::int32_t dx, std::int32_t dy) {
  const auto pixel = [](const TTestBitmap& from, std::int64_t x, std::int64_t y) -> std::uint32_t {
    return x >= 0 && y >= 0 && x < TestWidth(from) && y < TestHeight(from)
               ? from[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]
               : 0;
  };
  for (std::int32_t y = 0; y < TestHeight(bitmap); ++y) {
    for (std::int32_t x = 0; x < TestWidth(bitmap); ++x) {
      const std::int64_t rx = x - dx;
      const std::int64_t ry = y - dy;
      const std::uint32_t context =
          (pixel(bitmap, x - 1, y - 1) << 9) | (pixel(bitmap, x, y - 1) << 8) | (pixel(bitmap, x + 1, y - 1) << 7) |
          (pixel(bitmap, x - 1, y) << 6) | (pixel(reference, rx, ry - 1) << 5) | (pixel(reference, rx - 1, ry) << 4) |
          (pixel(reference, rx, ry) << 3) | (pixel(reference, rx + 1, ry) << 2) | (pixel(reference, rx, ry + 1) << 1) |
          pixel(reference, rx + 1, ry + 1);
      encoder.Encode(context, bitmap[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
    }
  }
  return encoder.Finish();
}

// Refinement data inside Huffman data: its size through sizeTable, then the coded bytes from a byte boundary.
inline void PutRefinementData(TBitWriter& bits, const THuffmanTable& sizeTable, const std::string& coded) {
  PutHuffmanValue(bits, sizeTable, static_cast<std::int64_t>(coded.size()));
  bits.Align().PutBytes(coded);
}

// The tables of a Huffman symbol dictionary, user-supplied or standard as its flags select them.
struct TTestDictionaryTables {
  const THuffmanTable* Height = &StandardHuffmanTable(4);
  const THuffmanTable* Width = &StandardHuffmanTable(2);
  const THuffmanTable* BitmapSize = &StandardHuffmanTable(1);
  const THuffmanTable* AggregateInstances = &StandardHuffmanTable(1);
};

// A symbol refined from the symbol numbered Reference (among the dictionary's input symbols and its new ones
// so far), offset by DX, DY.
struct TTestRefinedSymbol {
  std::uint32_t Reference = 0;
  std::int32_t DX = 0;
  std::int32_t DY = 0;
  TTestBitmap Bitmap;
};

namespace detail {

// The dictionary's counts, its height classes (symbols with equal heights in a row form one class; a class
// must not be lower than the one before) and the export runs (every symbol exported). putSymbol codes one
// symbol; endClass closes a class.
template <class TSymbol, class TPutSymbol, class TEndClass>
std::string HuffmanDictionaryData(std::uint16_t flags, const TTestDictionaryTables& tables,
                                  const std::vector<TSymbol>& symbols, const std::vector<TTestBitmap>& bitmaps,
                                  std::size_t inputCount, TPutSymbol putSymbol, TEndClass endClass) {
  TBitWriter bits;
  std::int32_t height = 0;
  for (std::size_t first = 0; first < symbols.size();) {
    const std::int32_t classHeight = TestHeight(bitmaps[first]);
    std::size_t end = first;
    while (end < symbols.size() && TestHeight(bitmaps[end]) == classHeight) ++end;
    PutHuffmanValue(bits, *tables.Height, classHeight - height);
    height = classHeight;
    std::int32_t width = 0;
    for (std::size_t i = first; i < end; ++i) {
      PutHuffmanValue(bits, *tables.Width, TestWidth(bitmaps[i]) - width);
      width = TestWidth(bitmaps[i]);
      putSymbol(bits, i);
    }
    PutHuffmanOutOfBand(bits, *tables.Width);
    endClass(bits, first, end);
    first = end;
  }
  const auto all = static_cast<std::int64_t>(inputCount + symbols.size());
  PutHuffmanValue(bits, StandardHuffmanTable(1), 0);
  PutHuffmanValue(bits, StandardHuffmanTable(1), all);
  return std::string{static_cast<char>(flags >> 8), static_cast<char>(flags & 0xFF)} +
         JBIG2Number32(static_cast<std::uint32_t>(all)) + JBIG2Number32(static_cast<std::uint32_t>(symbols.size())) +
         bits.Bytes();
}

}  // namespace detail

// A symbol dictionary's data, Huffman coded (flags must set SD_HUFF and not SD_REF_AGG), without input symbols:
// each height class's symbols cut from one collective bitmap stored uncompressed.
inline std::string HuffmanSymbolDictionary(std::uint16_t flags, const TTestDictionaryTables& tables,
                                           const std::vector<TTestBitmap>& symbols) {
  return detail::HuffmanDictionaryData(
      flags, tables, symbols, symbols, 0, [](TBitWriter&, std::size_t) {},
      [&](TBitWriter& bits, std::size_t first, std::size_t end) {
        PutHuffmanValue(bits, *tables.BitmapSize, 0);
        bits.Align();
        for (std::int32_t y = 0; y < TestHeight(symbols[first]); ++y) {
          std::vector<std::uint8_t> row;
          for (std::size_t i = first; i < end; ++i) {
            const auto& symbolRow = symbols[i][static_cast<std::size_t>(y)];
            row.insert(row.end(), symbolRow.begin(), symbolRow.end());
          }
          for (const std::uint8_t pixel : row) bits.Put(pixel, 1);
          bits.Align();
        }
      });
}

// A symbol dictionary's data, Huffman coded with refinement (flags must set SD_HUFF, SD_REF_AGG and
// SD_R_TEMPLATE), every new symbol refined from one earlier symbol; inputs are the referred-to dictionaries'
// symbols.
inline std::string HuffmanRefinementDictionary(std::uint16_t flags, const TTestDictionaryTables& tables,
                                               const std::vector<TTestBitmap>& inputs,
                                               const std::vector<TTestRefinedSymbol>& symbols) {
  std::vector<TTestBitmap> all = inputs;
  std::vector<TTestBitmap> bitmaps;
  for (const TTestRefinedSymbol& symbol : symbols) bitmaps.push_back(symbol.Bitmap);
  int codeLength = 0;
  while ((std::size_t{1} << codeLength) < inputs.size() + symbols.size()) ++codeLength;
  TArithmeticEncoder encoder;
  return detail::HuffmanDictionaryData(
      flags, tables, symbols, bitmaps, inputs.size(),
      [&](TBitWriter& bits, std::size_t i) {
        const TTestRefinedSymbol& symbol = symbols[i];
        PutHuffmanValue(bits, *tables.AggregateInstances, 1);
        bits.Put(symbol.Reference, codeLength);
        PutHuffmanValue(bits, StandardHuffmanTable(15), symbol.DX);
        PutHuffmanValue(bits, StandardHuffmanTable(15), symbol.DY);
        PutRefinementData(bits, StandardHuffmanTable(1),
                          EncodeRefinement(encoder, symbol.Bitmap, all.at(symbol.Reference), symbol.DX, symbol.DY));
        all.push_back(symbol.Bitmap);
      },
      [](TBitWriter&, std::size_t, std::size_t) {});
}

// The tables of a Huffman text region, user-supplied or standard as its Huffman flags select them.
struct TTestTextTables {
  const THuffmanTable* FS = &StandardHuffmanTable(6);
  const THuffmanTable* DS = &StandardHuffmanTable(8);
  const THuffmanTable* DT = &StandardHuffmanTable(11);
  const THuffmanTable* RDW = &StandardHuffmanTable(15);
  const THuffmanTable* RDH = &StandardHuffmanTable(15);
  const THuffmanTable* RDX = &StandardHuffmanTable(15);
  const THuffmanTable* RDY = &StandardHuffmanTable(15);
  const THuffmanTable* RSize = &StandardHuffmanTable(1);
};

// A symbol instance by its top left corner; with Refine, the symbol refined by RDW, RDH, RDX, RDY into Refined.
struct TTestInstance {
  std::uint32_t Symbol = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool Refine = false;
  std::int32_t RDW = 0;
  std::int32_t RDH = 0;
  std::int32_t RDX = 0;
  std::int32_t RDY = 0;
  TTestBitmap Refined;
};

// A Huffman text region, reference corner top left, operator OR.
struct TTestTextRegion {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool Refine = false;
  int LogStrips = 0;
  std::int32_t DSOffset = 0;
  std::uint16_t HuffmanFlags = 0;
  TTestTextTables Tables;
  // The symbols the region refers to, and the code length of each symbol's ID (0: the region does not use it).
  std::vector<TTestBitmap> Symbols;
  std::vector<int> SymbolCodeLengths;
  // Instances strip by strip, each strip's instances left to right.
  std::vector<std::vector<TTestInstance>> Strips;

  // The symbol ID table: every run code has prefix length 6; the lengths are run-length coded (T.88 7.4.3.1.7).
  void PutSymbolIdTable(TBitWriter& bits) const {
    std::vector<THuffmanLine> runLines;
    for (int code = 0; code < 32; ++code) runLines.push_back({code, 6, 0});
    runLines.push_back({259, 6, 2});
    runLines.push_back({515, 6, 3});
    runLines.push_back({523, 6, 7});
    for (std::size_t i = 0; i < runLines.size(); ++i) bits.Put(6, 4);
    const THuffmanTable runCodes(std::move(runLines));
    const std::vector<int>& lengths = SymbolCodeLengths;
    for (std::size_t i = 0; i < lengths.size();) {
      std::size_t run = 1;
      while (i + run < lengths.size() && lengths[i + run] == lengths[i]) ++run;
      if (lengths[i] == 0 && run >= 11) {
        run = std::min<std::size_t>(run, 138);
        PutHuffmanValue(bits, runCodes, static_cast<std::int64_t>(512 + run));
      } else if (lengths[i] == 0 && run >= 3) {
        run = std::min<std::size_t>(run, 10);
        PutHuffmanValue(bits, runCodes, static_cast<std::int64_t>(512 + run));
      } else if (run >= 4) {
        // The length once, then repeated 3 to 6 times.
        PutHuffmanValue(bits, runCodes, lengths[i]);
        run = std::min<std::size_t>(run, 7);
        PutHuffmanValue(bits, runCodes, static_cast<std::int64_t>(256 + run - 1));
      } else {
        PutHuffmanValue(bits, runCodes, lengths[i]);
        run = 1;
      }
      i += run;
    }
    bits.Align();
  }

  std::string SegmentData() const {
    std::int64_t instanceCount = 0;
    for (const auto& strip : Strips) instanceCount += static_cast<std::int64_t>(strip.size());
    const auto flags = static_cast<std::uint16_t>(1 | (Refine ? 2 : 0) | LogStrips << 2 | 1 << 4 |
                                                  (DSOffset & 0x1F) << 10 | (Refine ? 1 << 15 : 0));
    TBitWriter bits;
    bits.PutBytes(JBIG2RegionInformation(static_cast<std::uint32_t>(Width), static_cast<std::uint32_t>(Height)));
    bits.Put(flags, 16).Put(HuffmanFlags, 16).PutBytes(JBIG2Number32(static_cast<std::uint32_t>(instanceCount)));
    PutSymbolIdTable(bits);
    std::vector<THuffmanLine> idLines;
    for (std::size_t i = 0; i < SymbolCodeLengths.size(); ++i) {
      idLines.push_back({static_cast<std::int32_t>(i), SymbolCodeLengths[i], 0});
    }
    const THuffmanTable ids(std::move(idLines));
    const std::int32_t strips = 1 << LogStrips;
    TArithmeticEncoder encoder;
    // The first strip's T starts one strip above the region, as the standard DT tables cannot code 0.
    PutHuffmanValue(bits, *Tables.DT, 1);
    std::int32_t stripT = -strips;
    std::int32_t firstS = 0;
    for (const auto& strip : Strips) {
      std::int32_t top = strip.front().Y;
      for (const TTestInstance& instance : strip) top = std::min(top, instance.Y);
      const std::int32_t base = top >= 0 ? top / strips * strips : -((-top + strips - 1) / strips) * strips;
      PutHuffmanValue(bits, *Tables.DT, (base - stripT) / strips);
      stripT = base;
      PutHuffmanValue(bits, *Tables.FS, strip.front().X - firstS);
      firstS = strip.front().X;
      std::int32_t curS = firstS;
      for (std::size_t i = 0; i < strip.size(); ++i) {
        const TTestInstance& instance = strip[i];
        if (i > 0) PutHuffmanValue(bits, *Tables.DS, instance.X - curS - DSOffset);
        if (strips > 1) bits.Put(static_cast<std::uint64_t>(instance.Y - stripT), LogStrips);
        PutHuffmanValue(bits, ids, instance.Symbol);
        std::int32_t width = TestWidth(Symbols.at(instance.Symbol));
        if (Refine) bits.Put(instance.Refine ? 1 : 0, 1);
        if (instance.Refine) {
          PutHuffmanValue(bits, *Tables.RDW, instance.RDW);
          PutHuffmanValue(bits, *Tables.RDH, instance.RDH);
          PutHuffmanValue(bits, *Tables.RDX, instance.RDX);
          PutHuffmanValue(bits, *Tables.RDY, instance.RDY);
          PutRefinementData(bits, *Tables.RSize,
                            EncodeRefinement(encoder, instance.Refined, Symbols[instance.Symbol],
                                             instance.RDX + (instance.RDW >> 1), instance.RDY + (instance.RDH >> 1)));
          width = TestWidth(instance.Refined);
        }
        curS = instance.X + width - 1;
      }
      PutHuffmanOutOfBand(bits, *Tables.DS);
    }
    return bits.Bytes();
  }

  // The region as it should decode.
  std::vector<std::uint8_t> Picture() const {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height), 0);
    for (const auto& strip : Strips) {
      for (const TTestInstance& instance : strip) {
        const TTestBitmap& bitmap = instance.Refine ? instance.Refined : Symbols.at(instance.Symbol);
        for (std::int32_t y = 0; y < TestHeight(bitmap); ++y) {
          for (std::int32_t x = 0; x < TestWidth(bitmap); ++x) {
            const std::int32_t px = instance.X + x;
            const std::int32_t py = instance.Y + y;
            if (px >= 0 && py >= 0 && px < Width && py < Height) {
              pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(px)] |=
                  bitmap[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            }
          }
        }
      }
    }
    return pixels;
  }
};

}  // namespace pvx::test
