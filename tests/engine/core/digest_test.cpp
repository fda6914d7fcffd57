#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/md5.h"
#include "engine/core/sha1.h"
#include "engine/core/sha2.h"
#include "tests/support/crypto_test_support.h"

namespace pvx {
namespace {

using test::FromHex;
using test::SeededBytes;
using test::ToHex;

struct TAlgorithm {
  const char* OpenSSLName;
  std::function<std::string(std::string_view)> Digest;
  std::function<std::unique_ptr<TDCP_hash>()> MakeHash;  // null for MD5, which has no hash class
};

const std::vector<TAlgorithm>& Algorithms() {
  static const std::vector<TAlgorithm> algorithms = {
      {"md5", [](std::string_view data) { return DigestToBytes(MD5OfBytes(data)); }, nullptr},
      {"sha1", DigestOfBytes<TDCP_sha1>, [] { return std::make_unique<TDCP_sha1>(); }},
      {"sha256", SHA256OfBytes, [] { return std::make_unique<TDCP_sha256>(); }},
      {"sha384", SHA384OfBytes, [] { return std::make_unique<TDCP_sha384>(); }},
      {"sha512", SHA512OfBytes, [] { return std::make_unique<TDCP_sha512>(); }},
  };
  return algorithms;
}

// Lengths around the padding boundaries of 64- and 128-byte blocks (the length field needs 8 or 16 bytes
// after the $80), several blocks, and a long input.
std::vector<std::string> Inputs() {
  std::vector<std::string> inputs = {"", "abc"};
  for (const std::size_t length : {1, 55, 56, 57, 63, 64, 65, 111, 112, 113, 119, 120, 127, 128, 129, 1000})
    inputs.push_back(SeededBytes(length, static_cast<std::uint32_t>(length)));
  inputs.push_back(SeededBytes(1 << 20, 7));
  return inputs;
}

TEST(MessageDigests, EqualOpenSSL) {
  const std::vector<std::string> inputs = Inputs();
  for (const TAlgorithm& algorithm : Algorithms())
    for (const std::string& input : inputs)
      EXPECT_EQ(ToHex(algorithm.Digest(input)), ToHex(test::OpenSSLDigest(algorithm.OpenSSLName, input)))
          << algorithm.OpenSSLName << " of " << input.size() << " bytes";
}

TEST(MessageDigests, GiveThePublishedExampleValues) {
  const std::string fips448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const std::string fips896 =
      "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
      "nopqrstu";
  const std::string million(1000000, 'a');
  struct TCase {
    const char* Algorithm;
    std::string Input;
    const char* Digest;
  };
  const TCase cases[] = {
      // RFC 1321 test suite.
      {"md5", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"md5", "a", "0cc175b9c0f1b6a831c399e269772661"},
      {"md5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"md5", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"md5", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"md5", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"md5", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // FIPS 180 examples.
      {"sha1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"sha1", fips448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"sha1", million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"sha256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"sha256", fips448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"sha256", million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"sha384", "abc",
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
      {"sha384", fips896,
       "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
      {"sha512", "abc",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643c"
       "e80e2a9ac94fa54ca49f"},
      {"sha512", fips896,
       "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6d"
       "d26545e96e55b874be909"},
  };
  for (const TCase& c : cases) {
    const auto algorithm = std::find_if(Algorithms().begin(), Algorithms().end(),
                                        [&](const TAlgorithm& a) { return std::string(a.OpenSSLName) == c.Algorithm; });
    ASSERT_NE(algorithm, Algorithms().end());
    EXPECT_EQ(ToHex(algorithm->Digest(c.Input)), c.Digest) << c.Algorithm << " of " << c.Input.substr(0, 20);
  }
}

TEST(MessageDigests, MD5TextForms) {
  const TMD5Digest digest = MD5OfBytes("abc");
  EXPECT_EQ(DigestToHex(digest), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(DigestToBytes(digest), FromHex("900150983cd24fb0d6963f7d28e17f72"));
  const TMD5Digest highNibbles = MD5OfBytes("message digest");  // f9 6b ...: digits above 9 in both nibbles
  EXPECT_EQ(DigestToHex(highNibbles), "f96b697d7cb7938d525a2f31aaf161d0");
}

// Bytes fed in pieces of every size give the one-call digest, and the object can be reused after Final.
TEST(HashClasses, PiecewiseUpdatesAndReuseGiveTheOneCallDigest) {
  const std::string input = SeededBytes(300, 3);
  for (const TAlgorithm& algorithm : Algorithms()) {
    if (!algorithm.MakeHash) continue;
    const std::string expected = algorithm.Digest(input);
    const std::unique_ptr<TDCP_hash> hash = algorithm.MakeHash();
    for (std::size_t piece = 1; piece <= 130; ++piece) {
      hash->Init();
      for (std::size_t at = 0; at < input.size(); at += piece) hash->Update(std::string_view(input).substr(at, piece));
      ASSERT_EQ(ToHex(hash->Final()), ToHex(expected)) << algorithm.OpenSSLName << " in pieces of " << piece;
    }
    // Init discards what was fed before it.
    hash->Init();
    hash->Update("stale bytes");
    hash->Init();
    hash->Update(input);
    EXPECT_EQ(ToHex(hash->Final()), ToHex(expected)) << algorithm.OpenSSLName;
  }
}

TEST(HashClasses, RaiseWhenNotInitialized) {
  for (const TAlgorithm& algorithm : Algorithms()) {
    if (!algorithm.MakeHash) continue;
    const std::unique_ptr<TDCP_hash> hash = algorithm.MakeHash();
    const auto expectNotInitialized = [&](const std::function<void()>& call, const char* what) {
      try {
        call();
        ADD_FAILURE() << algorithm.OpenSSLName << ": " << what << " did not raise";
      } catch (const EDCP_hash& error) {
        EXPECT_STREQ(error.what(), "Hash not initialized");
      }
    };
    expectNotInitialized([&] { hash->Update("x"); }, "Update before Init");
    expectNotInitialized([&] { hash->Final(); }, "Final before Init");
    hash->Init();
    hash->Update("x");
    hash->Final();
    expectNotInitialized([&] { hash->Update("x"); }, "Update after Final");
    expectNotInitialized([&] { hash->Final(); }, "Final after Final");
    hash->Init();
    hash->Burn();
    expectNotInitialized([&] { hash->Update("x"); }, "Update after Burn");
  }
}

}  // namespace
}  // namespace pvx
