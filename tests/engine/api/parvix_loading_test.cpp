// Loading, saving and security through the API object, judged by qpdf and pdfinfo.
#include <gtest/gtest.h>

#include <set>

#include "engine/api/parvix.h"
#include "platform/os/stream.h"
#include "tests/engine/api/api_test_support.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/qpdf_oracle.h"

namespace pvx {
namespace {

using test::SharedPdf;
using test::ShellQuote;
using test::Wide;

// A plain version 1.4 file with a single page; the encryption tests rely on that version when they
// check which strengths raise it.
std::string OnePage() {
  return test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] >>"});
}

// qpdf's report of a file's encryption, opened with the password.
std::string QpdfEncryption(const std::string& file, const std::string& password) {
  // The error output is joined in, so a complaint from qpdf shows up in the message of a failed
  // check.
  return test::RunCommand("qpdf --show-encryption --password=" + ShellQuote(password) + " " + ShellQuote(file) + " 2>&1")
      .Output;
}

std::string Header(const std::string& file) { return test::ReadFileBytes(file).substr(0, 8); }

// The result is also used as a number: each load that succeeds adds one document to the expected
// count. The page count matters only where the result is 1.
struct LoadCase {
  const char* name;
  const char* file;  // a shared test file, or "text" / "empty" for a file made by the test
  const char* password;
  std::int32_t result;
  std::int32_t lastError;
  std::int32_t pages;
};

// GoogleTest finds this by the argument's type and prints the case's name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

// Error 404 stands for a password that does not open the file, a missing one included, and 401 for
// data that is no PDF. Either the user or the owner password is enough to load.
const LoadCase kLoadCases[] = {
    {"plain", "tex-manual.pdf", "", 1, 0, 38},
    {"xref-stream", "xref-stream.pdf", "", 1, 0, 38},
    {"user-password", "enc-aes-256.pdf", "user1", 1, 0, 3},
    {"owner-password", "enc-rc4-40.pdf", "owner1", 1, 0, 3},
    {"empty-user-password", "enc-aes-256-nouser.pdf", "", 1, 0, 36},
    {"wrong-password", "enc-aes-128.pdf", "nope", 0, 404, 0},
    {"missing-password", "enc-rc4-128.pdf", "", 0, 404, 0},
    {"text-file", "text", "", 0, 401, 0},
    {"empty-file", "empty", "", 0, 401, 0},
};

class ParvixLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ParvixLoad, ByFileStreamAndString) {
  const LoadCase& c = GetParam();
  test::TTempDir temp;
  std::string path = test::TestDataPath(std::string("pdf/") + c.file);
  // These two names stand for no shared file: the path worked out above is replaced by a file
  // written here.
  if (std::string_view(c.file) == "text" || std::string_view(c.file) == "empty") {
    path = temp.File("input.pdf");
    test::WriteFileBytes(path, std::string_view(c.file) == "text" ? "Just some words,\nnot a PDF.\n" : "");
  }
  const std::u16string password = Wide(c.password);
  TParvix api;
  // Taken before any load, while the blank document is the only one, so the test can return to it
  // later.
  const std::int32_t blank = api.GetDocumentID(1);
  EXPECT_EQ(api.LoadFromFile(Wide(path), password), c.result);
  EXPECT_EQ(api.LastError(), c.lastError);
  // The blank document counts too, and a failed load must not leave a half-read document behind.
  EXPECT_EQ(api.DocumentCount(), 1 + c.result);
  if (c.result == 1) {
    EXPECT_EQ(api.PageCount(), c.pages);
    EXPECT_EQ(api.SelectedPage(), 1);
    EXPECT_EQ(api.SelectDocument(blank), 1);
  } else {
    // The selection stays on the blank document.
    EXPECT_EQ(api.PageCount(), 1);
  }
  // The same bytes now go in as a stream and then as a string; both must give the result and error
  // that the file gave.
  TMemoryStream stream(test::ReadFileBytes(path));
  EXPECT_EQ(api.LoadFromStream(stream, password), c.result);
  EXPECT_EQ(api.LastError(), c.lastError);
  EXPECT_EQ(api.LoadFromString(test::ReadFileBytes(path), password), c.result);
  EXPECT_EQ(api.LastError(), c.lastError);
  // Three loads that succeed give 1 + 3 = 4 documents, three that fail leave 1.
  EXPECT_EQ(api.DocumentCount(), 1 + 3 * c.result);
}

INSTANTIATE_TEST_SUITE_P(Files, ParvixLoad, ::testing::ValuesIn(kLoadCases), test::CaseName<LoadCase>);

TEST(ParvixLoadFile, AFileThatCannotBeOpenedLeavesTheLastError) {
  test::TTempDir temp;
  TParvix api;
  // A wrong password first sets 404. A code that is merely left alone can then be told from one
  // that was cleared to 0 or set to 401.
  ASSERT_EQ(api.LoadFromFile(SharedPdf("enc-aes-128.pdf"), u"wrong"), 0);
  ASSERT_EQ(api.LastError(), 404);
  // A missing file, a folder and an empty name: none of them can be read as a file, and each
  // leaves the earlier code standing.
  for (const std::string& name : {temp.File("missing.pdf"), temp.Path(), std::string("")}) {
    EXPECT_EQ(api.LoadFromFile(Wide(name), u""), 0) << name;
    EXPECT_EQ(api.LastError(), 404) << name;
  }
  EXPECT_EQ(api.DocumentCount(), 1);
}

// A load that fails says why in words, by file and by bytes alike; one that loads clears them.
TEST(ParvixLoadFile, AFailedLoadSaysWhy) {
  test::TTempDir temp;
  const std::string manual = test::ReadFileBytes(test::TestDataPath("pdf/tex-manual.pdf"));
  // The length of 29 is given because the text holds zero bytes, and a string built from the bare
  // literal would end at the first of them.
  const std::string picture = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0", 29) +
                              std::string(64, '\0');
  // Error 401 covers three different reasons here: no PDF at all, damaged cross-reference data and
  // no readable page. Only LoadError tells them apart.
  const struct {
    const char* name;
    std::string bytes;
    std::int32_t lastError;
    std::string why;
  } kCases[] = {
      {"picture renamed", picture, 401, "the file is not a PDF document"},
      {"text", "Just some words,\nnot a PDF.\n", 401, "the file is not a PDF document"},
      {"empty", "", 401, "the file is not a PDF document"},
      {"cut short", manual.substr(0, manual.size() / 2), 401,
       "its cross-reference data is damaged or missing; the file may be incomplete"},
      {"no page", test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}), 401,
       "it holds no page that can be read"},
      {"needs a password", test::ReadFileBytes(test::TestDataPath("pdf/enc-rc4-128.pdf")), 404,
       "the password was not accepted"},
  };
  TParvix api;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string file = temp.File("input.pdf");
    test::WriteFileBytes(file, c.bytes);
    EXPECT_EQ(api.LoadFromFile(Wide(file), u""), 0);
    EXPECT_EQ(api.LastError(), c.lastError);
    EXPECT_EQ(api.LoadError(), c.why);
    EXPECT_EQ(api.LoadFromString(c.bytes, u""), 0);
    EXPECT_EQ(api.LoadError(), c.why);
    // A good load between the cases clears the words, so the next case cannot pass on those left
    // by the one before.
    ASSERT_EQ(api.LoadFromString(OnePage(), u""), 1);
    EXPECT_EQ(api.LoadError(), "");
  }
  // A file that cannot be opened is told with the system's reason.
  EXPECT_EQ(api.LoadFromFile(Wide(temp.File("missing.pdf")), u""), 0);
  // The words in brackets are the operating system's own. LoadError is renewed even in this case,
  // where LastError keeps its old code.
  EXPECT_EQ(api.LoadError(), "the file cannot be read (No such file or directory)");
  EXPECT_EQ(api.LoadFromFile(Wide(temp.Path()), u""), 0);
  EXPECT_EQ(api.LoadError(), "the file cannot be read (Is a directory)");
}

TEST(ParvixSave, WritesAFileOtherReadersAccept) {
  test::TTempDir temp;
  TParvix api;
  ASSERT_EQ(api.LoadFromFile(SharedPdf("tex-objstm.pdf"), u""), 1);
  // The accented letter checks that the UTF-16 name given to SaveToFile reaches the file system as
  // the UTF-8 name the other tools are given.
  const std::string output = temp.File("saved \xC3\xA9.pdf");
  EXPECT_EQ(api.SaveToFile(Wide(output)), 1);
  EXPECT_EQ(api.LastError(), 0);
  EXPECT_TRUE(test::QpdfCheckPasses(output));
  EXPECT_EQ(test::PdfinfoPages(output), 36);
  // The modification date is the time of saving, not the file's own.
  const std::string modified = test::PdfinfoField(output, "ModDate");
  EXPECT_NE(modified, test::PdfinfoField(test::TestDataPath("pdf/tex-objstm.pdf"), "ModDate"));
  EXPECT_FALSE(modified.empty());

  // Saving to a string has to work after saving to a file, and the bytes must load on their own in
  // a fresh object.
  const std::string bytes = api.SaveToString();
  EXPECT_EQ(api.LastError(), 0);
  EXPECT_TRUE(bytes.starts_with("%PDF-1.5"));
  TParvix again;
  EXPECT_EQ(again.LoadFromString(bytes, u""), 1);
  EXPECT_EQ(again.PageCount(), 36);
}

TEST(ParvixSave, AnUnwritableOutputGivesZeroAndTheOutputError) {
  test::TTempDir temp;
  TParvix api;
  // The failed load leaves 404 behind, so the 403 expected below can only come from the save.
  ASSERT_EQ(api.LoadFromFile(SharedPdf("enc-aes-128.pdf"), u"bad"), 0);
  for (const std::string& name : {temp.File("no/such/folder/out.pdf"), temp.Path(), std::string("")}) {
    EXPECT_EQ(api.SaveToFile(Wide(name)), 0) << name;
    EXPECT_EQ(api.LastError(), 403) << name;
  }
}

TEST(ParvixPermissions, CodeHoldsTheGrantedBitsAndACheckByte) {
  TParvix api;
  const std::int32_t none = api.BuildPermissionCode(0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(none & 0xFF, 0);
  // The mask leaves bits 8 to 15 and 24 to 31, which must be 0: the grants sit in the lowest byte
  // and the check byte in bits 16 to 23.
  EXPECT_EQ(none & ~0xFF0000 & ~0xFF, 0);
  const std::int32_t all = api.BuildPermissionCode(1, 1, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(all & 0xFF, 0xFF);
  EXPECT_NE(all >> 16, none >> 16);
  // Only 1 grants.
  EXPECT_EQ(api.BuildPermissionCode(2, -1, 1, 0, 0, 0, 0, 1), api.BuildPermissionCode(0, 0, 1, 0, 0, 0, 0, 1));
  // Argument n sets bit n - 1, so the third and the eighth give 4 + 128 = 0x84.
  EXPECT_EQ(api.BuildPermissionCode(0, 0, 1, 0, 0, 0, 0, 1) & 0xFF, 0x84);
  // The check byte differs for every set of bits.
  std::set<std::int32_t> checks;
  // Runs through each of the 256 sets of grants. The shift binds tighter than &, so every argument
  // is a single bit, 0 or 1.
  for (std::int32_t bits = 0; bits < 256; ++bits) {
    const std::int32_t code = api.BuildPermissionCode(bits & 1, bits >> 1 & 1, bits >> 2 & 1, bits >> 3 & 1,
                                                      bits >> 4 & 1, bits >> 5 & 1, bits >> 6 & 1, bits >> 7 & 1);
    EXPECT_EQ(code & 0xFF, bits);
    checks.insert(code >> 16);
  }
  EXPECT_EQ(checks.size(), 256u);
}

TEST(ParvixEncrypt, RefusesBadArgumentsInOrder) {
  TParvix api;
  const std::int32_t code = api.BuildPermissionCode(1, 1, 1, 1, 1, 1, 1, 1);
  // Strength must be 0 to 3, or the error is 101. Then the code must match its check byte, or it
  // is 102: the rows drop the check byte, flip a bit in it, and flip a grant under an unchanged
  // check. The last row is wrong in both ways and gives 101, so strength is looked at first.
  struct {
    std::int32_t strength, permissions, lastError;
  } const kCases[] = {{4, code, 101}, {-1, code, 101}, {2, code & 0xFF, 102}, {2, code ^ 0x10000, 102},
                      {2, code ^ 1, 102}, {9, 0, 101}};
  for (const auto& c : kCases) {
    EXPECT_EQ(api.Encrypt(u"o", u"u", c.strength, c.permissions), 0);
    EXPECT_EQ(api.LastError(), c.lastError) << c.strength << " " << c.permissions;
    // A refused call must leave the document unencrypted.
    EXPECT_EQ(api.EncryptionStatus(), 0);
  }
  // An encrypted document refuses before its arguments are looked at.
  ASSERT_EQ(api.LoadFromFile(SharedPdf("enc-rc4-128.pdf"), u"user1"), 1);
  EXPECT_EQ(api.EncryptionStatus(), 1);
  EXPECT_EQ(api.Encrypt(u"o", u"u", 9, 0), 0);
  EXPECT_EQ(api.LastError(), 103);
  // Success clears the code.
  ASSERT_EQ(api.SelectDocument(api.GetDocumentID(1)), 1);
  EXPECT_EQ(api.Encrypt(u"o", u"u", 1, code), 1);
  EXPECT_EQ(api.LastError(), 0);
  EXPECT_EQ(api.EncryptionStatus(), 1);
  // The arguments that were just accepted are refused now, because the document has become
  // encrypted in memory, without having been saved.
  EXPECT_EQ(api.Encrypt(u"o", u"u", 1, code), 0);
  EXPECT_EQ(api.LastError(), 103);
}

// The grants stand in the order BuildPermissionCode takes them; revision and p are the texts qpdf
// prints for the saved file.
struct EncryptCase {
  const char* name;
  std::int32_t strength;
  std::int32_t grants[8];
  const char* revision;
  const char* p;
  const char* version;  // of the saved file made from a version 1.4 document
  std::int32_t level;   // GetSecurityInfo(10) of the saved file
};

void PrintTo(const EncryptCase& c, std::ostream* out) { *out << c.name; }

// P starts from -4, everything granted, and drops the bit of each refusal. With the same grants,
// 40-bit drops 16 and 32 and gives -52; 128-bit also drops 512 and 2048 and gives -2612. Nothing
// granted drops 3900 in sum: -3904. The two AES strengths raise the header to 1.6 and 1.7, while
// RC4 leaves it at 1.4.
const EncryptCase kEncryptCases[] = {
    {"rc4-40", 0, {1, 0, 1, 0, 1, 0, 1, 0}, "R = 2", "P = -52", "%PDF-1.4", 7},
    {"rc4-128", 1, {1, 0, 1, 0, 1, 0, 1, 0}, "R = 3", "P = -2612", "%PDF-1.4", 8},
    {"aes-128-nothing", 2, {0, 0, 0, 0, 0, 0, 0, 0}, "R = 4", "P = -3904", "%PDF-1.6", 12},
    {"aes-256-everything", 3, {1, 1, 1, 1, 1, 1, 1, 1}, "R = 6", "P = -4", "%PDF-1.7", 13},
};

class ParvixEncryptSave : public ::testing::TestWithParam<EncryptCase> {};

TEST_P(ParvixEncryptSave, WritesTheStandardHandlerOtherReadersOpen) {
  const EncryptCase& c = GetParam();
  test::TTempDir temp;
  const std::string source = temp.File("source.pdf");
  test::WriteFileBytes(source, OnePage());
  TParvix api;
  ASSERT_EQ(api.LoadFromFile(Wide(source), u""), 1);
  const auto& g = c.grants;
  const std::int32_t code = api.BuildPermissionCode(g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
  ASSERT_EQ(api.Encrypt(u"owner", u"user", c.strength, code), 1);
  const std::string output = temp.File("encrypted.pdf");
  ASSERT_EQ(api.SaveToFile(Wide(output)), 1);

  EXPECT_EQ(Header(output), c.version);
  const std::string report = QpdfEncryption(output, "user");
  EXPECT_NE(report.find(c.revision), std::string::npos) << report;
  // The line end is part of the search, so that "P = -4" is not found in a longer number such as
  // -40.
  EXPECT_NE(report.find(std::string(c.p) + "\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Supplied password is user password"), std::string::npos) << report;
  // The file is opened with the owner password here and with the user password on the next line,
  // so both are proved by another reader.
  EXPECT_TRUE(test::QpdfCheckPasses(output, "owner"));
  EXPECT_EQ(test::PdfinfoPages(output, "user"), 1);

  TParvix reader;
  EXPECT_EQ(reader.LoadFromFile(Wide(output), u"wrong"), 0);
  EXPECT_EQ(reader.LastError(), 404);
  ASSERT_EQ(reader.LoadFromFile(Wide(output), u"user"), 1);
  EXPECT_EQ(reader.GetSecurityInfo(10), c.level);
  // Queries 11 and 12 tell which password opened the file: the user password gives yes and no, the
  // owner password below gives no and yes.
  EXPECT_EQ(reader.GetSecurityInfo(11), kAnswerYes);
  EXPECT_EQ(reader.GetSecurityInfo(12), kAnswerNo);
  ASSERT_EQ(reader.LoadFromFile(Wide(output), u"owner"), 1);
  EXPECT_EQ(reader.GetSecurityInfo(11), kAnswerNo);
  EXPECT_EQ(reader.GetSecurityInfo(12), kAnswerYes);
}

INSTANTIATE_TEST_SUITE_P(Strengths, ParvixEncryptSave, ::testing::ValuesIn(kEncryptCases),
                         test::CaseName<EncryptCase>);

TEST(ParvixEncrypt, AES256PasswordsBeyondASCIIOpenElsewhere) {
  test::TTempDir temp;
  TParvix api;
  // Strength 3 writes revision 6, whose passwords are UTF-8, so qpdf can be given the same bytes
  // that Wide turned into UTF-16 for the API.
  const std::string user = "\xC3\xA9t\xC3\xA9";
  const std::string owner = "\xE2\x82\xAC" "uro";
  ASSERT_EQ(api.Encrypt(Wide(owner), Wide(user), 3, api.BuildPermissionCode(1, 1, 1, 1, 1, 1, 1, 1)), 1);
  const std::string output = temp.File("unicode.pdf");
  ASSERT_EQ(api.SaveToFile(Wide(output)), 1);
  EXPECT_NE(QpdfEncryption(output, user).find("Supplied password is user password"), std::string::npos);
  EXPECT_NE(QpdfEncryption(output, owner).find("Supplied password is owner password"), std::string::npos);
  TParvix reader;
  EXPECT_EQ(reader.LoadFromFile(Wide(output), Wide(user)), 1);
}

TEST(ParvixDecrypt, RemovesTheEncryptionOnSave) {
  test::TTempDir temp;
  TParvix api;
  // The blank document has no encryption to remove, and the answer is 0.
  EXPECT_EQ(api.Decrypt(), 0);
  ASSERT_EQ(api.LoadFromFile(SharedPdf("enc-aes-256.pdf"), u"user1"), 1);
  // A page other than the first is selected, so that a selection reset by Decrypt would show.
  ASSERT_EQ(api.SelectPage(2), 1);
  EXPECT_EQ(api.Decrypt(), 1);
  EXPECT_EQ(api.SelectedPage(), 2);
  EXPECT_EQ(api.EncryptionStatus(), 0);
  const std::string output = temp.File("decrypted.pdf");
  ASSERT_EQ(api.SaveToFile(Wide(output)), 1);
  EXPECT_TRUE(test::QpdfCheckPasses(output));
  EXPECT_NE(test::RunCommand("qpdf --show-encryption " + ShellQuote(output)).Output.find("File is not encrypted"),
            std::string::npos);
  // The title reads correctly only if the strings were decrypted as well, not just the encryption
  // entry dropped.
  EXPECT_EQ(test::PdfinfoField(output, "Title"), "Shapes and text");

  // Encrypted again at a lower strength, the version stays 1.7.
  ASSERT_EQ(api.Encrypt(u"", u"again", 2, api.BuildPermissionCode(1, 1, 1, 1, 1, 1, 1, 1)), 1);
  const std::string again = temp.File("again.pdf");
  ASSERT_EQ(api.SaveToFile(Wide(again)), 1);
  EXPECT_EQ(Header(again), "%PDF-1.7");
  EXPECT_EQ(test::PdfinfoPages(again, "again"), 3);
}

TEST(ParvixSecurityInfo, AnswersOfAnUnencryptedDocument) {
  TParvix api;
  // The place in the list is the query number. From the answers in this file, 2 is no and 3 yes, 6
  // granted and 5 refused. 11 is the answer where there is nothing to tell: query 10 without
  // encryption, and queries outside 0 to 13.
  const std::int32_t expected[] = {0, 2, 2, 4, 6, 6, 6, 6, 6, 6, 11, 2, 2, 0, 11, 11};
  for (std::int32_t query = 0; query < 16; ++query)
    EXPECT_EQ(api.GetSecurityInfo(query), expected[query]) << query;
  EXPECT_EQ(api.GetSecurityInfo(-1), 11);
  EXPECT_EQ(api.EncryptionStatus(), 0);
}

struct SecurityCase {
  const char* name;
  // It goes into the shell command without quotes on purpose, so that it splits into separate
  // arguments.
  const char* qpdfEncryption;  // qpdf's --encrypt arguments after the passwords
  const char* password;
  std::int32_t answers[14];
};

void PrintTo(const SecurityCase& c, std::ostream* out) { *out << c.name; }

// Query 3 is printing: 4 full, 10 low resolution, 5 refused. Queries 4 to 9 are the other rights,
// and query 10 is the cipher: 7 and 8 for RC4, 12 and 13 for AES. In the low-print row only
// extraction (5) and accessibility (8) come out as 6.
const SecurityCase kSecurityCases[] = {
    // 40-bit RC4 has no bits for forms, accessibility and assembly: they count as refused.
    {"rc4-40-print-only", "40 --print=y --modify=n --extract=n --annotate=n", "user", {1, 3, 3, 4, 5, 5, 5, 5, 5, 5, 7, 3, 2, 0}},
    {"rc4-40-nothing", "40 --print=n --modify=n --extract=n --annotate=n", "owner", {1, 3, 3, 5, 5, 5, 5, 5, 5, 5, 7, 2, 3, 0}},
    {"rc4-128-low-print", "128 --use-aes=n --print=low --modify=none --extract=y", "user", {1, 3, 3, 10, 5, 6, 5, 5, 6, 5, 8, 3, 2, 0}},
    {"aes-128-forms", "128 --use-aes=y --print=full --modify=form --extract=n", "user", {1, 3, 3, 4, 5, 5, 5, 6, 6, 6, 12, 3, 2, 0}},
    {"aes-256-assembly", "256 --print=none --modify=assembly --extract=n", "owner", {1, 3, 3, 5, 5, 5, 5, 5, 6, 6, 13, 2, 3, 0}},
};

class ParvixSecurityInfo : public ::testing::TestWithParam<SecurityCase> {};

TEST_P(ParvixSecurityInfo, AnswersOfAFileQpdfEncrypted) {
  const SecurityCase& c = GetParam();
  test::TTempDir temp;
  const std::string source = temp.File("source.pdf");
  const std::string encrypted = temp.File("encrypted.pdf");
  test::WriteFileBytes(source, OnePage());
  // Newer versions of qpdf refuse to write RC4 without the first option.
  const auto qpdf = test::RunCommand("qpdf --allow-weak-crypto " + ShellQuote(source) + " --encrypt user owner " +
                                     c.qpdfEncryption + " -- " + ShellQuote(encrypted) + " 2>&1");
  // Status 3 is qpdf's way of saying that it wrote the file but had warnings.
  ASSERT_TRUE(qpdf.Status == 0 || qpdf.Status == 3) << qpdf.Output;
  TParvix api;
  ASSERT_EQ(api.LoadFromFile(Wide(encrypted), Wide(c.password)), 1);
  for (std::int32_t query = 0; query < 14; ++query)
    EXPECT_EQ(api.GetSecurityInfo(query), c.answers[query]) << "query " << query;
  EXPECT_EQ(api.GetSecurityInfo(14), 11);
  EXPECT_EQ(api.LastError(), 0);
}

INSTANTIATE_TEST_SUITE_P(Qpdf, ParvixSecurityInfo, ::testing::ValuesIn(kSecurityCases),
                         test::CaseName<SecurityCase>);

TEST(ParvixSecurityInfo, NoOpenPasswordWhenTheEmptyUserPasswordOpens) {
  TParvix api;
  ASSERT_EQ(api.LoadFromFile(SharedPdf("enc-aes-256-nouser.pdf"), u""), 1);
  // In the files encrypted with both passwords above, queries 1 and 2 are both yes. Here the empty
  // user password turns only the first to no.
  EXPECT_EQ(api.GetSecurityInfo(1), kAnswerNo);
  EXPECT_EQ(api.GetSecurityInfo(2), kAnswerYes);
  EXPECT_EQ(api.GetSecurityInfo(10), kAnswerAES256);
}

TEST(ParvixLinearized, ToldFromTheStartOfTheLoadedFile) {
  TParvix api;
  EXPECT_EQ(api.IsLinearized(), 0);
  // Each load selects the new document, so every answer is about the file just loaded, and the
  // last one must not keep the 1 of the file before.
  ASSERT_EQ(api.LoadFromFile(SharedPdf("linearized.pdf"), u""), 1);
  EXPECT_EQ(api.IsLinearized(), 1);
  ASSERT_EQ(api.LoadFromFile(SharedPdf("gs-manpage.pdf"), u""), 1);
  EXPECT_EQ(api.IsLinearized(), 0);
}

}  // namespace
}  // namespace pvx
