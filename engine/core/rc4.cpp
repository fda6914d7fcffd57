#include "engine/core/rc4.h"

#include <array>
#include <cstdint>
#include <numeric>
#include <utility>

namespace pvx {

std::string RC4Crypt(std::string_view key, std::string_view data) {
  if (key.empty() || data.empty()) return {};
  std::array<std::uint8_t, 256> s;
  std::iota(s.begin(), s.end(), 0);
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    j = static_cast<std::uint8_t>(j + s[i] + static_cast<std::uint8_t>(key[i % key.size()]));
    std::swap(s[i], s[j]);
  }
  std::string output(data.size(), '\0');
  std::uint8_t i = 0;
  j = 0;
  for (std::size_t n = 0; n < data.size(); ++n) {
    ++i;
    j = static_cast<std::uint8_t>(j + s[i]);
    std::swap(s[i], s[j]);
    output[n] = static_cast<char>(static_cast<std::uint8_t>(data[n]) ^ s[static_cast<std::uint8_t>(s[i] + s[j])]);
  }
  return output;
}

}  // namespace pvx
