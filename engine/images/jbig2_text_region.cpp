// Text region segments and the text region decoding procedure of TJBIG2Bitmap (T.88 6.4 and 7.4.3).
#include <algorithm>
#include <limits>

#include "engine/images/jbig2_code_table_segment.h"
#include "engine/images/jbig2_decoders.h"
#include "engine/images/jbig2_error.h"
#include "engine/images/jbig2_stream_decoder.h"
#include "engine/images/jbig2_text_segments.h"

namespace pvx {

namespace {

constexpr TFlagField kTextRegionFields[] = {
    {"SB_HUFF", 0, 1},      {"SB_REFINE", 1, 1},           {"LOG_SB_STRIPES", 2, 2},
    {"REF_CORNER", 4, 2},   {"TRANSPOSED", 6, 1},          {"SB_COMB_OP", 7, 2},
    {"SB_DEF_PIXEL", 9, 1}, {"SB_DS_OFFSET", 10, 5, true}, {"SB_R_TEMPLATE", 15, 1},
};
constexpr TFlagField kTextRegionHuffmanFields[] = {
    {"SB_HUFF_FS", 0, 2},  {"SB_HUFF_DS", 2, 2},   {"SB_HUFF_DT", 4, 2},   {"SB_HUFF_RDW", 6, 2},
    {"SB_HUFF_RDH", 8, 2}, {"SB_HUFF_RDX", 10, 2}, {"SB_HUFF_RDY", 12, 2}, {"SB_HUFF_RSIZE", 14, 1},
};

constexpr int kRunCodeCount = 35;
constexpr std::int64_t kLastCodeLength = 256;
constexpr std::int64_t kLastRepeat = 512;

enum TRefCorner { kBottomLeft = 0, kTopLeft = 1, kBottomRight = 2, kTopRight = 3 };

std::int32_t ClampToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

TTextRegionFlags::TTextRegionFlags() : TFlags(kTextRegionFields) {}

TTextRegionHuffmanFlags::TTextRegionHuffmanFlags() : TFlags(kTextRegionHuffmanFields) {}

int SymbolCodeLength(std::size_t count) {
  int length = 0;
  while ((std::size_t{1} << length) < count) ++length;
  return length;
}

bool DecodeTextInteger(TJBIG2Decoders& decoders, bool huffman, TIntegerContext context, const THuffmanTable* table,
                       std::int64_t& value) {
  return huffman ? decoders.Huffman.DecodeValue(*table, value) : decoders.Arithmetic.DecodeIAx(context, value);
}

std::int64_t DecodeTextValue(TJBIG2Decoders& decoders, bool huffman, TIntegerContext context,
                             const THuffmanTable* table) {
  std::int64_t value = 0;
  if (!DecodeTextInteger(decoders, huffman, context, table, value)) throw EJBIG2Error("unexpected out-of-band value");
  return value;
}

TJBIG2BitmapArray CollectInputSymbols(TJBIG2StreamDecoder& decoder, const TSegmentHeader& header,
                                      const TSymbolDictionarySegment** last) {
  TJBIG2BitmapArray symbols;
  for (const std::uint32_t number : header.ReferredToSegments) {
    const TSegment* segment = decoder.FindSegmentByNumber(number);
    if (segment == nullptr) throw EJBIG2Error("referred-to segment is missing");
    const auto* dictionary = dynamic_cast<const TSymbolDictionarySegment*>(segment);
    if (dictionary == nullptr) continue;
    const TJBIG2BitmapArray& exported = dictionary->ExportedSymbols();
    if (exported.size() > kMaxSymbols - symbols.size()) throw EJBIG2Error("too many symbols");
    decoder.Factory().ChargeWork(static_cast<std::int64_t>(exported.size()));
    symbols.insert(symbols.end(), exported.begin(), exported.end());
    if (last != nullptr) *last = dictionary;
  }
  return symbols;
}

void TTextRegionSegment::ReadData() {
  TRegionSegment::ReadData();
  TStreamReader& reader = Reader();
  fFlags.Parse(reader.GetUInt16());
  const bool huffman = fFlags.Value("SB_HUFF") != 0;
  const bool refine = fFlags.Value("SB_REFINE") != 0;
  const int refinementTemplate = fFlags.Value("SB_R_TEMPLATE");
  if (huffman) fHuffmanFlags.Parse(reader.GetUInt16());
  if (refine && refinementTemplate == 0) fRefinementAT = ReadATPixels(reader, 2);
  fSymbolInstanceCount = reader.GetUInt32();
  if (fSymbolInstanceCount > kMaxSymbolInstances) throw EJBIG2Error("too many symbol instances");
  const TJBIG2BitmapArray symbols = CollectInputSymbols(fDecoder, *fHeader, nullptr);

  TTextRegionParameters parameters;
  parameters.Huffman = huffman;
  parameters.Refine = refine;
  parameters.RefinementTemplate = refinementTemplate;
  parameters.RefinementAT = fRefinementAT;
  parameters.DSOffset = fFlags.Value("SB_DS_OFFSET");
  parameters.RefCorner = fFlags.Value("REF_CORNER");
  parameters.Transposed = fFlags.Value("TRANSPOSED") != 0;
  parameters.CombinationOperator = fFlags.Value("SB_COMB_OP");
  parameters.DefaultPixel = static_cast<std::uint8_t>(fFlags.Value("SB_DEF_PIXEL"));
  parameters.Symbols = symbols;
  parameters.SymbolCodeLength = SymbolCodeLength(symbols.size());
  parameters.LogStrips = fFlags.Value("LOG_SB_STRIPES");
  parameters.InstanceCount = fSymbolInstanceCount;
  std::unique_ptr<THuffmanTable> symbolIdTable;
  if (huffman) {
    // User-supplied tables are taken in this order of the fields (T.88 7.4.3.1.6).
    TUserHuffmanTables tables(fDecoder, *fHeader);
    parameters.FSTable = &tables.Select(fHuffmanFlags.Value("SB_HUFF_FS"), 3, {6, 7});
    parameters.DSTable = &tables.Select(fHuffmanFlags.Value("SB_HUFF_DS"), 3, {8, 9, 10});
    parameters.DTTable = &tables.Select(fHuffmanFlags.Value("SB_HUFF_DT"), 3, {11, 12, 13});
    parameters.RDWTable = &tables.Select(fHuffmanFlags.Value("SB_HUFF_RDW"), 3, {14, 15});
    parameters.RDHTable = &tables.Select(fHuffmanFlags.Value("SB_HUFF_RDH"), 3, {14, 15});
    parameters.RDXTable = &tables.Select(fHuffmanFlags.Value("SB_HUFF_RDX"), 3, {14, 15});
    parameters.RDYTable = &tables.Select(fHuffmanFlags.Value("SB_HUFF_RDY"), 3, {14, 15});
    parameters.RSizeTable = &tables.Select(fHuffmanFlags.Value("SB_HUFF_RSIZE"), 1, {1});
    symbolIdTable = ReadSymbolIdTable(symbols.size());
    parameters.SymbolIdTable = symbolIdTable.get();
  } else {
    fDecoders.Arithmetic.ResetIntegerContexts(parameters.SymbolCodeLength);
    fDecoders.Arithmetic.InitDecoder();
  }
  if (refine) fDecoders.Arithmetic.ResetRefinementContexts(refinementTemplate, nullptr);
  TJBIG2Bitmap* region = fDecoder.Factory().NewBitmap(fRegionWidth, fRegionHeight);
  region->DecodeTextRegion(fDecoders, parameters);
  PlaceRegion(*region, (fHeader->SegmentType & 2) != 0);
}

// The symbol ID Huffman table (T.88 7.4.3.1.7): a table of run codes, then every symbol's code length
// through it.
std::unique_ptr<THuffmanTable> TTextRegionSegment::ReadSymbolIdTable(std::size_t symbolCount) {
  THuffmanDecoder& huffman = fDecoders.Huffman;
  huffman.AlignToByte();
  std::vector<THuffmanLine> runCodes;
  for (int code = 0; code < kRunCodeCount; ++code) {
    const auto length = static_cast<std::int32_t>(huffman.GetBits(4));
    switch (code) {
      case 32:
        runCodes.push_back({259, length, 2});
        break;
      case 33:
        runCodes.push_back({515, length, 3});
        break;
      case 34:
        runCodes.push_back({523, length, 7});
        break;
      default:
        runCodes.push_back({code, length, 0});
        break;
    }
  }
  const THuffmanTable runCodeTable(std::move(runCodes));
  std::vector<THuffmanLine> lines;
  lines.reserve(symbolCount);
  while (lines.size() < symbolCount) {
    fDecoder.Factory().ChargeStep();
    std::int64_t value = 0;
    if (!huffman.DecodeValue(runCodeTable, value)) throw EJBIG2Error("damaged symbol ID table");
    std::int64_t repeat = 1;
    std::int32_t length = 0;
    if (value <= kLastCodeLength) {
      length = static_cast<std::int32_t>(value);
    } else if (value <= kLastRepeat) {
      if (lines.empty()) throw EJBIG2Error("damaged symbol ID table");
      length = lines.back().PrefixLength;
      repeat = value - kLastCodeLength;
    } else {
      repeat = value - kLastRepeat;
    }
    for (; repeat > 0 && lines.size() < symbolCount; --repeat) {
      lines.push_back({static_cast<std::int32_t>(lines.size()), length, 0});
    }
  }
  huffman.AlignToByte();
  return std::make_unique<THuffmanTable>(std::move(lines));
}

void TJBIG2Bitmap::DecodeTextRegion(TJBIG2Decoders& decoders, const TTextRegionParameters& parameters) {
  const TTextRegionParameters& p = parameters;
  const std::int64_t strips = std::int64_t{1} << p.LogStrips;
  const auto value = [&](TIntegerContext context, const THuffmanTable* table) {
    return DecodeTextValue(decoders, p.Huffman, context, table);
  };
  Fill(p.DefaultPixel);
  std::int64_t stripT = -value(TIntegerContext::IADT, p.DTTable) * strips;
  std::int64_t firstS = 0;
  std::int64_t instances = 0;
  while (instances < p.InstanceCount) {
    stripT += value(TIntegerContext::IADT, p.DTTable) * strips;
    firstS += value(TIntegerContext::IAFS, p.FSTable);
    std::int64_t curS = firstS;
    for (;;) {
      fFactory->ChargeStep();
      if (p.Huffman && decoders.Reader.Overrun()) throw EJBIG2Error("text region data ends early");
      std::int64_t curT = 0;
      if (strips != 1) {
        curT = p.Huffman ? std::int64_t{decoders.Huffman.GetBits(p.LogStrips)} : value(TIntegerContext::IAIT, nullptr);
      }
      const std::int64_t t = stripT + curT;
      std::int64_t id = -1;
      if (!p.Huffman) {
        id = decoders.Arithmetic.DecodeSymbolId(p.SymbolCodeLength);
      } else if (p.SymbolIdTable == nullptr) {
        id = decoders.Huffman.GetBits(p.SymbolCodeLength);
      } else if (!decoders.Huffman.DecodeValue(*p.SymbolIdTable, id)) {
        id = -1;
      }
      if (id >= 0 && static_cast<std::uint64_t>(id) < p.Symbols.size()) {
        const TJBIG2Bitmap* instance = p.Symbols[static_cast<std::size_t>(id)];
        const bool refine =
            p.Refine && (p.Huffman ? decoders.Huffman.GetBit() != 0 : value(TIntegerContext::IARI, nullptr) != 0);
        if (refine) {
          const std::int64_t rdw = value(TIntegerContext::IARDW, p.RDWTable);
          const std::int64_t rdh = value(TIntegerContext::IARDH, p.RDHTable);
          const std::int64_t rdx = value(TIntegerContext::IARDX, p.RDXTable);
          const std::int64_t rdy = value(TIntegerContext::IARDY, p.RDYTable);
          std::int64_t refinementEnd = -1;
          if (p.Huffman) {
            std::int64_t size = 0;
            if (!decoders.Huffman.DecodeValue(*p.RSizeTable, size)) throw EJBIG2Error("unexpected out-of-band value");
            decoders.Huffman.AlignToByte();
            refinementEnd = decoders.Reader.Position() + size;
            decoders.Arithmetic.InitDecoder();
          }
          TJBIG2Bitmap* refined = fFactory->NewBitmap(instance->Width() + rdw, instance->Height() + rdh);
          refined->DecodeRefinement(decoders.Arithmetic, p.RefinementTemplate, false, p.RefinementAT,
                                    ClampToInt32(rdy + (rdh >> 1)), ClampToInt32(rdx + (rdw >> 1)), *instance);
          // Refinement data coded inside Huffman data takes exactly the stated size.
          if (refinementEnd >= 0) decoders.Reader.SetPosition(refinementEnd);
          instance = refined;
        }
        const std::int64_t w = instance->Width();
        const std::int64_t h = instance->Height();
        std::int64_t x = 0;
        std::int64_t y = 0;
        if (!p.Transposed) {
          x = curS;
          y = p.RefCorner == kBottomLeft || p.RefCorner == kBottomRight ? t - (h - 1) : t;
          curS += w - 1;
        } else {
          x = p.RefCorner == kBottomRight || p.RefCorner == kTopRight ? t - (w - 1) : t;
          y = curS;
          curS += h - 1;
        }
        Compose(*instance, ClampToInt32(x), ClampToInt32(y), p.CombinationOperator);
      }
      ++instances;
      std::int64_t ds = 0;
      if (!DecodeTextInteger(decoders, p.Huffman, TIntegerContext::IADS, p.DSTable, ds)) break;
      // More instances than the region states: the data is damaged, and decoding ends with what it has.
      if (instances >= p.InstanceCount) return;
      curS += ds + p.DSOffset;
    }
  }
}

}  // namespace pvx
