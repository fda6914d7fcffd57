// libcrypto is opened only when a cipher or a certificate is first needed: a plain render never loads it,
// an AES-encrypted file does. Where it cannot be loaded, or lacks its entry points, encrypted documents and
// signing fail as a failed cipher or import does (the document does not open, nothing is written, no
// crash), while RC4 documents, which need no library, still open.
#include "platform/crypto/crypto_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/pkcs12_test_support.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::ShellQuote;
using test::TestDataPath;

std::string PDF(const char* name) { return ShellQuote(TestDataPath(std::string("pdf/") + name)); }

// pdfprobe with its arguments, standard error with standard output.
test::TCommandResult Probe(const std::string& environment, const std::string& arguments) {
  return test::RunCommand(environment + " " + PVX_PDFPROBE + " " + arguments + " 2>&1");
}

bool OpensLibcrypto(const std::string& arguments) {
  return Probe("LD_DEBUG=files", arguments).Output.find("file=libcrypto") != std::string::npos;
}

TEST(CryptoLibrary, IsOpenedOnlyWhenACipherIsNeeded) {
  const test::TTempDir folder;
  EXPECT_FALSE(OpensLibcrypto("render " + PDF("img-dct.pdf") + " 1 " + ShellQuote(folder.File("page.bmp"))));
  EXPECT_FALSE(OpensLibcrypto("info " + PDF("enc-rc4-128.pdf") + " --password user1"));
  EXPECT_TRUE(OpensLibcrypto("info " + PDF("enc-aes-256.pdf") + " --password user1"));
  // In process: the entry points bind and work.
  EXPECT_NE(CryptoLibrary().AES256CBC(), nullptr);
}

class WithoutCryptoLibrary : public ::testing::TestWithParam<const char*> {
protected:
  static void SetUpTestSuite() {
    sFolder = std::make_unique<test::TTempDir>();
    sPKCS12 = test::MakeTestPKCS12Files(sFolder->Path(), "secret").Default;
  }
  static void TearDownTestSuite() { sFolder.reset(); }

  // pdfprobe where every dlopen of libcrypto opens the parameter instead. The stand-in is preloaded ahead
  // of the sanitizer's runtime in the test build, which the runtime is told to accept.
  static test::TCommandResult Run(const std::string& arguments) {
    return Probe(std::string("LD_PRELOAD=") + PVX_LIBCRYPTO_STAND_IN + " PVX_LIBCRYPTO_STAND_IN=" + GetParam() +
                     " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\"",
                 arguments);
  }

  static std::unique_ptr<test::TTempDir> sFolder;
  static std::string sPKCS12;
};

std::unique_ptr<test::TTempDir> WithoutCryptoLibrary::sFolder;
std::string WithoutCryptoLibrary::sPKCS12;

TEST_P(WithoutCryptoLibrary, EncryptedDocumentsAndSigningFailCleanly) {
  const std::string output = sFolder->File("out.pdf");
  struct TCase {
    std::string What, Arguments;
    int Status;
    std::string Printed;  // a part of what pdfprobe prints
    bool Written;         // whether out.pdf is made
  };
  const TCase cases[] = {
      {"RC4 opens", "info " + PDF("enc-rc4-128.pdf") + " --password user1", 0, "load: 0\n", false},
      {"RC4 encrypts", "save " + PDF("img-dct.pdf") + " " + output + " --encrypt 1 --user u --owner o", 0, "", true},
      {"AES-128 does not open", "info " + PDF("enc-aes-128.pdf") + " --password user1", 1, "load: 2\n", false},
      {"AES-256 does not open", "info " + PDF("enc-aes-256.pdf") + " --password user1", 1, "load: 2\n", false},
      {"no text of AES", "text " + PDF("enc-aes-256.pdf") + " --password user1 --mode 0", 1, "cannot read page 1", false},
      {"no decrypted copy", "save " + PDF("enc-aes-128.pdf") + " " + output + " --password user1 --decrypt", 1, "",
       false},
      {"no AES-128 copy", "save " + PDF("img-dct.pdf") + " " + output + " --encrypt 2 --user u --owner o", 1,
       "cannot save", false},
      {"no AES-256 copy", "save " + PDF("img-dct.pdf") + " " + output + " --encrypt 3 --user u --owner o", 1,
       "cannot encrypt: Encryption and signatures need the OpenSSL crypto library. The library libcrypto.so.3",
       false},
      {"no certificate", "sign " + PDF("img-dct.pdf") + " " + output + " --p12 " + ShellQuote(sPKCS12) + " --password secret",
       1, "error certificate 3\n", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::filesystem::remove(output);
    const test::TCommandResult result = Run(c.Arguments);
    EXPECT_EQ(result.Status, c.Status) << result.Output;
    EXPECT_NE(result.Output.find(c.Printed), std::string::npos) << result.Output;
    EXPECT_EQ(std::filesystem::exists(output), c.Written);
  }
}

INSTANTIATE_TEST_SUITE_P(StandIns, WithoutCryptoLibrary,
                         ::testing::Values("libcrypto-absent.so.3",  // not installed
                                           "libz.so.1"),             // lacks the entry points
                         [](const auto& info) { return info.index == 0 ? "Absent" : "NoEntryPoints"; });

}  // namespace
}  // namespace pvx
