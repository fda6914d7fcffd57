// Encrypted files made by qpdf open with their user and their owner password, refuse others, and decrypt
// every object to what qpdf decrypts.
#include <gtest/gtest.h>

#include "tests/support/pdf_builder.h"
#include "tests/support/qpdf_oracle.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

struct SecurityCase {
  std::string name;
  std::string source;      // a shared test file, or "metadata" for a small file with an XMP stream
  std::string encryption;  // qpdf's --encrypt arguments after the two passwords; empty: the file as it is
  std::string user = "user1";
  std::string owner = "owner1";
};

void PrintTo(const SecurityCase& c, std::ostream* out) { *out << c.name; }

const SecurityCase kCases[] = {
    {"rc4-40", "enc-rc4-40.pdf", ""},
    {"rc4-128", "enc-rc4-128.pdf", ""},
    {"aes-128", "enc-aes-128.pdf", ""},
    {"aes-256", "enc-aes-256.pdf", ""},
    {"aes-256-empty-user", "enc-aes-256-nouser.pdf", "", ""},
    {"aes-256-revision-5", "rl-truetype.pdf", "256 --force-R5"},
    {"rc4-128-clear-metadata", "metadata", "128 --use-aes=n --cleartext-metadata"},
    {"aes-128-clear-metadata", "metadata", "128 --use-aes=y --cleartext-metadata"},
    {"aes-256-clear-metadata", "metadata", "256 --cleartext-metadata"},
    {"aes-256-encrypted-metadata", "metadata", "256"},
    {"aes-256-non-ascii", "rl-truetype.pdf", "256", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC" "uro"},
    {"aes-128-non-ascii", "rl-truetype.pdf", "128 --use-aes=y", "caf\xC3\xA9", "\xE2\x82\xAC"},
};

std::string MetadataSource() {
  const std::string xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'/>"
                          "<?xpacket end='w'?>";
  return test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>",
                         "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Contents 5 0 R >>",
                         test::StreamBody("/Type /Metadata /Subtype /XML", xmp),
                         test::StreamBody("", "BT /F1 12 Tf 10 10 Td (secret) Tj ET")},
                        "/Info << /Title (A title) >>");
}

class StandardSecurityAcceptance : public ::testing::TestWithParam<SecurityCase> {};

TEST_P(StandardSecurityAcceptance, OpensWithEitherPasswordAndDecryptsAsQpdf) {
  const SecurityCase& c = GetParam();
  test::TTempDir temp;
  std::string file = c.source == "metadata" ? temp.File("source.pdf") : test::TestDataPath("pdf/" + c.source);
  if (c.source == "metadata") test::WriteFileBytes(file, MetadataSource());
  // pdfinfo counts the pages of the file before qpdf encrypts it (it cannot read every password form).
  const int pages = c.encryption.empty() ? test::PdfinfoPages(file, c.user) : test::PdfinfoPages(file);
  if (!c.encryption.empty()) {
    const std::string encrypted = temp.File("encrypted.pdf");
    const auto qpdf = test::RunCommand("qpdf --allow-weak-crypto " + test::ShellQuote(file) + " --encrypt " +
                                       test::ShellQuote(c.user) + " " + test::ShellQuote(c.owner) + " " +
                                       c.encryption + " -- " + test::ShellQuote(encrypted) + " 2>&1");
    ASSERT_TRUE(qpdf.Status == 0 || qpdf.Status == 3) << qpdf.Output;
    file = encrypted;
  }
  const std::string quoted = test::ShellQuote(file);
  const std::string asUser = test::Probe("info " + quoted + " --password " + test::ShellQuote(c.user));
  EXPECT_NE(asUser.find("load: 0\n"), std::string::npos) << asUser;
  EXPECT_NE(asUser.find("password=user"), std::string::npos) << asUser;
  const std::string asOwner = test::Probe("info " + quoted + " --password " + test::ShellQuote(c.owner));
  EXPECT_NE(asOwner.find("password=owner"), std::string::npos) << asOwner;
  // A file that does not load fails the probe.
  const auto refused = [&](const std::string& options) {
    const test::TCommandResult result = test::RunCommand(std::string(PVX_PDFPROBE) + " info " + quoted + options);
    EXPECT_EQ(result.Status, 1) << options;
    return result.Output;
  };
  EXPECT_EQ(refused(" --password wrong"), "load: 1\n");
  if (!c.user.empty()) {
    EXPECT_EQ(refused(""), "load: 1\n");
  }
  EXPECT_NE(asUser.find("pages: " + std::to_string(pages)), std::string::npos);

  EXPECT_GT(test::CompareStreamsWithQpdf(file, c.user), 0);
  EXPECT_GT(test::CompareStreamsWithQpdf(file, c.owner), 0);
}

INSTANTIATE_TEST_SUITE_P(Qpdf, StandardSecurityAcceptance, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

TEST(StandardSecurityAcceptance, ReportsTheValuesQpdfShows) {
  const struct {
    const char* file;
    const char* security;
  } cases[] = {
      {"enc-rc4-40.pdf", "security: R=2 V=1 method=RC4 keybits=40"},
      {"enc-rc4-128.pdf", "security: R=3 V=2 method=RC4 keybits=128"},
      {"enc-aes-128.pdf", "security: R=4 V=4 method=AESV2 keybits=128"},
      {"enc-aes-256.pdf", "security: R=6 V=5 method=AESV3 keybits=256"},
  };
  for (const auto& c : cases) {
    const std::string file = test::TestDataPath(std::string("pdf/") + c.file);
    const auto shown = test::RunCommand("qpdf --show-encryption --password=user1 " + test::ShellQuote(file));
    const std::string revision = std::string(c.security).substr(12, 1);
    EXPECT_NE(shown.Output.find("R = " + revision), std::string::npos) << shown.Output;
    EXPECT_NE(test::Probe("info " + test::ShellQuote(file) + " --password user1").find(c.security), std::string::npos)
        << c.file;
  }
}

}  // namespace
}  // namespace pvx
