// The arithmetic (MQ) decoder of JBIG2 (T.88 Annex E) with its context tables and the integer and symbol-ID
// decoding procedures built on it (T.88 Annex A).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/tobject.h"
#include "engine/images/jbig2_stream_reader.h"

namespace pvx {

// One adaptive probability state per context: (state index << 1) | MPS, all 0 when new or cleared.
class TArithmeticDecoderStats : public TObject {
public:
  explicit TArithmeticDecoderStats(std::size_t count) : fEntries(count, 0) {}

  std::size_t Count() const { return fEntries.size(); }
  void Clear();
  // Copies as many entries as both tables hold.
  void CopyFrom(const TArithmeticDecoderStats& other);
  std::unique_ptr<TArithmeticDecoderStats> Clone() const;
  std::uint8_t& Entry(std::size_t context) { return fEntries[context]; }

private:
  std::vector<std::uint8_t> fEntries;
};

// The integer decoding procedures, each with its own context table.
enum class TIntegerContext { IADH, IADW, IAEX, IAAI, IADT, IAIT, IAFS, IADS, IARDX, IARDY, IARDW, IARDH, IARI };

class TArithmeticDecoder : public TObject {
public:
  explicit TArithmeticDecoder(TStreamReader& reader);

  // Starts decoding at the reader's position; every arithmetically coded part calls it first.
  void InitDecoder();
  // One decision with the context's probability, which then adapts.
  int DecodeDecision(TArithmeticDecoderStats& table, std::uint32_t context);
  // False for the out-of-band value; value is in -(2^32 + 4435) .. 2^32 + 4435 otherwise.
  bool DecodeIAx(TIntegerContext context, std::int64_t& value);
  // A symbol ID of codeLength bits (IAID).
  std::uint32_t DecodeSymbolId(int codeLength);

  // A table of the template's size, copied from retained when that has the same size, else cleared.
  void ResetGenericContexts(int gbTemplate, const TArithmeticDecoderStats* retained);
  void ResetRefinementContexts(int grTemplate, const TArithmeticDecoderStats* retained);
  // Clears the integer tables and makes the IAID table 2^(codeLength + 1) entries.
  void ResetIntegerContexts(int codeLength);

  TArithmeticDecoderStats& GenericStats() { return *fGenericStats; }
  TArithmeticDecoderStats& RefinementStats() { return *fRefinementStats; }

private:
  void ByteIn();
  void ResetTable(std::unique_ptr<TArithmeticDecoderStats>& table, std::size_t size,
                  const TArithmeticDecoderStats* retained);

  TStreamReader& fReader;
  std::uint32_t fB = 0;
  std::uint32_t fB1 = 0;
  std::uint32_t fC = 0;
  std::uint32_t fA = 0;
  int fCT = 0;
  int fFillBytes = 0;
  std::unique_ptr<TArithmeticDecoderStats> fGenericStats;
  std::unique_ptr<TArithmeticDecoderStats> fRefinementStats;
  std::array<std::unique_ptr<TArithmeticDecoderStats>, 13> fIntegerStats;
  std::unique_ptr<TArithmeticDecoderStats> fIAIDStats;
};

}  // namespace pvx
