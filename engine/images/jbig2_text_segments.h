// Symbol dictionaries (T.88 7.4.2) and text regions (T.88 7.4.3), with the parameters of the text region
// decoding procedure that both use.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/images/jbig2_arithmetic_decoder.h"
#include "engine/images/jbig2_bitmap.h"
#include "engine/images/jbig2_huffman.h"
#include "engine/images/jbig2_segments.h"

namespace pvx {

using TJBIG2BitmapArray = std::vector<TJBIG2Bitmap*>;

// T.88 6.4.2. With Huffman coding the tables must all be set; SymbolIdTable null means IDs of
// SymbolCodeLength bits.
struct TTextRegionParameters {
  bool Huffman = false;
  bool Refine = false;
  int RefinementTemplate = 0;
  TATPixels RefinementAT;
  const THuffmanTable* RSizeTable = nullptr;
  const THuffmanTable* RDYTable = nullptr;
  const THuffmanTable* RDXTable = nullptr;
  const THuffmanTable* RDHTable = nullptr;
  const THuffmanTable* RDWTable = nullptr;
  const THuffmanTable* DTTable = nullptr;
  const THuffmanTable* DSTable = nullptr;
  const THuffmanTable* FSTable = nullptr;
  std::int32_t DSOffset = 0;
  int RefCorner = 0;
  bool Transposed = false;
  int CombinationOperator = 0;
  std::uint8_t DefaultPixel = 0;
  std::span<TJBIG2Bitmap* const> Symbols;
  int SymbolCodeLength = 0;
  const THuffmanTable* SymbolIdTable = nullptr;
  int LogStrips = 0;
  std::int64_t InstanceCount = 0;
};

class TSymbolDictionaryFlags : public TFlags {
public:
  TSymbolDictionaryFlags();
};

class TTextRegionFlags : public TFlags {
public:
  TTextRegionFlags();
};

class TTextRegionHuffmanFlags : public TFlags {
public:
  TTextRegionHuffmanFlags();
};

class TSymbolDictionarySegment : public TSegment {
public:
  using TSegment::TSegment;
  void ReadData() override;

  const TJBIG2BitmapArray& ExportedSymbols() const { return fExportedSymbols; }
  // The context tables kept for a later dictionary that uses them; null unless retained.
  const TArithmeticDecoderStats* RetainedGenericStats() const { return fRetainedGenericStats.get(); }
  const TArithmeticDecoderStats* RetainedRefinementStats() const { return fRetainedRefinementStats.get(); }

private:
  // The Huffman tables of a Huffman-coded dictionary (T.88 7.4.2.1.6).
  struct THuffmanTables {
    const THuffmanTable* Height = nullptr;
    const THuffmanTable* Width = nullptr;
    const THuffmanTable* BitmapSize = nullptr;
    const THuffmanTable* AggregateInstances = nullptr;
  };

  void DecodeHeightClasses(TJBIG2BitmapArray& symbols, std::int64_t newSymbolCount, int codeLength);
  TJBIG2Bitmap* DecodeRefinedSymbol(TJBIG2BitmapArray& symbols, std::int64_t width, std::int64_t height,
                                    int codeLength);
  void DecodeCollectiveBitmap(TJBIG2BitmapArray& symbols, std::span<const std::int64_t> widths, std::int64_t height);
  void DecodeExportFlags(const TJBIG2BitmapArray& symbols);
  std::int64_t DecodeInteger(TIntegerContext context, const THuffmanTable* table);

  std::uint32_t fExportedSymbolCount = 0;
  std::uint32_t fNewSymbolCount = 0;
  TATPixels fAT;
  TATPixels fRefinementAT;
  TJBIG2BitmapArray fExportedSymbols;
  TSymbolDictionaryFlags fFlags;
  THuffmanTables fTables;
  std::unique_ptr<TArithmeticDecoderStats> fRetainedGenericStats;
  std::unique_ptr<TArithmeticDecoderStats> fRetainedRefinementStats;
};

class TTextRegionSegment : public TRegionSegment {
public:
  using TRegionSegment::TRegionSegment;
  void ReadData() override;

private:
  std::unique_ptr<THuffmanTable> ReadSymbolIdTable(std::size_t symbolCount);

  TTextRegionFlags fFlags;
  TTextRegionHuffmanFlags fHuffmanFlags;
  std::uint32_t fSymbolInstanceCount = 0;
  TATPixels fRefinementAT;
};

// Symbols of every referred-to symbol dictionary, in referred order; EJBIG2Error for a referred-to number that
// names no segment. last receives the last referred-to dictionary (null when none).
TJBIG2BitmapArray CollectInputSymbols(TJBIG2StreamDecoder& decoder, const TSegmentHeader& header,
                                      const TSymbolDictionarySegment** last);
// The least n with 2^n >= count.
int SymbolCodeLength(std::size_t count);
// A value through the Huffman table or the arithmetic integer procedure; false for the out-of-band value.
bool DecodeTextInteger(TJBIG2Decoders& decoders, bool huffman, TIntegerContext context, const THuffmanTable* table,
                       std::int64_t& value);
// As DecodeTextInteger where the out-of-band value may not occur: EJBIG2Error for it.
std::int64_t DecodeTextValue(TJBIG2Decoders& decoders, bool huffman, TIntegerContext context,
                             const THuffmanTable* table);

// Limits on counts from the data: symbol IDs of at most 20 bits, and instances few enough to decode in
// seconds whatever the data.
inline constexpr std::size_t kMaxSymbols = std::size_t{1} << 20;
inline constexpr std::int64_t kMaxSymbolInstances = std::int64_t{1} << 24;

}  // namespace pvx
