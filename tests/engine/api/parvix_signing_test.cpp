// Signing through the API object: the result code of every step that can fail, and signed files that
// poppler's pdfsig validates.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "engine/api/parvix.h"
#include "tests/engine/api/api_test_support.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pkcs12_test_support.h"
#include "tests/support/qpdf_oracle.h"

namespace pvx {
namespace {

using test::ShellQuote;
using test::Wide;

constexpr const char* kP12Password = "secret";

std::string PdfsigReport(const std::string& file, const std::string& password = "") {
  const std::string option = password.empty() ? "" : " -upw " + ShellQuote(password);
  return test::RunCommand("pdfsig -nocert" + option + " " + ShellQuote(file) + " 2>&1").Output;
}

std::size_t CountOf(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// One page with a form holding a text field "Name" and an empty signature field "Approval".
std::string WithFields() {
  return test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ 4 0 R 5 0 R ] >> >>",
                         "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Annots [ 4 0 R 5 0 R ] >>",
                         "<< /FT /Tx /T (Name) /Subtype /Widget /Rect [ 0 0 50 20 ] /P 3 0 R >>",
                         "<< /FT /Sig /T (Approval) /Subtype /Widget /Rect [ 0 0 0 0 ] /P 3 0 R >>"});
}

class ParvixSignFile : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    sKeys = std::make_unique<test::TTempDir>();
    sFiles = test::MakeTestPKCS12Files(sKeys->Path(), kP12Password);
  }
  static void TearDownTestSuite() { sKeys.reset(); }

  void SetUp() override {
    fInput = fTemp.File("input.pdf");
    std::filesystem::copy_file(test::TestDataPath("pdf/gs-manpage.pdf"), fInput);
    fOutput = fTemp.File("signed.pdf");
  }

  struct TArguments {
    std::string Input, InputPassword, Field = "Signature1", Output, PFX, PFXPassword = kP12Password;
    std::string Reason, Location, ContactInfo;
  };

  TArguments Defaults() const {
    TArguments arguments;
    arguments.Input = fInput;
    arguments.Output = fOutput;
    arguments.PFX = sFiles.Default;
    return arguments;
  }

  std::int32_t Sign(const TArguments& a) {
    return fApi.SignFile(Wide(a.Input), Wide(a.InputPassword), Wide(a.Field), Wide(a.Output), Wide(a.PFX),
                         Wide(a.PFXPassword), Wide(a.Reason), Wide(a.Location), Wide(a.ContactInfo));
  }

  static std::unique_ptr<test::TTempDir> sKeys;
  static test::TTestPKCS12Files sFiles;
  test::TTempDir fTemp;
  std::string fInput, fOutput;
  TParvix fApi;
};

std::unique_ptr<test::TTempDir> ParvixSignFile::sKeys;
test::TTestPKCS12Files ParvixSignFile::sFiles;

TEST_F(ParvixSignFile, ReportsTheStepThatFailed) {
  const std::string empty = fTemp.File("empty.pdf");
  const std::string text = fTemp.File("text.pdf");
  test::WriteFileBytes(empty, "");
  test::WriteFileBytes(text, "not a PDF at all\n");
  const std::string missing = fTemp.File("missing.pdf");

  struct {
    const char* name;
    std::function<void(TArguments&)> change;
    std::int32_t result;
  } const kCases[] = {
      {"no field name", [](TArguments& a) { a = {}; a.Field = ""; }, kSignNoFieldName},
      {"no field name before a missing input", [&](TArguments& a) { a.Field = ""; a.Input = missing; }, kSignNoFieldName},
      {"input missing, certificate too", [&](TArguments& a) { a.Input = missing; a.PFX = missing; }, kSignInputMissing},
      {"input a folder", [&](TArguments& a) { a.Input = fTemp.Path(); }, kSignInputMissing},
      {"input empty", [&](TArguments& a) { a.Input = empty; }, kSignInputUnreadable},
      {"input not a PDF", [&](TArguments& a) { a.Input = text; }, kSignInputNotOpened},
      {"input password wrong", [&](TArguments& a) { a.Input = test::TestDataPath("pdf/enc-aes-128.pdf"); a.InputPassword = "x"; }, kSignInputNotOpened},
      {"certificate missing", [&](TArguments& a) { a.PFX = missing; }, kSignCertificateMissing},
      {"certificate empty", [&](TArguments& a) { a.PFX = empty; }, kSignCertificateUnreadable},
      {"certificate password wrong", [](TArguments& a) { a.PFXPassword = "wrong"; }, kSignCertificateImportFailed},
      {"certificate not PKCS#12", [](TArguments& a) { a.PFX = sFiles.Certificate; }, kSignNotPKCS12},
      {"certificate without key", [](TArguments& a) { a.PFX = sFiles.NoKey; }, kSignNoPrivateKey},
      {"output folder missing", [&](TArguments& a) { a.Output = fTemp.File("no/such/out.pdf"); }, kSignOutputNotWritten},
      {"output is the input", [&](TArguments& a) { a.Output = a.Input; }, kSignOutputNotWritten},
      {"field of another kind", [&](TArguments& a) { test::WriteFileBytes(a.Input = fTemp.File("fields.pdf"), WithFields()); a.Field = "Name"; }, kSignNotApplied},
  };
  const std::string before = test::ReadFileBytes(fInput);
  for (const auto& c : kCases) {
    TArguments arguments = Defaults();
    c.change(arguments);
    EXPECT_EQ(Sign(arguments), c.result) << c.name;
    EXPECT_FALSE(std::filesystem::exists(fOutput)) << c.name;
  }
  EXPECT_EQ(test::ReadFileBytes(fInput), before);
}

TEST_F(ParvixSignFile, SignsAFileOtherReadersValidate) {
  // The API object's own documents and last error are not touched.
  ASSERT_EQ(fApi.LoadFromFile(test::SharedPdf("enc-aes-128.pdf"), u"wrong"), 0);
  TArguments arguments = Defaults();
  arguments.Reason = "Approved (final) \xE2\x82\xAC";
  arguments.Location = "Z\xC3\xBCrich";
  arguments.ContactInfo = "signer@example.com";
  EXPECT_EQ(Sign(arguments), kSignDone);
  EXPECT_EQ(fApi.LastError(), 404);
  EXPECT_EQ(fApi.DocumentCount(), 1);

  const std::string report = PdfsigReport(fOutput);
  EXPECT_NE(report.find("Signature Validation: Signature is Valid."), std::string::npos) << report;
  EXPECT_NE(report.find("Total document signed"), std::string::npos) << report;
  // The texts read back as typed.
  const std::string json = test::RunCommand("qpdf --json --json-key=qpdf " + ShellQuote(fOutput)).Output;
  for (const char* entry : {"\"/Reason\": \"u:Approved (final) \xE2\x82\xAC\"", "\"/Location\": \"u:Z\xC3\xBCrich\"",
                            "\"/ContactInfo\": \"u:signer@example.com\""})
    EXPECT_NE(json.find(entry), std::string::npos) << entry;
  EXPECT_TRUE(test::QpdfCheckPasses(fOutput));
  // The input is kept whole at the start of the output.
  const std::string input = test::ReadFileBytes(fInput);
  EXPECT_EQ(test::ReadFileBytes(fOutput).substr(0, input.size()), input);
}

TEST_F(ParvixSignFile, UsesAnExistingSignatureFieldOfThatName) {
  test::WriteFileBytes(fInput, WithFields());
  TArguments arguments = Defaults();
  arguments.Field = "Approval";
  ASSERT_EQ(Sign(arguments), kSignDone);
  const std::string report = PdfsigReport(fOutput);
  EXPECT_EQ(CountOf(report, "Signature #"), 1u) << report;
  EXPECT_NE(report.find("Signature Validation: Signature is Valid."), std::string::npos) << report;
  const std::string fields =
      test::RunCommand("qpdf --json --json-key=acroform " + ShellQuote(fOutput) + " | grep -c '\"fullname\"'").Output;
  EXPECT_EQ(fields, "2\n");
}

TEST_F(ParvixSignFile, SignsAnEncryptedFileWithItsPassword) {
  const std::string encrypted = fTemp.File("encrypted.pdf");
  std::filesystem::copy_file(test::TestDataPath("pdf/enc-rc4-128.pdf"), encrypted);
  TArguments arguments = Defaults();
  arguments.Input = encrypted;
  arguments.InputPassword = "user1";
  ASSERT_EQ(Sign(arguments), kSignDone);
  const std::string report = PdfsigReport(fOutput, "user1");
  EXPECT_NE(report.find("Signature Validation: Signature is Valid."), std::string::npos) << report;
  EXPECT_EQ(test::PdfinfoPages(fOutput, "user1"), 3);
}

}  // namespace
}  // namespace pvx
