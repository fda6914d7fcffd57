// Signing judged by other readers: poppler's pdfsig validates the signature and sees the whole file signed,
// openssl verifies the detached PKCS#7 message over the signed bytes, qpdf reads the updated file; failures leave
// no output file and the input is never changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/pdf_signer.h"
#include "platform/os/file_names.h"
#include "tests/support/crypto_test_support.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pkcs12_test_support.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::ShellQuote;

constexpr const char* kP12Password = "secret";

// A signed file with the numbers of its last /ByteRange.
struct TSignedFile {
  std::string Bytes;
  std::int64_t Ranges[4] = {};

  explicit TSignedFile(const std::string& path) : Bytes(test::ReadFileBytes(path)) {
    const std::size_t at = Bytes.rfind("/ByteRange [");
    if (at == std::string::npos) return;
    std::istringstream numbers(Bytes.substr(at + 12, 100));
    for (std::int64_t& n : Ranges) numbers >> n;
  }
  // The /Contents hexadecimal digits between the two ranges, without the angle brackets.
  std::string ContentsHex() const {
    return Bytes.substr(static_cast<std::size_t>(Ranges[1] + 1), static_cast<std::size_t>(Ranges[2] - Ranges[1] - 2));
  }
  std::string SignedBytes() const {
    return Bytes.substr(0, static_cast<std::size_t>(Ranges[1])) +
           Bytes.substr(static_cast<std::size_t>(Ranges[2]), static_cast<std::size_t>(Ranges[3]));
  }
};

// The length of the DER value at the start of bytes (tag, length octets and content).
std::size_t DERLength(const std::string& bytes) {
  if (bytes.size() < 2) return 0;
  const unsigned first = static_cast<unsigned char>(bytes[1]);
  if (first < 0x80) return 2 + first;
  const std::size_t count = first & 0x7F;
  std::size_t length = 0;
  for (std::size_t i = 0; i < count && 2 + i < bytes.size(); ++i) length = length << 8 | static_cast<unsigned char>(bytes[2 + i]);
  return 2 + count + length;
}

std::string PdfsigReport(const std::string& file, const std::string& passwordOption = "") {
  return test::RunCommand("pdfsig -nocert " + passwordOption + " " + ShellQuote(file) + " 2>&1").Output;
}

std::size_t CountOf(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// A file of one page, objects 1 to 3, with more objects from 4 on.
std::string OnePage(const std::string& rootExtra, const std::string& pageExtra = "",
                    const std::vector<std::string>& more = {}) {
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R " + rootExtra + " >>",
      "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] " + pageExtra + " >>",
  };
  bodies.insert(bodies.end(), more.begin(), more.end());
  return test::BuildPdf(bodies);
}

class PdfSignerAcceptance : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    sKeys = std::make_unique<test::TTempDir>();
    sFiles = test::MakeTestPKCS12Files(sKeys->Path(), kP12Password);
  }
  static void TearDownTestSuite() { sKeys.reset(); }

  // pdfprobe sign's answer: "done" or the step that failed.
  std::string Sign(const std::string& input, const std::string& output, const std::string& extra = "",
                   const std::string& p12 = sFiles.Default, const std::string& p12Password = kP12Password) {
    std::string answer = test::RunCommand(std::string(PVX_PDFPROBE) + " sign " + ShellQuote(input) + " " +
                                          ShellQuote(output) + " --p12 " + ShellQuote(p12) + " --password " +
                                          ShellQuote(p12Password) + " " + extra + " 2>&1")
                             .Output;
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
  }

  // The signature is valid, covers the whole file, and its message is a detached PKCS#7 signature by the
  // test certificate over the SHA-256 of the two ranges, in a placeholder of room to spare.
  void ExpectSoundSignature(const std::string& file, const std::string& passwordOption = "") {
    const std::string report = PdfsigReport(file, passwordOption);
    EXPECT_NE(report.find("Signature Validation: Signature is Valid."), std::string::npos) << report;
    EXPECT_NE(report.find("Total document signed"), std::string::npos) << report;
    EXPECT_NE(report.find("Signer Certificate Common Name: Test Signer"), std::string::npos) << report;
    EXPECT_NE(report.find("Signature Type: adbe.pkcs7.detached"), std::string::npos) << report;
    EXPECT_NE(report.find("Signing Hash Algorithm: SHA-256"), std::string::npos) << report;

    const TSignedFile signedFile(file);
    const std::int64_t* r = signedFile.Ranges;
    ASSERT_EQ(r[0], 0);
    EXPECT_EQ(signedFile.Bytes[static_cast<std::size_t>(r[1])], '<');
    EXPECT_EQ(signedFile.Bytes[static_cast<std::size_t>(r[2] - 1)], '>');
    EXPECT_EQ(r[2] + r[3], static_cast<std::int64_t>(signedFile.Bytes.size()));

    const std::string hex = signedFile.ContentsHex();
    const std::string contents = test::FromHex(hex);
    const std::size_t length = DERLength(contents);
    ASSERT_GT(length, 0u);
    // The placeholder holds the message and 256 bytes more, left as zeros.
    EXPECT_EQ(contents.size(), length + 256);
    EXPECT_EQ(contents.find_first_not_of('\0', length), std::string::npos);
    EXPECT_EQ(hex.find_first_of("abcdef"), std::string::npos);

    const test::TTempDir scratch;
    const std::string message = scratch.File("message.der");
    const std::string signedBytes = scratch.File("signed.bin");
    test::WriteFileBytes(message, contents.substr(0, length));
    test::WriteFileBytes(signedBytes, signedFile.SignedBytes());
    const test::TCommandResult verified =
        test::RunCommand("openssl cms -verify -inform DER -noverify -binary -in " + ShellQuote(message) + " -content " +
                         ShellQuote(signedBytes) + " -out /dev/null 2>&1");
    EXPECT_EQ(verified.Status, 0) << verified.Output;
    const std::string printed = test::RunCommand("openssl cms -cmsout -print -inform DER -in " + ShellQuote(message)).Output;
    EXPECT_NE(printed.find("algorithm: sha256 "), std::string::npos) << printed;
    EXPECT_NE(printed.find("eContent: <ABSENT>"), std::string::npos) << printed;
  }

  void ExpectNoFile(const std::string& file) { EXPECT_FALSE(std::filesystem::exists(file)) << file; }

  // Only the named files are in the test folder: nothing half-written stayed behind.
  void ExpectFolderHolds(std::vector<std::string> names) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(fFolder.Path()))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(found, names);
  }

  static std::unique_ptr<test::TTempDir> sKeys;
  static test::TTestPKCS12Files sFiles;
  test::TTempDir fFolder;
};

std::unique_ptr<test::TTempDir> PdfSignerAcceptance::sKeys;
test::TTestPKCS12Files PdfSignerAcceptance::sFiles;

TEST_F(PdfSignerAcceptance, SignedFilesValidateAndAppendToTheInput) {
  struct TCase {
    const char* File;
    const char* Password;  // the input's, with the pdfsig option that gives it
    const char* PdfsigOption;
    bool XRefStream;
  };
  const TCase cases[] = {
      {"gs-manpage.pdf", "", "", false},
      {"rl-truetype.pdf", "", "", false},
      {"xref-stream.pdf", "", "", true},
      {"tex-objstm.pdf", "", "", true},
      {"linearized.pdf", "", "", false},
      {"enc-aes-256.pdf", "user1", "-upw user1", false},
      {"enc-rc4-40.pdf", "owner1", "-opw owner1", false},
      {"enc-aes-128.pdf", "user1", "-upw user1", false},
      {"enc-aes-256-nouser.pdf", "", "", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string input = test::TestDataPath(std::string("pdf/") + c.File);
    const std::string output = fFolder.File("signed.pdf");
    ASSERT_EQ(Sign(input, output, std::string("--file-password ") + ShellQuote(c.Password) + " --reason Approved"), "done");
    ExpectSoundSignature(output, c.PdfsigOption);

    const std::string before = test::ReadFileBytes(input);
    const std::string after = test::ReadFileBytes(output);
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(after.substr(0, before.size()), before);
    // One update: a section of the input's kind that chains to the input's newest one.
    const std::string update = after.substr(before.size());
    EXPECT_EQ(update.find("/Type /XRef") != std::string::npos, c.XRefStream);
    EXPECT_EQ(update.find("\nxref\n") != std::string::npos, !c.XRefStream);
    const std::string inputStart = before.substr(before.rfind("startxref") + 10);
    EXPECT_NE(update.find("/Prev " + inputStart.substr(0, inputStart.find_first_of("\r\n"))), std::string::npos);
    EXPECT_EQ(CountOf(update, "%%EOF"), 1u);

    const std::string password = *c.Password ? " --password=" + std::string(c.Password) : "";
    const test::TCommandResult check = test::RunCommand("qpdf --check" + password + " " + ShellQuote(output) + " 2>&1");
    EXPECT_EQ(check.Status, 0) << check.Output;
  }
}

TEST_F(PdfSignerAcceptance, ChangedSignedBytesAreReported) {
  const std::string output = fFolder.File("signed.pdf");
  ASSERT_EQ(Sign(test::TestDataPath("pdf/tex-manual.pdf"), output), "done");
  const TSignedFile signedFile(output);
  // One byte of the binary comment in the first range, one digit of the signing time in the second.
  const std::size_t date = signedFile.Bytes.find("/M (D:", static_cast<std::size_t>(signedFile.Ranges[2]));
  ASSERT_NE(date, std::string::npos);
  for (const std::size_t at : {std::size_t{10}, date + 8}) {
    std::string bytes = signedFile.Bytes;
    bytes[at] = static_cast<char>(bytes[at] == '1' ? '2' : bytes[at] ^ 1);
    const std::string changed = fFolder.File("changed.pdf");
    test::WriteFileBytes(changed, bytes);
    const std::string report = PdfsigReport(changed);
    EXPECT_NE(report.find("Signature Validation: Digest Mismatch."), std::string::npos) << at << "\n" << report;
  }
}

TEST_F(PdfSignerAcceptance, InputsOverSixteenMebibytesSign) {
  // Incompressible data pushes the update beyond 16 MiB, where cross-reference stream offsets need four bytes.
  const std::string plain = fFolder.File("plain.pdf");
  test::WriteFileBytes(plain, OnePage("/PieceInfo << /Data 4 0 R >>", "",
                                      {test::StreamBody("", test::SeededBytes(17 << 20, 3))}));
  const std::string input = fFolder.File("large.pdf");
  ASSERT_EQ(test::RunCommand("qpdf --object-streams=generate " + ShellQuote(plain) + " " + ShellQuote(input)).Status, 0);
  const std::string output = fFolder.File("signed.pdf");
  ASSERT_EQ(Sign(input, output), "done");
  ExpectSoundSignature(output);
  const std::string update = test::ReadFileBytes(output).substr(std::filesystem::file_size(input));
  EXPECT_NE(update.find("/W [ 1 4 2 ]"), std::string::npos);
  EXPECT_EQ(test::RunCommand("qpdf --check " + ShellQuote(output) + " 2>&1").Status, 0);
}

TEST_F(PdfSignerAcceptance, FailedStepsLeaveNoOutput) {
  const std::string input = test::TestDataPath("pdf/tex-manual.pdf");
  const std::string encrypted = test::TestDataPath("pdf/enc-aes-128.pdf");
  struct TCase {
    const char* What;
    std::string Input;
    std::string Extra;
    std::string P12;
    std::string P12Password;
    const char* Expected;
  };
  const TCase cases[] = {
      {"default export", input, "", sFiles.Default, kP12Password, "done"},
      {"legacy export", input, "", sFiles.Legacy, kP12Password, "done"},
      {"wrong certificate password", input, "", sFiles.Default, "Secret", "error certificate 3"},
      {"wrong legacy password", input, "", sFiles.Legacy, "", "error certificate 3"},
      {"not PKCS#12", input, "", sFiles.Certificate, kP12Password, "error certificate 4"},
      {"certificate without key", input, "", sFiles.NoKey, kP12Password, "error certificate 5"},
      {"certificate missing", input, "", fFolder.File("none.p12"), kP12Password, "error certificate 1"},
      {"certificate is a folder", input, "", fFolder.Path(), kP12Password, "error certificate 1"},
      {"input missing", fFolder.File("none.pdf"), "", sFiles.Default, kP12Password, "error input 1"},
      {"input not a PDF", sFiles.Certificate, "", sFiles.Default, kP12Password, "error input 3"},
      {"encrypted input, no password", encrypted, "", sFiles.Default, kP12Password, "error input 3"},
      {"encrypted input, wrong password", encrypted, "--file-password wrong", sFiles.Default, kP12Password,
       "error input 3"},
  };
  for (const TCase& c : cases) {
    const std::string output = fFolder.File("signed.pdf");
    EXPECT_EQ(Sign(c.Input, output, c.Extra, c.P12, c.P12Password), c.Expected) << c.What;
    const bool done = std::string(c.Expected) == "done";
    EXPECT_EQ(std::filesystem::exists(output), done) << c.What;
    if (done) ExpectSoundSignature(output);
    std::filesystem::remove(output);
    ExpectFolderHolds({});
  }
}

TEST_F(PdfSignerAcceptance, TheInputIsNeverWritten) {
  const std::string input = fFolder.File("input.pdf");
  const std::string original = test::ReadFileBytes(test::TestDataPath("pdf/tex-manual.pdf"));
  test::WriteFileBytes(input, original);
  std::filesystem::create_symlink(input, fFolder.File("link.pdf"));
  std::filesystem::create_hard_link(input, fFolder.File("hard.pdf"));
  for (const char* name : {"input.pdf", "link.pdf", "hard.pdf", "./input.pdf"})
    EXPECT_EQ(Sign(input, fFolder.File(name)), "error output") << name;
  EXPECT_EQ(test::ReadFileBytes(input), original);
  ExpectFolderHolds({"input.pdf", "link.pdf", "hard.pdf"});
}

TEST_F(PdfSignerAcceptance, FieldsAreReusedAddedOrRefused) {
  const std::string first = fFolder.File("first.pdf");
  ASSERT_EQ(Sign(test::TestDataPath("pdf/tex-manual.pdf"), first, "--field Approval"), "done");

  // The same name again: the field takes the new signature, and there is still one field.
  const std::string again = fFolder.File("again.pdf");
  ASSERT_EQ(Sign(first, again, "--field Approval"), "done");
  ExpectSoundSignature(again);
  const std::string report = PdfsigReport(again);
  EXPECT_EQ(CountOf(report, "Signature Field Name:"), 1u) << report;

  // Another name: a second field; the first signature still holds for the bytes it covers.
  const std::string name = "\xD0\x9F\xD0\xBE\xD0\xB4\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C";
  const std::string second = fFolder.File("second.pdf");
  ASSERT_EQ(Sign(first, second, "--field " + ShellQuote(name)), "done");
  const std::string both = PdfsigReport(second);
  EXPECT_EQ(CountOf(both, "Signature is Valid."), 2u) << both;
  EXPECT_NE(both.find("Not total document signed"), std::string::npos) << both;
  EXPECT_NE(both.find("Signature Field Name: " + name), std::string::npos) << both;

  // A field of that name that is not a signature field would take the signature meant for the new one.
  const std::string form = fFolder.File("form.pdf");
  test::WriteFileBytes(form, OnePage("/AcroForm << /Fields [ 4 0 R ] >>", "/Annots [ 4 0 R ]",
                                     {"<< /FT /Tx /T (Name) /V (Alice) /Subtype /Widget /Rect [ 0 0 9 9 ] /P 3 0 R >>"}));
  EXPECT_EQ(Sign(form, fFolder.File("refused.pdf"), "--field Name"), "error prepare");
  ExpectNoFile(fFolder.File("refused.pdf"));
}

// A form dictionary in the catalogue of an encrypted file moves into an object of its own, its strings
// encrypted anew under that object's key.
TEST_F(PdfSignerAcceptance, EncryptedFormInTheCatalogueStaysReadable) {
  const std::string plain = fFolder.File("plain.pdf");
  test::WriteFileBytes(plain, OnePage("/AcroForm << /Fields [ ] /DA (/Helv 0 Tf 0 g) >>"));
  for (const char* cipher : {"128 --use-aes=y", "128 --use-aes=n", "256"}) {
    SCOPED_TRACE(cipher);
    const std::string input = fFolder.File("encrypted.pdf");
    ASSERT_EQ(test::RunCommand("qpdf --allow-weak-crypto --encrypt user1 owner1 " + std::string(cipher) + " -- " + ShellQuote(plain) +
                               " " + ShellQuote(input))
                  .Status,
              0);
    const std::string output = fFolder.File("signed.pdf");
    ASSERT_EQ(Sign(input, output, "--file-password user1"), "done");
    ExpectSoundSignature(output, "-upw user1");
    const std::string form =
        test::RunCommand("mutool show -p user1 " + ShellQuote(output) + " trailer/Root/AcroForm 2>&1").Output;
    EXPECT_NE(form.find("/DA (/Helv 0 Tf 0 g)"), std::string::npos) << form;
  }
}

TEST_F(PdfSignerAcceptance, InputWithoutAFinalLineBreakSigns) {
  std::string bytes = OnePage("");
  bytes.pop_back();
  const std::string input = fFolder.File("input.pdf");
  test::WriteFileBytes(input, bytes);
  const std::string output = fFolder.File("signed.pdf");
  ASSERT_EQ(Sign(input, output), "done");
  ExpectSoundSignature(output);
  const std::string signedBytes = test::ReadFileBytes(output);
  EXPECT_EQ(signedBytes.substr(0, bytes.size()), bytes);
  // The update's first object starts a line of its own instead of trailing in the "%%EOF" comment, where
  // a reader that scans the file would not see it.
  ASSERT_GT(signedBytes.size(), bytes.size() + 1);
  EXPECT_EQ(signedBytes[bytes.size()], '\n');
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(signedBytes[bytes.size() + 1])));
  EXPECT_EQ(test::RunCommand("qpdf --check " + ShellQuote(output) + " 2>&1").Status, 0);
}

// Junk before the header with offsets that count from the header: the update's offsets count so too.
TEST_F(PdfSignerAcceptance, InputWithJunkBeforeTheHeaderSigns) {
  const std::string bytes = "junk before the header\n" + OnePage("");
  const std::string input = fFolder.File("input.pdf");
  test::WriteFileBytes(input, bytes);
  const std::string output = fFolder.File("signed.pdf");
  ASSERT_EQ(Sign(input, output), "done");
  ExpectSoundSignature(output);
  EXPECT_EQ(test::ReadFileBytes(output).substr(0, bytes.size()), bytes);
  const auto check = test::RunCommand("qpdf --check " + ShellQuote(output) + " 2>&1");
  EXPECT_EQ(check.Status, 0) << check.Output;
}

// The steps through the engine's own interface: out of order they fail, and a signature that cannot be
// made at the last step leaves no output.
TEST_F(PdfSignerAcceptance, OutputAppearsOnlyWhenSigned) {
  const std::u16string input = PathToWide(test::TestDataPath("pdf/tex-manual.pdf"));
  const std::u16string certificate = PathToWide(sFiles.Default);
  const std::string output = fFolder.File("signed.pdf");
  {
    TParvixSigner signer;
    EXPECT_FALSE(signer.PrepareSignature(u"Signature1"));
    EXPECT_FALSE(signer.WriteOutput(PathToWide(output)));
    EXPECT_FALSE(signer.Sign());
    ASSERT_EQ(signer.OpenInput(input, u""), TParvixSigner::kOpened);
    // Without a certificate there is no trial signature to size the placeholder.
    EXPECT_FALSE(signer.PrepareSignature(u"Signature1"));
    EXPECT_FALSE(signer.WriteOutput(PathToWide(output)));
  }
  ExpectFolderHolds({});
  {
    TParvixSigner signer;
    ASSERT_EQ(signer.OpenInput(input, u""), TParvixSigner::kOpened);
    ASSERT_EQ(signer.OpenCertificate(certificate, u"secret"), TParvixPFXFile::kLoaded);
    ASSERT_TRUE(signer.PrepareSignature(u"Signature1"));
    ASSERT_TRUE(signer.WriteOutput(PathToWide(output)));
    ExpectNoFile(output);
    // The certificate is gone by the time the signature is made.
    EXPECT_EQ(signer.OpenCertificate(certificate, u"wrong"), TParvixPFXFile::kImportFailed);
    EXPECT_FALSE(signer.Sign());
  }
  ExpectFolderHolds({});
  TParvixSigner signer;
  ASSERT_EQ(signer.OpenInput(input, u""), TParvixSigner::kOpened);
  ASSERT_EQ(signer.OpenCertificate(certificate, u"secret"), TParvixPFXFile::kLoaded);
  ASSERT_TRUE(signer.PrepareSignature(u"Signature1"));
  signer.SetSignatureText(TParvixSigner::kReason, "Approved");
  signer.SetSignatureText(7, "ignored");
  ASSERT_TRUE(signer.WriteOutput(PathToWide(output)));
  ASSERT_TRUE(signer.Sign());
  EXPECT_FALSE(signer.Sign());
  ExpectSoundSignature(output);
  const std::string signedBytes = test::ReadFileBytes(output);
  EXPECT_NE(signedBytes.find("/Reason (Approved)"), std::string::npos);
  EXPECT_EQ(signedBytes.find("ignored"), std::string::npos);
}

}  // namespace
}  // namespace pvx
