// Recognises fax code words from the bits ahead of a reader, for the fax decoder and the JBIG2 MMR decoder.
#pragma once

#include <cstdint>

#include "engine/images/ccitt_codes.h"

namespace pvx {

inline constexpr std::int32_t kCCITTNoCode = -1;
inline constexpr std::int32_t kCCITTEndOfLineCode = -2;

struct TCCITTMatch {
  // The run length (terminating or make-up code), kCCITTEndOfLineCode or kCCITTNoCode.
  std::int32_t Value;
  // Bits the code takes; 0 for kCCITTNoCode.
  std::int32_t Length;
};

// The run code of the given colour at the top of the next kCCITTLongestCode bits.
TCCITTMatch MatchCCITTRunCode(bool black, std::uint32_t nextBits);
// The mode code at the top of the next 7 bits; nullptr for 0000000, which starts no mode code.
const TCCITTModeCode* MatchCCITTModeCode(std::uint32_t nextBits);

}  // namespace pvx
