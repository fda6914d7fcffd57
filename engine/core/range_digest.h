// The digest of the two byte ranges of a signed file, by any of the hashes.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/hash_base.h"
#include "platform/os/stream.h"

namespace pvx {

// The digest by hash of the stream's bytes [0, range1Length) followed by [range2Start, range2Start +
// range2Length), read 8000 bytes at a time; empty when a length or start is negative or a range reaches
// beyond the end of the stream (a signature must cover exactly the bytes it names).
std::string DigestOfRanges(TDCP_hash& hash, TStream& stream, std::int64_t range1Length, std::int64_t range2Start,
                           std::int64_t range2Length);

}  // namespace pvx
