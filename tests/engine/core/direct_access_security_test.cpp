// The direct-access security handler: its security items against what qpdf shows of the same files, the
// encryption values it reads, and decryption of what the direct-access classes read.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_info.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/qpdf_oracle.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::ShellQuote;

// "key: value" lines of a tool's output.
std::map<std::string, std::string> Lines(const std::string& output, const std::string& separator) {
  std::map<std::string, std::string> values;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t at = line.find(separator);
    if (at != std::string::npos) values[line.substr(0, at)] = line.substr(at + separator.size());
  }
  return values;
}

// pdfprobe security and qpdf --show-encryption on one file with one password agree on the revision, the
// key length, the method, the permissions and which password was given.
void ExpectAgreesWithQpdf(const std::string& file, const std::string& password) {
  SCOPED_TRACE(file + " with " + password);
  auto ours = Lines(test::Probe("security " + ShellQuote(file) + " --password " + ShellQuote(password)), ": ");
  auto theirs = Lines(test::RunCommand("qpdf --show-encryption --show-encryption-key --password=" + ShellQuote(password) +
                                       " " + ShellQuote(file))
                          .Output,
                      " = ");
  const auto qpdfPermissions = Lines(
      test::RunCommand("qpdf --show-encryption --password=" + ShellQuote(password) + " " + ShellQuote(file)).Output, ": ");
  ASSERT_EQ(ours["item 0"], "1");
  EXPECT_EQ(ours["revision"], theirs["R"]);
  EXPECT_EQ(ours["permissions"], theirs["P"]);
  EXPECT_EQ(std::stoi(ours["key bits"]), static_cast<int>(theirs["Encryption key"].size() * 4));
  const std::string method = qpdfPermissions.count("stream encryption method")
                                 ? qpdfPermissions.at("stream encryption method")
                                 : "RC4";
  const std::string expectedMethod = method == "AESv2" ? "12" : method == "AESv3" ? "13" : ours["key bits"] == "40" ? "7" : "8";
  EXPECT_EQ(ours["item 10"], expectedMethod);

  auto allowed = [&](const char* what) { return qpdfPermissions.at(what) == "allowed"; };
  const std::string printing = !allowed("print low resolution") ? "5" : allowed("print high resolution") ? "4" : "10";
  EXPECT_EQ(ours["item 3"], printing);
  const std::pair<const char*, const char*> items[] = {
      {"item 4", "modify other"},     {"item 5", "extract for any purpose"},   {"item 6", "modify annotations"},
      {"item 7", "modify forms"},     {"item 8", "extract for accessibility"}, {"item 9", "modify document assembly"},
  };
  for (const auto& [item, what] : items) EXPECT_EQ(ours[item], allowed(what) ? "6" : "5") << what;
  const bool owner = theirs["Supplied password is owner password"].empty() &&
                     test::RunCommand("qpdf --show-encryption --password=" + ShellQuote(password) + " " +
                                      ShellQuote(file) + " | grep -q 'is owner password'")
                             .Status == 0;
  EXPECT_EQ(ours["item 12"], owner ? "3" : "2");
  EXPECT_EQ(ours["item 11"], owner ? "2" : "3");
}

TEST(DirectAccessSecurityAcceptance, AgreesWithQpdfOnEveryEncryptedFile) {
  for (const char* name : {"enc-rc4-40.pdf", "enc-rc4-128.pdf", "enc-aes-128.pdf", "enc-aes-256.pdf"}) {
    ExpectAgreesWithQpdf(test::TestDataPath(std::string("pdf/") + name), "user1");
    ExpectAgreesWithQpdf(test::TestDataPath(std::string("pdf/") + name), "owner1");
  }
  ExpectAgreesWithQpdf(test::TestDataPath("pdf/enc-aes-256-nouser.pdf"), "owner1");

  // Restricted permissions in every revision and method qpdf writes.
  test::TTempDir temp;
  const char* const variants[] = {
      "40 --print=n --modify=n --extract=y --annotate=n",
      "40 --print=y --modify=y --extract=n --annotate=y",
      "128 --use-aes=n --print=low --modify=form --extract=n",
      "128 --use-aes=n --force-V4 --print=full --modify=assembly --accessibility=n",
      "128 --use-aes=y --print=none --modify=annotate --cleartext-metadata",
      "256 --print=low --assemble=n --form=n --extract=n",
      "256 --force-R5 --modify=none --accessibility=n",
  };
  int index = 0;
  for (const char* variant : variants) {
    const std::string output = temp.File("variant" + std::to_string(index++) + ".pdf");
    const auto made = test::RunCommand("qpdf --allow-weak-crypto --encrypt user2 owner2 " + std::string(variant) +
                                       " -- " + ShellQuote(test::TestDataPath("pdf/rl-truetype.pdf")) + " " +
                                       ShellQuote(output) + " 2>&1");
    ASSERT_EQ(made.Status, 0) << variant << made.Output;
    ExpectAgreesWithQpdf(output, "user2");
    ExpectAgreesWithQpdf(output, "owner2");
  }
}

// The reader, its information and document over bytes.
struct TOpened {
  explicit TOpened(std::string bytes, const std::u16string& password = u"")
      : stream(std::move(bytes)), reader(stream), info(reader, password) {}
  TMemoryStream stream;
  TSmartPDFReader reader;
  TSmartPDFInfo info;
};

std::string WithEncrypt(const std::string& encrypt) {
  return test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ ] /Count 0 >>", encrypt},
                        "/Encrypt 3 0 R /ID [ <00112233445566778899AABBCCDDEEFF> <00> ]");
}

TEST(DirectAccessSecurityTest, EncryptionValuesAndItemsOfUnusualDictionaries) {
  const std::string o(32, 'o'), u(32, 'u');
  const std::string ou = "/O <" + std::string(64, 'A') + "> /U <" + std::string(64, 'B') + "> /P -4";
  const struct {
    std::string name;
    std::string encrypt;
    std::uint8_t flag;
    std::int32_t keyBits;
    int method;  // item 10
  } cases[] = {
      {"AESV2 without /Length", "<< /Filter /Standard /V 4 /R 4 " + ou +
                                    " /CF << /StdCF << /CFM /AESV2 >> >> /StrF /StdCF /StmF /StdCF >>",
       TSmartPDFCrypt::kEncrypted, 128, 12},
      // A crypt filter length below 40 counts bytes: 5 bytes, a 40-bit key.
      {"V2 filter of 5 bytes", "<< /Filter /Standard /V 4 /R 4 " + ou +
                                   " /CF << /StdCF << /CFM /V2 /Length 5 >> >> /StrF /StdCF /StmF /StdCF >>",
       TSmartPDFCrypt::kEncrypted, 40, 7},
      {"AESV3 of 256 bits", "<< /Filter /Standard /V 5 /R 6 " + ou +
                                " /CF << /StdCF << /CFM /AESV3 /Length 256 >> >> /StrF /StdCF /StmF /StdCF >>",
       TSmartPDFCrypt::kEncrypted, 256, 13},
      {"RC4 of 56 bits", "<< /Filter /Standard /V 2 /R 3 /Length 56 " + ou + " >>", TSmartPDFCrypt::kEncrypted, 56, 14},
      {"no /V", "<< /Filter /Standard /R 2 " + ou + " >>", TSmartPDFCrypt::kUnsupported, 0, 9},
      {"another handler", "<< /Filter /Other /V 2 /R 3 " + ou + " >>", TSmartPDFCrypt::kUnsupported, 0, 9},
      {"not a dictionary", "(nothing)", TSmartPDFCrypt::kUnsupported, 0, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOpened opened(WithEncrypt(c.encrypt));
    ASSERT_EQ(opened.reader.Status(), TSmartPDFReader::kLoaded);
    EXPECT_EQ(opened.info.EncryptedFlag(), c.flag);
    EXPECT_EQ(opened.info.Encryption().KeyLength, c.keyBits);
    EXPECT_EQ(opened.info.GetSecurityValue(10), std::to_string(c.method));
    EXPECT_EQ(opened.info.GetSecurityValue(13), c.keyBits == 56 ? "56" : c.flag == 1 ? "0" : "9");
    EXPECT_EQ(opened.info.ReadID(), std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF", 16));
    // Made-up O and U values match no password.
    EXPECT_FALSE(opened.info.CheckPassword(u""));
    EXPECT_FALSE(opened.info.Crypt().PasswordAccepted());
    EXPECT_TRUE(opened.info.Crypt().GetObjectKey(1, 0).empty());
  }

  TOpened plain(test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ ] /Count 0 >>"}));
  EXPECT_EQ(plain.info.EncryptedFlag(), TSmartPDFCrypt::kNotEncrypted);
  EXPECT_TRUE(plain.info.CheckPassword(u""));
  EXPECT_FALSE(plain.info.CheckPassword(u"x"));
  EXPECT_EQ(plain.info.ReadID(), "");
  const char* const expected[] = {"0", "2", "2", "4", "6", "6", "6", "6", "6", "6", "11", "11", "11", "11", "11"};
  for (int item = 0; item <= 14; ++item) EXPECT_EQ(plain.info.GetSecurityValue(item), expected[item]) << item;
}

TEST(DirectAccessSecurityTest, PasswordsAndDecryptionOfWhatIsRead) {
  const std::string rc4 = test::ReadFileBytes(test::TestDataPath("pdf/enc-rc4-128.pdf"));
  for (const std::u16string& password : {std::u16string(u"user1"), std::u16string(u"owner1")}) {
    TOpened opened(rc4, password);
    EXPECT_TRUE(opened.info.Crypt().PasswordAccepted());
    EXPECT_EQ(opened.info.GetSecurityValue(1), "3");
    TSmartPDFDocument document(opened.reader);
    document.SetInformation(&opened.info);
    std::string content;
    document.GetPageContent(document.GetPageRef(1), nullptr, content);
    EXPECT_NE(content.find(" Tf"), std::string::npos);
    // The stream read for the content is left as the file stores it.
    std::string again;
    document.GetPageContent(document.GetPageRef(1), nullptr, again);
    EXPECT_EQ(again, content);
  }
  // A wrong password is not kept: nothing is decrypted.
  TOpened wrong(rc4, u"wrong");
  EXPECT_FALSE(wrong.info.Crypt().PasswordAccepted());
  EXPECT_TRUE(wrong.info.CheckPassword(u"user1"));
  TSmartPDFDocument document(wrong.reader);
  document.SetInformation(&wrong.info);
  std::string content;
  document.GetPageContent(document.GetPageRef(1), nullptr, content);
  EXPECT_EQ(content.find(" Tf"), std::string::npos);
  wrong.info.SetPassword(u"user1");
  document.GetPageContent(document.GetPageRef(1), nullptr, content);
  EXPECT_NE(content.find(" Tf"), std::string::npos);

  // Object streams of an encrypted file are decrypted as they are loaded: their objects come back plain.
  TOpened streams(test::ReadFileBytes(test::TestDataPath("pdf/enc-aes-256-nouser.pdf")));
  EXPECT_TRUE(streams.info.Crypt().PasswordAccepted());
  EXPECT_EQ(streams.info.GetSecurityValue(1), "2");
  EXPECT_EQ(streams.info.GetSecurityValue(11), "3");
  int compressed = 0;
  for (std::int32_t n = 1; n <= streams.reader.MaxObjectNumber(); ++n) {
    if (!streams.reader.IsCompressed(n)) continue;
    ++compressed;
    const TPDFObject* object = streams.reader.GetObject(n, nullptr);
    EXPECT_TRUE(object && object->Kind() != TPDFObjectKind::Null) << n;
  }
  EXPECT_GT(compressed, 100);
}

}  // namespace
}  // namespace pvx
