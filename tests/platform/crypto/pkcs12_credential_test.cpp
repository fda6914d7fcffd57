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

  // openssl's verdict on a message: the content it recovers, after checking the signature with the
  // certificate the message carries.
  static test::TCommandResult VerifiedContent(const std::string& message) {
    const std::string file = sFolder->File("message.der");
    test::WriteFileBytes(file, message);
    return test::RunCommand("openssl cms -verify -inform DER -noverify -binary -in " + ShellQuote(file) + " 2>/dev/null");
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
  EXPECT_TRUE(credential.SignPKCS7("content").empty());
}

TEST_F(PKCS12Credential, SignedMessageVerifiesWithItsOwnCertificate) {
  const std::string content = test::SeededBytes(20, 11);
  for (const std::string* file : {&sAscii.Default, &sAscii.Legacy}) {
    TPKCS12Credential credential;
    ASSERT_EQ(credential.Import(ReadFileBytes(*file), "secret"), TPKCS12Status::Imported);
    const std::string message = credential.SignPKCS7(content);
    ASSERT_FALSE(message.empty());
    const test::TCommandResult verified = VerifiedContent(message);
    EXPECT_EQ(verified.Status, 0) << *file;
    EXPECT_EQ(verified.Output, content) << *file;

    // SHA-1, no signed attributes, the signer's certificate inside.
    test::WriteFileBytes(sFolder->File("print.der"), message);
    const std::string printed =
        test::RunCommand("openssl cms -cmsout -print -inform DER -in " + ShellQuote(sFolder->File("print.der"))).Output;
    EXPECT_NE(printed.find("algorithm: sha1 "), std::string::npos) << printed;
    EXPECT_NE(printed.find("signedAttrs:\n          <ABSENT>"), std::string::npos) << printed;
    EXPECT_NE(printed.find("CN=Test Signer"), std::string::npos) << printed;

    // The signature covers the content: one changed byte of it and the message no longer verifies.
    std::string tampered = message;
    const std::size_t at = tampered.find(content);
    ASSERT_NE(at, std::string::npos);
    tampered[at + 7] = static_cast<char>(tampered[at + 7] ^ 1);
    EXPECT_NE(VerifiedContent(tampered).Status, 0) << *file;
  }
}

TEST_F(PKCS12Credential, NothingIsSignedWithoutACredential) {
  TPKCS12Credential credential;
  EXPECT_TRUE(credential.SignPKCS7("content").empty());
  ASSERT_EQ(credential.Import(ReadFileBytes(sAscii.Default), "secret"), TPKCS12Status::Imported);
  credential.Clear();
  EXPECT_TRUE(credential.SignPKCS7("content").empty());
}

}  // namespace
}  // namespace pvx
