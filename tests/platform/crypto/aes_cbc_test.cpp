#include "platform/crypto/aes_cbc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/crypto_test_support.h"

namespace pvx {
namespace {

using test::FromHex;
using test::SeededBytes;
using test::ToHex;

std::string OpenSSLRawCBC(bool decrypt, const std::string& key, const std::string& iv, const std::string& data) {
  return test::OpenSSLOutput("enc " + std::string(decrypt ? "-d " : "") + "-aes-" + std::to_string(key.size() * 8) +
                                 "-cbc -nopad -K " + ToHex(key) + " -iv " + ToHex(iv),
                             data);
}

TEST(AESCBC, EqualsOpenSSLWithoutPadding) {
  const std::vector<std::string> keys = {SeededBytes(16, 1), SeededBytes(24, 2), SeededBytes(32, 3)};
  const std::vector<std::string> inputs = {SeededBytes(16, 4), SeededBytes(32, 5), SeededBytes(160, 6),
                                           SeededBytes(65536, 7)};
  const std::string iv = SeededBytes(16, 8);
  for (const std::string& key : keys)
    for (const std::string& input : inputs) {
      const std::string encrypted = AESCBCEncrypt(key, iv, input);
      EXPECT_EQ(ToHex(encrypted), ToHex(OpenSSLRawCBC(false, key, iv, input)))
          << key.size() << "-byte key, " << input.size() << " bytes";
      EXPECT_EQ(ToHex(AESCBCDecrypt(key, iv, input)), ToHex(OpenSSLRawCBC(true, key, iv, input)))
          << key.size() << "-byte key, " << input.size() << " bytes";
      EXPECT_EQ(AESCBCDecrypt(key, iv, encrypted), input);
    }
}

// NIST SP 800-38A, F.2.1 and F.2.5.
TEST(AESCBC, GivesThePublishedExamples) {
  const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
  const std::string plain = FromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52ef"
      "f69f2445df4f9b17ad2b417be66c3710");
  struct TCase {
    const char* Key;
    const char* Cipher;
  };
  const TCase cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b7116e69e22229516"
       "3ff1caa1681fac09120eca307586e1a7"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d39f23369a9d9bacfa530e26304231461"
       "b2eb05e2c39be9fcda6c19078c6a9d1b"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ToHex(AESCBCEncrypt(FromHex(c.Key), iv, plain)), c.Cipher);
    EXPECT_EQ(ToHex(AESCBCDecrypt(FromHex(c.Key), iv, FromHex(c.Cipher))), ToHex(plain));
  }
}

// Data longer than one feed of the backing library is still one CBC chain.
TEST(AESCBC, ChainsAcrossLargeData) {
  const std::string key = SeededBytes(32, 9);
  const std::string iv = SeededBytes(16, 10);
  const std::string input = SeededBytes((std::size_t{1} << 24) + 48, 11);
  const std::string encrypted = AESCBCEncrypt(key, iv, input);
  EXPECT_TRUE(encrypted == OpenSSLRawCBC(false, key, iv, input));
  EXPECT_TRUE(AESCBCDecrypt(key, iv, encrypted) == input);
}

TEST(AESCBC, InvalidArgumentsGiveEmpty) {
  const std::string key = SeededBytes(16, 12);
  const std::string iv = SeededBytes(16, 13);
  const std::string block = SeededBytes(16, 14);
  struct TCase {
    const char* What;
    std::string Key, IV, Data;
  };
  const TCase cases[] = {
      {"empty data", key, iv, ""},
      {"empty data and no key", "", "", ""},
      {"key of 15 bytes", key.substr(0, 15), iv, block},
      {"key of 33 bytes", key + key + "x", iv, block},
      {"empty key", "", iv, block},
      {"IV of 15 bytes", key, iv.substr(0, 15), block},
      {"IV of 17 bytes", key, iv + "x", block},
      {"data of 15 bytes", key, iv, block.substr(0, 15)},
      {"data of 17 bytes", key, iv, block + "x"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(AESCBCEncrypt(c.Key, c.IV, c.Data), "") << c.What;
    EXPECT_EQ(AESCBCDecrypt(c.Key, c.IV, c.Data), "") << c.What;
  }
}

}  // namespace
}  // namespace pvx
