// Symbol dictionary segments (T.88 6.5 and 7.4.2).
#include <numeric>

#include "engine/images/image_limits.h"
#include "engine/images/jbig2_code_table_segment.h"
#include "engine/images/jbig2_decoders.h"
#include "engine/images/jbig2_error.h"
#include "engine/images/jbig2_stream_decoder.h"
#include "engine/images/jbig2_text_segments.h"

namespace pvx {

namespace {

constexpr TFlagField kSymbolDictionaryFields[] = {
    {"SD_HUFF", 0, 1},         {"SD_REF_AGG", 1, 1},       {"SD_HUFF_DH", 2, 2},     {"SD_HUFF_DW", 4, 2},
    {"SD_HUFF_BM_SIZE", 6, 1}, {"SD_HUFF_AGG_INST", 7, 1}, {"BITMAP_CC_USED", 8, 1}, {"BITMAP_CC_RETAINED", 9, 1},
    {"SD_TEMPLATE", 10, 2},    {"SD_R_TEMPLATE", 12, 1},
};

void CheckSize(std::int64_t size) {
  if (size < 0 || size > kMaxImagePixels) throw EJBIG2Error("symbol size out of range");
}

}  // namespace

TSymbolDictionaryFlags::TSymbolDictionaryFlags() : TFlags(kSymbolDictionaryFields) {}

void TSymbolDictionarySegment::ReadData() {
  TStreamReader& reader = Reader();
  fFlags.Parse(reader.GetUInt16());
  const bool huffman = fFlags.Value("SD_HUFF") != 0;
  const bool refinementAggregation = fFlags.Value("SD_REF_AGG") != 0;
  if (huffman) {
    // User-supplied tables are taken in this order of the fields.
    TUserHuffmanTables tables(fDecoder, *fHeader);
    fTables.Height = &tables.Select(fFlags.Value("SD_HUFF_DH"), 3, {4, 5});
    fTables.Width = &tables.Select(fFlags.Value("SD_HUFF_DW"), 3, {2, 3});
    fTables.BitmapSize = &tables.Select(fFlags.Value("SD_HUFF_BM_SIZE"), 1, {1});
    fTables.AggregateInstances = &tables.Select(fFlags.Value("SD_HUFF_AGG_INST"), 1, {1});
  } else {
    fAT = ReadATPixels(reader, fFlags.Value("SD_TEMPLATE") == 0 ? 4 : 1);
  }
  if (refinementAggregation && fFlags.Value("SD_R_TEMPLATE") == 0) fRefinementAT = ReadATPixels(reader, 2);
  fExportedSymbolCount = reader.GetUInt32();
  fNewSymbolCount = reader.GetUInt32();

  const TSymbolDictionarySegment* last = nullptr;
  TJBIG2BitmapArray symbols = CollectInputSymbols(fDecoder, *fHeader, &last);
  if (fNewSymbolCount > kMaxSymbols - symbols.size()) throw EJBIG2Error("too many symbols");
  if (fExportedSymbolCount > symbols.size() + fNewSymbolCount) throw EJBIG2Error("more exports than symbols");
  const int codeLength = SymbolCodeLength(symbols.size() + fNewSymbolCount);
  const bool useRetained = fFlags.Value("BITMAP_CC_USED") != 0 && last != nullptr;
  TArithmeticDecoder& arithmetic = fDecoders.Arithmetic;
  if (!huffman) {
    arithmetic.ResetGenericContexts(fFlags.Value("SD_TEMPLATE"), useRetained ? last->RetainedGenericStats() : nullptr);
    arithmetic.ResetIntegerContexts(codeLength);
    arithmetic.InitDecoder();
  }
  if (refinementAggregation) {
    arithmetic.ResetRefinementContexts(fFlags.Value("SD_R_TEMPLATE"),
                                       useRetained ? last->RetainedRefinementStats() : nullptr);
  }
  symbols.reserve(symbols.size() + fNewSymbolCount);
  DecodeHeightClasses(symbols, fNewSymbolCount, codeLength);
  DecodeExportFlags(symbols);
  if (!huffman && fFlags.Value("BITMAP_CC_RETAINED") != 0) {
    fRetainedGenericStats = arithmetic.GenericStats().Clone();
    if (refinementAggregation) fRetainedRefinementStats = arithmetic.RefinementStats().Clone();
  }
  reader.AlignToByte();
}

// A value through the table when Huffman coded, the integer procedure otherwise; EJBIG2Error for the
// out-of-band value.
std::int64_t TSymbolDictionarySegment::DecodeInteger(TIntegerContext context, const THuffmanTable* table) {
  return DecodeTextValue(fDecoders, fFlags.Value("SD_HUFF") != 0, context, table);
}

void TSymbolDictionarySegment::DecodeHeightClasses(TJBIG2BitmapArray& symbols, std::int64_t newSymbolCount,
                                                   int codeLength) {
  const bool huffman = fFlags.Value("SD_HUFF") != 0;
  const bool refinementAggregation = fFlags.Value("SD_REF_AGG") != 0;
  TJBIG2BitmapFactory& factory = fDecoder.Factory();
  std::int64_t decoded = 0;
  std::int64_t heightClasses = 0;
  std::int64_t height = 0;
  while (decoded < newSymbolCount) {
    // Every height class holds a symbol, so more classes than symbols only come from damaged data.
    if (++heightClasses > newSymbolCount) throw EJBIG2Error("height classes without symbols");
    height += DecodeTextValue(fDecoders, huffman, TIntegerContext::IADH, fTables.Height);
    CheckSize(height);
    std::int64_t width = 0;
    std::vector<std::int64_t> widths;
    std::int64_t difference = 0;
    while (DecodeTextInteger(fDecoders, huffman, TIntegerContext::IADW, fTables.Width, difference)) {
      if (decoded >= newSymbolCount) throw EJBIG2Error("more symbols than the dictionary states");
      factory.ChargeStep();
      if (huffman && fDecoders.Reader.Overrun()) throw EJBIG2Error("symbol dictionary data ends early");
      width += difference;
      CheckSize(width);
      if (huffman && !refinementAggregation) {
        widths.push_back(width);
      } else if (!refinementAggregation) {
        TJBIG2Bitmap* symbol = factory.NewBitmap(width, height);
        symbol->DecodeGeneric(fDecoders, false, fFlags.Value("SD_TEMPLATE"), 0, fAT, nullptr, false);
        symbols.push_back(symbol);
      } else {
        symbols.push_back(DecodeRefinedSymbol(symbols, width, height, codeLength));
      }
      ++decoded;
    }
    if (huffman && !refinementAggregation) DecodeCollectiveBitmap(symbols, widths, height);
  }
}

// A symbol refined from one earlier symbol, or aggregated from several by text region decoding.
TJBIG2Bitmap* TSymbolDictionarySegment::DecodeRefinedSymbol(TJBIG2BitmapArray& symbols, std::int64_t width,
                                                            std::int64_t height, int codeLength) {
  const bool huffman = fFlags.Value("SD_HUFF") != 0;
  const int refinementTemplate = fFlags.Value("SD_R_TEMPLATE");
  const std::int64_t instances = DecodeInteger(TIntegerContext::IAAI, fTables.AggregateInstances);
  TJBIG2Bitmap* symbol = fDecoder.Factory().NewBitmap(width, height);
  if (instances == 1) {
    const std::uint32_t id =
        huffman ? fDecoders.Huffman.GetBits(codeLength) : fDecoders.Arithmetic.DecodeSymbolId(codeLength);
    const std::int64_t dx = DecodeInteger(TIntegerContext::IARDX, &StandardHuffmanTable(15));
    const std::int64_t dy = DecodeInteger(TIntegerContext::IARDY, &StandardHuffmanTable(15));
    std::int64_t refinementEnd = -1;
    if (huffman) {
      const std::int64_t size = DecodeInteger(TIntegerContext::IAAI, &StandardHuffmanTable(1));
      fDecoders.Huffman.AlignToByte();
      refinementEnd = Reader().Position() + size;
      fDecoders.Arithmetic.InitDecoder();
    }
    if (id >= symbols.size()) throw EJBIG2Error("refinement of a symbol that is not there");
    CheckSize(dx < 0 ? -dx : dx);
    CheckSize(dy < 0 ? -dy : dy);
    symbol->DecodeRefinement(fDecoders.Arithmetic, refinementTemplate, false, fRefinementAT,
                             static_cast<std::int32_t>(dy), static_cast<std::int32_t>(dx), *symbols[id]);
    // Refinement data coded inside Huffman data takes exactly the stated size.
    if (refinementEnd >= 0) Reader().SetPosition(refinementEnd);
  } else {
    if (instances < 1 || instances > kMaxSymbolInstances)
      throw EJBIG2Error("aggregate symbol instance count out of range");
    TTextRegionParameters parameters;
    parameters.Huffman = huffman;
    parameters.Refine = true;
    parameters.RefinementTemplate = refinementTemplate;
    parameters.RefinementAT = fRefinementAT;
    parameters.RSizeTable = &StandardHuffmanTable(1);
    parameters.RDYTable = &StandardHuffmanTable(15);
    parameters.RDXTable = &StandardHuffmanTable(15);
    parameters.RDHTable = &StandardHuffmanTable(15);
    parameters.RDWTable = &StandardHuffmanTable(15);
    parameters.DTTable = &StandardHuffmanTable(11);
    parameters.DSTable = &StandardHuffmanTable(8);
    parameters.FSTable = &StandardHuffmanTable(6);
    parameters.RefCorner = 1;
    parameters.Symbols = symbols;
    parameters.SymbolCodeLength = codeLength;
    parameters.InstanceCount = instances;
    symbol->DecodeTextRegion(fDecoders, parameters);
  }
  return symbol;
}

// The symbols of a Huffman-coded height class are cut from one bitmap of all their widths, stored
// uncompressed (size 0) or MMR coded.
void TSymbolDictionarySegment::DecodeCollectiveBitmap(TJBIG2BitmapArray& symbols, std::span<const std::int64_t> widths,
                                                      std::int64_t height) {
  const std::int64_t size = DecodeInteger(TIntegerContext::IAAI, fTables.BitmapSize);
  TStreamReader& reader = Reader();
  reader.AlignToByte();
  const std::int64_t totalWidth = std::accumulate(widths.begin(), widths.end(), std::int64_t{0});
  CheckSize(totalWidth);
  TJBIG2Bitmap* collective = fDecoder.Factory().NewBitmap(totalWidth, height);
  if (size == 0) {
    const std::int64_t rowBytes = (totalWidth + 7) / 8;
    if (rowBytes * height > static_cast<std::int64_t>(reader.Remaining().size())) {
      throw EJBIG2Error("collective bitmap beyond the data");
    }
    for (std::int32_t y = 0; y < collective->Height(); ++y) {
      for (std::int64_t byteIndex = 0; byteIndex < rowBytes; ++byteIndex) {
        const std::uint8_t byte = reader.GetByte();
        for (int bit = 0; bit < 8; ++bit) {
          collective->SetPixel(static_cast<std::int32_t>(byteIndex * 8 + bit), y, (byte >> (7 - bit)) & 1);
        }
      }
    }
  } else {
    collective->DecodeGeneric(fDecoders, true, 0, size, {}, nullptr, false);
  }
  std::int64_t x = 0;
  for (const std::int64_t width : widths) {
    symbols.push_back(
        collective->Extract(static_cast<std::int32_t>(x), 0, collective->Height(), static_cast<std::int32_t>(width)));
    x += width;
  }
}

// Alternating runs, the first of symbols not exported, walk over the input and new symbols together.
void TSymbolDictionarySegment::DecodeExportFlags(const TJBIG2BitmapArray& symbols) {
  const auto total = static_cast<std::int64_t>(symbols.size());
  std::int64_t index = 0;
  std::int64_t runs = 0;
  bool exported = false;
  while (index < total) {
    // Zero-length runs only switch between exporting and not, so a valid list is never this long.
    if (++runs > 2 * total + 2) throw EJBIG2Error("damaged export flags");
    const std::int64_t run = DecodeInteger(TIntegerContext::IAEX, &StandardHuffmanTable(1));
    if (run < 0 || run > total - index) throw EJBIG2Error("export run beyond the symbols");
    if (exported) {
      if (run > static_cast<std::int64_t>(fExportedSymbolCount - fExportedSymbols.size())) {
        throw EJBIG2Error("more exports than the dictionary states");
      }
      fExportedSymbols.insert(fExportedSymbols.end(), symbols.begin() + index, symbols.begin() + index + run);
    }
    index += run;
    exported = !exported;
  }
}

}  // namespace pvx
