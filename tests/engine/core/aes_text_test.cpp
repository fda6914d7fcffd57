#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/aes_text.h"
#include "tests/support/crypto_test_support.h"

namespace pvx {
namespace {

using test::SeededBytes;
using test::ToHex;

std::string OpenSSLCipherName(const std::string& key) {
  return "aes-" + std::to_string(key.size() * 8) + "-cbc";
}

// openssl with its standard padding, which is the padding of PDF strings and streams.
std::string OpenSSLPaddedCBC(bool decrypt, const std::string& key, const std::string& iv, const std::string& data) {
  return test::OpenSSLOutput("enc " + std::string(decrypt ? "-d " : "") + "-" + OpenSSLCipherName(key) + " -K " +
                                 ToHex(key) + " -iv " + ToHex(iv),
                             data);
}

const std::vector<std::string>& Keys() {
  static const std::vector<std::string> keys = {SeededBytes(16, 1), SeededBytes(32, 2)};
  return keys;
}

const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = {"",  "x", SeededBytes(15, 3), SeededBytes(16, 4),
                                                 SeededBytes(17, 5), SeededBytes(1000, 6), SeededBytes(4096, 7)};
  return texts;
}

TEST(AESEncryptText, IsARandomIVFollowedByThePaddedCipherText) {
  for (const std::string& key : Keys())
    for (const std::string& text : Texts()) {
      const std::string encrypted = AESEncryptText(key, text);
      ASSERT_EQ(encrypted.size(), 16 + (text.size() / 16 + 1) * 16) << text.size();
      const std::string iv = encrypted.substr(0, 16);
      EXPECT_EQ(ToHex(encrypted.substr(16)), ToHex(OpenSSLPaddedCBC(false, key, iv, text)))
          << key.size() << "-byte key, " << text.size() << " bytes";
    }
}

TEST(AESEncryptText, DrawsANewIVEachTime) {
  const std::string key = Keys()[0];
  const std::string first = AESEncryptText(key, "same text");
  const std::string second = AESEncryptText(key, "same text");
  ASSERT_EQ(first.size(), 32u);
  ASSERT_EQ(second.size(), 32u);
  EXPECT_NE(first.substr(0, 16), second.substr(0, 16));
  EXPECT_NE(first.substr(16), second.substr(16));
}

TEST(AESEncryptText, KeyOfAWrongLengthGivesEmpty) {
  for (const std::size_t length : {0, 5, 15, 17, 31, 33})
    EXPECT_EQ(AESEncryptText(std::string(length, 'k'), "text"), "") << length;
}

TEST(AESDecryptText, InvertsOpenSSLAndAESEncryptText) {
  const std::string iv = SeededBytes(16, 8);
  for (const std::string& key : Keys())
    for (const std::string& text : Texts()) {
      EXPECT_EQ(AESDecryptText(key, iv + OpenSSLPaddedCBC(false, key, iv, text)), text)
          << key.size() << "-byte key, " << text.size() << " bytes";
      EXPECT_EQ(AESDecryptText(key, AESEncryptText(key, text)), text);
    }
}

// What damaged values decrypt to. The plain blocks are made with the raw cipher so that the padding byte
// can be anything.
TEST(AESDecryptText, DamagedValues) {
  const std::string key = Keys()[1];
  const std::string iv = SeededBytes(16, 9);
  const std::string body = SeededBytes(31, 10);
  const auto encryptedWithLastByte = [&](unsigned char last) {
    return iv + AESCBCEncrypt(key, iv, body + static_cast<char>(last));
  };
  struct TCase {
    const char* What;
    std::string Data;
    std::string Expected;
  };
  const TCase cases[] = {
      {"empty", "", ""},
      {"an IV alone", iv, ""},
      {"an IV and a partial block", iv + "0123456789", ""},
      {"padding of one", encryptedWithLastByte(1), body},
      {"padding of sixteen", encryptedWithLastByte(16), body.substr(0, 16)},
      {"padding count 0 removes nothing", encryptedWithLastByte(0), body + '\0'},
      {"padding count 17 removes nothing", encryptedWithLastByte(17), body + '\x11'},
      {"padding count 255 removes nothing", encryptedWithLastByte(255), body + '\xff'},
      {"a trailing partial block is ignored", encryptedWithLastByte(1) + "tail", body},
  };
  for (const TCase& c : cases) EXPECT_EQ(ToHex(AESDecryptText(key, c.Data)), ToHex(c.Expected)) << c.What;
  EXPECT_EQ(AESDecryptText("short key", encryptedWithLastByte(1)), "");
}

}  // namespace
}  // namespace pvx
