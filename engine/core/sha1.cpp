#include "engine/core/sha1.h"

#include <algorithm>
#include <array>
#include <bit>

namespace pvx {

void TDCP_sha1::Init() { Start({0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0}); }

std::string TDCP_sha1::Final() { return Finish(5); }

void TDCP_sha1::Compress(const std::uint8_t* block) {
  std::uint32_t w[80];
  const std::array<std::uint32_t, 16> words = LoadBlock(block);
  std::copy(words.begin(), words.end(), w);
  for (int t = 16; t < 80; ++t) w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  std::uint32_t a = fState[0], b = fState[1], c = fState[2], d = fState[3], e = fState[4];
  for (int t = 0; t < 80; ++t) {
    std::uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5a827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ed9eba1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8f1bbcdc;
    } else {
      f = b ^ c ^ d;
      k = 0xca62c1d6;
    }
    const std::uint32_t temp = std::rotl(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = temp;
  }
  fState[0] += a;
  fState[1] += b;
  fState[2] += c;
  fState[3] += d;
  fState[4] += e;
}

}  // namespace pvx
