#include "engine/images/jbig2_arithmetic_decoder.h"

#include <algorithm>

#include "engine/images/jbig2_error.h"

namespace pvx {

namespace {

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
      if (++fFillBytes > std::max<std::int64_t>(kMaxFillBytes, fFillAllowance))
        throw EJBIG2Error("arithmetic data ends early");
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
  fFillAllowance = 0;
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
  const TArithmeticProbability& probability = kArithmeticProbabilities[index];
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
