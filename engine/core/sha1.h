// SHA-1 (FIPS 180-4), and its digest over the two byte ranges of a signed file.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/hash_base.h"
#include "platform/os/stream.h"

namespace pvx {

class TDCP_sha1 : public TDCP_blockhash<std::uint32_t, 5, true> {
public:
  void Init() override;
  // 20 bytes.
  std::string Final() override;

protected:
  void Compress(const std::uint8_t* block) override;
};

// SHA-1 of the stream's bytes [0, range1Length) followed by [range2Start, range2Start + range2Length), read
// 8000 bytes at a time: 20 bytes, or empty when a length or start is negative or a range reaches beyond
// the end of the stream (a signature must cover exactly the bytes it names).
std::string SHA1OfRanges(TStream& stream, std::int64_t range1Length, std::int64_t range2Start,
                         std::int64_t range2Length);

}  // namespace pvx
