// SHA-256, SHA-384 and SHA-512 (FIPS 180-4) as hash classes and as one-call digests of byte strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/hash_base.h"

namespace pvx {

class TDCP_sha256 : public TDCP_blockhash<std::uint32_t, 8, true> {
public:
  void Init() override;
  // 32 bytes.
  std::string Final() override;

protected:
  void Compress(const std::uint8_t* block) override;
};

// The compression shared by SHA-384 and SHA-512, which differ in their initial words and digest length.
class TDCP_sha512base : public TDCP_blockhash<std::uint64_t, 8, true> {
protected:
  void Compress(const std::uint8_t* block) override;
};

class TDCP_sha384 : public TDCP_sha512base {
public:
  void Init() override;
  // 48 bytes.
  std::string Final() override;
};

class TDCP_sha512 : public TDCP_sha512base {
public:
  void Init() override;
  // 64 bytes.
  std::string Final() override;
};

std::string SHA256OfBytes(std::string_view data);
std::string SHA384OfBytes(std::string_view data);
std::string SHA512OfBytes(std::string_view data);

}  // namespace pvx
