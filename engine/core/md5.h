// MD5 (RFC 1321) of byte strings, and the two forms its digest is written in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pvx {

using TMD5Digest = std::array<std::uint8_t, 16>;

TMD5Digest MD5OfBytes(std::string_view data);
// The 16 digest bytes as a byte string.
std::string DigestToBytes(const TMD5Digest& digest);
// 32 lower-case hexadecimal digits, high nibble first.
std::string DigestToHex(const TMD5Digest& digest);

}  // namespace pvx
