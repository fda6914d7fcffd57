#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/rc4.h"
#include "tests/support/crypto_test_support.h"

namespace pvx {
namespace {

using test::FromHex;
using test::SeededBytes;
using test::ToHex;

// openssl's RC4 ciphers have fixed key lengths: "rc4" 16 bytes, "rc4-40" 5 bytes (a shorter -K is padded
// with zeros, which changes the key schedule). A key whose length divides 16 schedules exactly like itself
// repeated to 16 bytes, which widens the oracle to keys of 1, 2, 4 and 8 bytes.
std::string OpenSSLRC4(const std::string& key, const std::string& data) {
  const bool rc4_40 = key.size() == 5;
  std::string openSSLKey = key;
  while (!rc4_40 && openSSLKey.size() < 16) openSSLKey += key;
  return test::OpenSSLOutput(std::string("enc -") + (rc4_40 ? "rc4-40" : "rc4") + " -nosalt -K " + ToHex(openSSLKey) +
                                 " -provider legacy -provider default",
                             data);
}

TEST(RC4Crypt, EqualsOpenSSL) {
  const std::vector<std::string> keys = {FromHex("0102030405"), FromHex("00112233445566778899aabbccddeeff"),
                                         SeededBytes(16, 1), FromHex("ff"), FromHex("8000"), SeededBytes(4, 2),
                                         SeededBytes(8, 3), SeededBytes(5, 4)};
  const std::vector<std::string> inputs = {"", "a", "abc", SeededBytes(255, 5), SeededBytes(256, 6),
                                           SeededBytes(70000, 7)};
  for (const std::string& key : keys)
    for (const std::string& input : inputs)
      EXPECT_EQ(ToHex(RC4Crypt(key, input)), ToHex(OpenSSLRC4(key, input)))
          << "key " << ToHex(key) << ", " << input.size() << " bytes";
}

// Keys of lengths openssl cannot take: the first keystream bytes of RFC 6229 (encryption of zeros).
TEST(RC4Crypt, GivesThePublishedKeystreams) {
  struct TCase {
    const char* Key;
    const char* Keystream;
  };
  const TCase cases[] = {
      {"0102030405", "b2396305f03dc027ccc3524a0a1118a8"},
      {"01020304050607", "293f02d47f37c9b633f2af5285feb46b"},
      {"0102030405060708090a", "ede3b04643e586cc907dc21851709902"},
      {"0102030405060708090a0b0c0d0e0f101112131415161718", "0595e57fe5f0bb3c706edac8a4b2db11"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ToHex(RC4Crypt(FromHex(c.Key), std::string(16, '\0'))), c.Keystream) << c.Key;
}

TEST(RC4Crypt, TwiceGivesTheInputBack) {
  const std::string key = SeededBytes(10, 8);
  const std::string input = SeededBytes(5000, 9);
  const std::string encrypted = RC4Crypt(key, input);
  EXPECT_NE(encrypted, input);
  EXPECT_EQ(RC4Crypt(key, encrypted), input);
}

TEST(RC4Crypt, EmptyKeyOrDataGiveEmpty) {
  EXPECT_EQ(RC4Crypt("", "secret text"), "");
  EXPECT_EQ(RC4Crypt("key", ""), "");
}

}  // namespace
}  // namespace pvx
