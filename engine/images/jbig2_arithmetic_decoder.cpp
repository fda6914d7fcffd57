#include "engine/images/jbig2_arithmetic_decoder.h"

#include <algorithm>

#include "engine/images/jbig2_error.h"

namespace pvx {

namespace {

// T.88 Table E.1: Qe, the next state after an MPS and after an LPS, and whether an LPS switches the MPS.
struct TProbability {
  std::uint16_t Qe;
  std::uint8_t NextMPS;
  std::uint8_t NextLPS;
  std::uint8_t Switch;
};

constexpr TProbability kProbabilities[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
    {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
    {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
    {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
    {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
    {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
    {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
    {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

constexpr std::size_t kGenericSizes[4] = {1u << 16, 1u << 13, 1u << 10, 1u << 10};
constexpr std::size_t kRefinementSizes[2] = {1u << 13, 1u << 10};
constexpr std::size_t kIntegerTableSize = 512;
constexpr int kMaxFillBytes = 256;

}  // namespace

void TArithmeticDecoderStats::Clear() { std::fill(fEntries.begin(), fEntries.end(), std::uint8_t{0}); }

void TArithmeticDecoderStats::CopyFrom(const TArithmeticDecoderStats& other) {
  const std::size_t count = std::min(Count(), other.Count());
  std::copy_n(other.fEntries.begin(), count, fEntries.begin());
}

std::unique_ptr<TArithmeticDecoderStats> TArithmeticDecoderStats::Clone() const {
  auto copy = std::make_unique<TArithmeticDecoderStats>(Count());
  copy->fEntries = fEntries;
  return copy;
}

TArithmeticDecoder::TArithmeticDecoder(TStreamReader& reader)
    : fReader(reader),
      fGenericStats(std::make_unique<TArithmeticDecoderStats>(2)),
      fRefinementStats(std::make_unique<TArithmeticDecoderStats>(2)),
      fIAIDStats(std::make_unique<TArithmeticDecoderStats>(2)) {
  for (auto& table : fIntegerStats) table = std::make_unique<TArithmeticDecoderStats>(kIntegerTableSize);
}

// The complement of the code register is kept (T.88 E.3): a marker (0xFF followed by a byte above 0x8F)
// feeds 1-bits from then on and the reader stops moving. Valid data needs only a few bytes of that fill (its
// coder flushed its register before the marker); data that needs far more has ended early, and decoding it
// further would only spend time on fill.
void TArithmeticDecoder::ByteIn() {
  if (fB == 0xFF) {
    if (fB1 > 0x8F) {
      if (++fFillBytes > kMaxFillBytes) throw EJBIG2Error("arithmetic data ends early");
      fCT = 8;
    } else {
      fB = fB1;
      fB1 = fReader.GetByte();
      fC = fC + 0xFE00 - (fB << 9);
      fCT = 7;
    }
  } else {
    fB = fB1;
    fB1 = fReader.GetByte();
    fC = fC + 0xFF00 - (fB << 8);
    fCT = 8;
  }
}

void TArithmeticDecoder::InitDecoder() {
  fFillBytes = 0;
  fB = fReader.GetByte();
  fB1 = fReader.GetByte();
  fC = (fB ^ 0xFF) << 16;
  ByteIn();
  fC <<= 7;
  fCT -= 7;
  fA = 0x8000;
}

int TArithmeticDecoder::DecodeDecision(TArithmeticDecoderStats& table, std::uint32_t context) {
  std::uint8_t& entry = table.Entry(context);
  const int index = entry >> 1;
  const int mps = entry & 1;
  const TProbability& probability = kProbabilities[index];
  const std::uint32_t qe = probability.Qe;
  int decision;
  fA -= qe;
  if ((fC >> 16) < fA) {
    if ((fA & 0x8000) != 0) return mps;
    // MPS exchange
    if (fA < qe) {
      decision = 1 - mps;
      entry = static_cast<std::uint8_t>((probability.NextLPS << 1) | (probability.Switch ? 1 - mps : mps));
    } else {
      decision = mps;
      entry = static_cast<std::uint8_t>((probability.NextMPS << 1) | mps);
    }
  } else {
    fC -= fA << 16;
    // LPS exchange
    if (fA < qe) {
      decision = mps;
      entry = static_cast<std::uint8_t>((probability.NextMPS << 1) | mps);
    } else {
      decision = 1 - mps;
      entry = static_cast<std::uint8_t>((probability.NextLPS << 1) | (probability.Switch ? 1 - mps : mps));
    }
    fA = qe;
  }
  do {
    if (fCT == 0) ByteIn();
    fA <<= 1;
    fC <<= 1;
    --fCT;
  } while ((fA & 0x8000) == 0);
  return decision;
}

bool TArithmeticDecoder::DecodeIAx(TIntegerContext context, std::int64_t& value) {
  TArithmeticDecoderStats& table = *fIntegerStats[static_cast<std::size_t>(context)];
  std::uint32_t prev = 1;
  const auto bit = [&] {
    const std::uint32_t decision = static_cast<std::uint32_t>(DecodeDecision(table, prev));
    prev = prev < 256 ? (prev << 1) | decision : (((prev << 1) | decision) & 0x1FF) | 0x100;
    return decision;
  };
  const auto bits = [&](int count) {
    std::int64_t result = 0;
    for (int i = 0; i < count; ++i) result = (result << 1) | bit();
    return result;
  };
  const std::uint32_t sign = bit();
  std::int64_t magnitude;
  if (bit() == 0) {
    magnitude = bits(2);
  } else if (bit() == 0) {
    magnitude = bits(4) + 4;
  } else if (bit() == 0) {
    magnitude = bits(6) + 20;
  } else if (bit() == 0) {
    magnitude = bits(8) + 84;
  } else if (bit() == 0) {
    magnitude = bits(12) + 340;
  } else {
    magnitude = bits(32) + 4436;
  }
  if (sign != 0 && magnitude == 0) return false;
  value = sign != 0 ? -magnitude : magnitude;
  return true;
}

std::uint32_t TArithmeticDecoder::DecodeSymbolId(int codeLength) {
  if ((std::size_t{2} << codeLength) > fIAIDStats->Count()) throw EJBIG2Error("symbol IDs longer than their contexts");
  std::uint32_t prev = 1;
  for (int i = 0; i < codeLength; ++i)
    prev = (prev << 1) | static_cast<std::uint32_t>(DecodeDecision(*fIAIDStats, prev));
  return prev - (std::uint32_t{1} << codeLength);
}

void TArithmeticDecoder::ResetTable(std::unique_ptr<TArithmeticDecoderStats>& table, std::size_t size,
                                    const TArithmeticDecoderStats* retained) {
  if (table->Count() != size) table = std::make_unique<TArithmeticDecoderStats>(size);
  if (retained != nullptr && retained->Count() == size) {
    table->CopyFrom(*retained);
  } else {
    table->Clear();
  }
}

void TArithmeticDecoder::ResetGenericContexts(int gbTemplate, const TArithmeticDecoderStats* retained) {
  ResetTable(fGenericStats, kGenericSizes[gbTemplate & 3], retained);
}

void TArithmeticDecoder::ResetRefinementContexts(int grTemplate, const TArithmeticDecoderStats* retained) {
  ResetTable(fRefinementStats, kRefinementSizes[grTemplate & 1], retained);
}

void TArithmeticDecoder::ResetIntegerContexts(int codeLength) {
  for (auto& table : fIntegerStats) table->Clear();
  fIAIDStats = std::make_unique<TArithmeticDecoderStats>(std::size_t{2} << codeLength);
}

}  // namespace pvx
