#include "tests/support/crypto_test_support.h"

#include <random>
#include <stdexcept>

#include "tests/support/test_support.h"

namespace pvx::test {

std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * bytes.size());
  for (const unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

std::string FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) throw std::invalid_argument("odd hexadecimal text");
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

std::string SeededBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

std::string OpenSSLOutput(const std::string& arguments, std::string_view input) {
  const TTempDir folder;
  const std::string file = folder.File("input.bin");
  WriteFileBytes(file, std::string(input));
  const TCommandResult result = RunCommand("openssl " + arguments + " < " + ShellQuote(file) + " 2>/dev/null");
  if (result.Status != 0) throw std::runtime_error("openssl " + arguments + " failed");
  return result.Output;
}

std::string OpenSSLDigest(const std::string& algorithm, std::string_view input) {
  return OpenSSLOutput("dgst -" + algorithm + " -binary", input);
}

}  // namespace pvx::test
