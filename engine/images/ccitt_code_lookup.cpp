#include "engine/images/ccitt_code_lookup.h"

#include <array>

namespace pvx {

namespace {

constexpr std::uint32_t kRunTableSize = 1u << kCCITTLongestCode;

struct TRunEntry {
  std::int16_t Value = kCCITTNoCode;
  std::uint8_t Length = 0;
};

using TRunTable = std::array<TRunEntry, kRunTableSize>;

// Every index whose top bits are the code maps to it, so one look at the next bits finds the code.
void Enter(TRunTable& table, std::int32_t value, std::uint32_t code, std::int32_t length) {
  const std::uint32_t shift = kCCITTLongestCode - length;
  for (std::uint32_t low = 0; low < (1u << shift); ++low) {
    table[(code << shift) | low] = {static_cast<std::int16_t>(value), static_cast<std::uint8_t>(length)};
  }
}

TRunTable BuildRunTable(bool black) {
  TRunTable table;
  for (const TCCITTCode& code : CCITTRunCodes(black)) Enter(table, code.Value, code.Code, code.Length);
  for (const TCCITTCode& code : kCCITTExtendedMakeUpCodes) Enter(table, code.Value, code.Code, code.Length);
  Enter(table, kCCITTEndOfLineCode, kCCITTEndOfLine.Code, kCCITTEndOfLine.Length);
  return table;
}

std::array<const TCCITTModeCode*, 128> BuildModeTable() {
  std::array<const TCCITTModeCode*, 128> table{};
  for (const TCCITTModeCode& mode : kCCITTModeCodes) {
    const std::uint32_t shift = 7 - mode.Length;
    for (std::uint32_t low = 0; low < (1u << shift); ++low) table[(std::uint32_t{mode.Code} << shift) | low] = &mode;
  }
  return table;
}

}  // namespace

TCCITTMatch MatchCCITTRunCode(bool black, std::uint32_t nextBits) {
  static const TRunTable kWhite = BuildRunTable(false);
  static const TRunTable kBlack = BuildRunTable(true);
  const TRunEntry& entry = (black ? kBlack : kWhite)[nextBits & (kRunTableSize - 1)];
  return {entry.Value, entry.Length};
}

const TCCITTModeCode* MatchCCITTModeCode(std::uint32_t nextBits) {
  static const std::array<const TCCITTModeCode*, 128> kModes = BuildModeTable();
  return kModes[nextBits & 127];
}

}  // namespace pvx
