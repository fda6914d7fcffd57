#include "platform/crypto/pkcs12_credential.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/crypto_test_support.h"
#include "tests/support/pkcs12_test_support.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::ReadFileBytes;
using test::ShellQuote;

class PKCS12Credential : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    sFolder = std::make_unique<test::TTempDir>();
    for (const char* name : {"ascii", "latin", "empty"}) test::RunCommand("mkdir " + ShellQuote(sFolder->File(name)));
    sAscii = test::MakeTestPKCS12Files(sFolder->File("ascii"), "secret");
    sLatin = test::MakeTestPKCS12Files(sFolder->File("latin"), "p\xC3\xA4sswort");
    sEmpty = test::MakeTestPKCS12Files(sFolder->File("empty"), "");
  }
  static void TearDownTestSuite() { sFolder.reset(); }

  // openssl's verdict on a detached message over content, after checking the signature with the
  // certificate the message carries.
  static test::TCommandResult Verify(const std::string& message, const std::string& content) {
    const std::string file = sFolder->File("message.der");
    const std::string data = sFolder->File("content.bin");
    test::WriteFileBytes(file, message);
    test::WriteFileBytes(data, content);
    return test::RunCommand("openssl cms -verify -inform DER -noverify -binary -in " + ShellQuote(file) +
                            " -content " + ShellQuote(data) + " -out /dev/null 2>&1");
  }

  static std::unique_ptr<test::TTempDir> sFolder;
  static test::TTestPKCS12Files sAscii, sLatin, sEmpty;
};

std::unique_ptr<test::TTempDir> PKCS12Credential::sFolder;
test::TTestPKCS12Files PKCS12Credential::sAscii, PKCS12Credential::sLatin, PKCS12Credential::sEmpty;

TEST_F(PKCS12Credential, ImportTellsTheOutcomesApart) {
  const std::string exported = ReadFileBytes(sAscii.Default);
  struct TCase {
    const char* What;
    std::string Data;
    std::string Password;
    TPKCS12Status Expected;
  };
  const std::vector<TCase> cases = {
      {"default export", exported, "secret", TPKCS12Status::Imported},
      {"legacy export", ReadFileBytes(sAscii.Legacy), "secret", TPKCS12Status::Imported},
      {"non-ASCII password", ReadFileBytes(sLatin.Default), "p\xC3\xA4sswort", TPKCS12Status::Imported},
      {"non-ASCII password, legacy", ReadFileBytes(sLatin.Legacy), "p\xC3\xA4sswort", TPKCS12Status::Imported},
      {"empty password", ReadFileBytes(sEmpty.Default), "", TPKCS12Status::Imported},
      {"wrong password", exported, "Secret", TPKCS12Status::ImportFailed},
      {"wrong password, legacy", ReadFileBytes(sAscii.Legacy), "", TPKCS12Status::ImportFailed},
      {"password missing", exported, "", TPKCS12Status::ImportFailed},
      {"certificate only", ReadFileBytes(sAscii.NoKey), "secret", TPKCS12Status::NoPrivateKey},
      {"PEM certificate", ReadFileBytes(sAscii.Certificate), "secret", TPKCS12Status::NotPKCS12},
      {"no bytes", "", "secret", TPKCS12Status::NotPKCS12},
      {"noise", test::SeededBytes(2000, 5), "secret", TPKCS12Status::NotPKCS12},
      {"cut short", exported.substr(0, exported.size() / 2), "secret", TPKCS12Status::NotPKCS12},
  };
  for (const TCase& c : cases) {
    TPKCS12Credential credential;
    EXPECT_EQ(credential.Import(c.Data, c.Password), c.Expected) << c.What;
    EXPECT_EQ(credential.IsLoaded(), c.Expected == TPKCS12Status::Imported) << c.What;
  }
}

TEST_F(PKCS12Credential, FailedImportDropsTheFormerCredential) {
  TPKCS12Credential credential;
  ASSERT_EQ(credential.Import(ReadFileBytes(sAscii.Default), "secret"), TPKCS12Status::Imported);
  EXPECT_EQ(credential.Import(ReadFileBytes(sAscii.Default), "other"), TPKCS12Status::ImportFailed);
  EXPECT_FALSE(credential.IsLoaded());
  EXPECT_TRUE(credential.SignSHA256Digest(test::OpenSSLDigest("sha256", "content")).empty());
}

TEST_F(PKCS12Credential, SignedDigestVerifiesOverItsContent) {
  const std::string content = test::SeededBytes(5000, 11);
  const std::string digest = test::OpenSSLDigest("sha256", content);
  for (const std::string* file : {&sAscii.Default, &sAscii.Legacy}) {
    TPKCS12Credential credential;
    ASSERT_EQ(credential.Import(ReadFileBytes(*file), "secret"), TPKCS12Status::Imported);
    const std::string message = credential.SignSHA256Digest(digest);
    ASSERT_FALSE(message.empty());
    const test::TCommandResult verified = Verify(message, content);
    EXPECT_EQ(verified.Status, 0) << *file << "\n" << verified.Output;

    // Detached: SHA-256, signed attributes holding the digest, the signer's certificate inside.
    test::WriteFileBytes(sFolder->File("print.der"), message);
    const std::string printed =
        test::RunCommand("openssl cms -cmsout -print -inform DER -in " + ShellQuote(sFolder->File("print.der"))).Output;
    EXPECT_NE(printed.find("eContent: <ABSENT>"), std::string::npos) << printed;
    EXPECT_NE(printed.find("algorithm: sha256 "), std::string::npos) << printed;
    EXPECT_EQ(printed.find("sha1"), std::string::npos) << printed;
    EXPECT_NE(printed.find("object: messageDigest"), std::string::npos) << printed;
    EXPECT_NE(printed.find("object: signingTime"), std::string::npos) << printed;
    EXPECT_NE(printed.find("CN=Test Signer"), std::string::npos) << printed;

    // The signature covers the content: one changed byte of it and the message no longer verifies.
    std::string tampered = content;
    tampered[7] = static_cast<char>(tampered[7] ^ 1);
    EXPECT_NE(Verify(message, tampered).Status, 0) << *file;
  }
}

TEST_F(PKCS12Credential, NothingIsSignedWithoutACredentialOrADigest) {
  const std::string digest = test::OpenSSLDigest("sha256", "content");
  TPKCS12Credential credential;
  EXPECT_TRUE(credential.SignSHA256Digest(digest).empty());
  ASSERT_EQ(credential.Import(ReadFileBytes(sAscii.Default), "secret"), TPKCS12Status::Imported);
  // Only a SHA-256 digest is signed.
  for (const std::string& wrong : {std::string(), test::OpenSSLDigest("sha1", "content"), digest + "x"})
    EXPECT_TRUE(credential.SignSHA256Digest(wrong).empty()) << wrong.size();
  credential.Clear();
  EXPECT_TRUE(credential.SignSHA256Digest(digest).empty());
}

}  // namespace
}  // namespace pvx
