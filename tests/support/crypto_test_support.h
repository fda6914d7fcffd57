// Helpers of the digest and cipher tests: the openssl command line as the reference, hexadecimal texts for
// tables, and reproducible noise as input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pvx::test {

// Lower-case hexadecimal, two digits a byte.
std::string ToHex(std::string_view bytes);
// The bytes of a hexadecimal text of an even number of digits.
std::string FromHex(std::string_view hex);

// count bytes of noise, the same for the same seed.
std::string SeededBytes(std::size_t count, std::uint32_t seed);

// The standard output of `openssl ARGUMENTS` reading input from its standard input. Throws std::runtime_error when
// openssl exits with an error, so that a wrong oracle command fails the test instead of comparing to nothing.
std::string OpenSSLOutput(const std::string& arguments, std::string_view input);

// The raw digest that `openssl dgst -ALGORITHM -binary` gives for the input ("md5", "sha1", "sha256", ...).
std::string OpenSSLDigest(const std::string& algorithm, std::string_view input);

}  // namespace pvx::test
