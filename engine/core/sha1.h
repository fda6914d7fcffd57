// SHA-1 (FIPS 180-4).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/hash_base.h"

namespace pvx {

class TDCP_sha1 : public TDCP_blockhash<std::uint32_t, 5, true> {
public:
  void Init() override;
  // 20 bytes.
  std::string Final() override;

protected:
  void Compress(const std::uint8_t* block) override;
};

}  // namespace pvx
