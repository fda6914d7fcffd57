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

// T.88 Table E.1: Qe, the next state after an MPS and after an LPS, and whether an LPS switches the MPS.
struct TArithmeticProbability {
  std::uint16_t Qe;
  std::uint8_t NextMPS;
  std::uint8_t NextLPS;
  std::uint8_t Switch;
};

inline constexpr TArithmeticProbability kArithmeticProbabilities[47] = {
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

// The integer decoding procedures, each with its own context table.
enum class TIntegerContext { IADH, IADW, IAEX, IAAI, IADT, IAIT, IAFS, IADS, IARDX, IARDY, IARDW, IARDH, IARI };

class TArithmeticDecoder : public TObject {
public:
  explicit TArithmeticDecoder(TStreamReader& reader);

  // Starts decoding at the reader's position; every arithmetically coded part calls it first.
  void InitDecoder();
  // Lets the decoder read up to this many bytes of fill after the data's end (never fewer than a few
  // hundred): a generic region may end its data early and leave the rest of its pixels to the fill, as
  // other readers decode it, while its pixel count still bounds the work.
  void AllowFill(std::int64_t bytes) { fFillAllowance = bytes; }
  // The bytes of fill read since InitDecoder: more than 0 once the data has run out.
  std::int64_t FillBytes() const { return fFillBytes; }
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
  std::int64_t fFillBytes = 0;
  std::int64_t fFillAllowance = 0;
  std::unique_ptr<TArithmeticDecoderStats> fGenericStats;
  std::unique_ptr<TArithmeticDecoderStats> fRefinementStats;
  std::array<std::unique_ptr<TArithmeticDecoderStats>, 13> fIntegerStats;
  std::unique_ptr<TArithmeticDecoderStats> fIAIDStats;
};

}  // namespace pvx
