#include <gtest/gtest.h>

#include "engine/core/pdf_document.h"
#include "engine/core/security_algorithms.h"
#include "tests/support/pdf_builder.h"

namespace pvx {
namespace {

std::string PlainFile(const std::string& trailerExtra = "") {
  return test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ << /Type /Page /MediaBox [ 0 0 10 10 ] >> ] /Count 1 >>",
                         "(a secret string)"},
                        trailerExtra);
}

TEST(StandardSecurityTest, EncryptingMakesValuesThatThePasswordChecksAccept) {
  const struct {
    int strength;
    int v, r, keyBits, method;
  } cases[] = {{0, 1, 2, 40, 1}, {1, 2, 3, 128, 1}, {2, 4, 4, 128, 2}, {3, 5, 6, 256, 3}};
  for (const auto& c : cases) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(PlainFile(), u""), 0);
    ASSERT_TRUE(document.Encrypt("owner", "user", c.strength, kPermitPrint | kPermitCopy, kPermitAssemble));
    ASSERT_EQ(document.GetEncryptionState(), 1) << c.strength;
    EXPECT_EQ(document.Encryption().V, c.v);
    EXPECT_EQ(document.Encryption().R, c.r);
    EXPECT_EQ(document.GetKeyLength(), c.keyBits);
    EXPECT_EQ(document.GetCryptMethod(), c.method);
    // Print (4) and copy (16) stay, modify (8) and annotate (32) go; set B only from strength 1 on.
    const std::uint32_t p = static_cast<std::uint32_t>(document.Encryption().P);
    EXPECT_EQ(p & 0x3C, 4u + 16u);
    EXPECT_EQ(p & 0xF00, c.strength == 0 ? 0xF00u : 1024u);

    const std::string key = document.GetObjectKey(3, 0);
    EXPECT_TRUE(document.CheckPassword(u"user"));
    EXPECT_TRUE(document.UserAccepted());
    EXPECT_EQ(document.GetObjectKey(3, 0), key);
    EXPECT_TRUE(document.CheckPassword(u"owner"));
    EXPECT_TRUE(document.OwnerAccepted());
    EXPECT_EQ(document.GetObjectKey(3, 0), key);
    EXPECT_FALSE(document.CheckPassword(u"other"));
    // The /Encrypt dictionary's own object gets no key.
    const auto* reference = pdf_cast<TPDFIndRef>(document.Trailer()->GetValue("Encrypt"));
    ASSERT_NE(reference, nullptr);
    EXPECT_TRUE(document.CheckPassword(u"user"));
    EXPECT_EQ(document.GetObjectKey(reference->ObjectNumber(), 0), "");

    // Encrypting and decrypting a string object gives it back.
    TPDFObject* secret = document.OnResolveReference(3);
    document.CryptObject(key, secret);
    EXPECT_NE(pdf_cast<TPDFString>(secret)->GetValue(), "a secret string");
    document.DecryptObject(key, secret);
    EXPECT_EQ(pdf_cast<TPDFString>(secret)->GetValue(), "a secret string");
  }
}

TEST(StandardSecurityTest, RC4StrengthsMakeAnIDFirstAndKeepAnExistingOne) {
  TPDFDocument withoutID;
  ASSERT_EQ(withoutID.LoadFromString(PlainFile(), u""), 0);
  withoutID.Encrypt("o", "", 1, 0, 0);
  const TPDFArray* id = pdf_cast<TPDFArray>(withoutID.Trailer()->GetValue("ID"));
  ASSERT_NE(id, nullptr);
  ASSERT_EQ(id->Count(), 2);
  EXPECT_EQ(pdf_cast<TPDFString>(id->GetItem(0))->GetValue().size(), 16u);
  EXPECT_EQ(id->GetItem(0)->SaveToString(), id->GetItem(1)->SaveToString());
  // An empty user password opens the document.
  EXPECT_TRUE(withoutID.CheckPassword(u""));
  EXPECT_TRUE(withoutID.UserAccepted());

  TPDFDocument aes256;
  ASSERT_EQ(aes256.LoadFromString(PlainFile(), u""), 0);
  aes256.Encrypt("o", "u", 3, 0, 0);
  EXPECT_EQ(aes256.Trailer()->GetValue("ID"), nullptr);

  TPDFDocument withID;
  ASSERT_EQ(withID.LoadFromString(PlainFile("/ID [ <0102> <0304> ]"), u""), 0);
  EXPECT_EQ(withID.EnsureID()->SaveToString(), "[ <0102> <0304> ]");
}

TEST(StandardSecurityTest, CryptFilterLengthCountsBytesOrBits) {
  TPDFStructure s;
  const struct {
    const char* length;
    const char* method;
    std::int32_t bits;
  } cases[] = {{"16", "AESV2", 128}, {"128", "AESV2", 128}, {"5", "V2", 40}, {"40", "V2", 40},
               {"7", "V2", 56},      {"", "V2", 40},        {"", "AESV2", 128}, {"32", "AESV3", 256},
               {"256", "AESV3", 256}, {"4096", "V2", 128}};
  for (const auto& c : cases) {
    const TPDFObject* length = *c.length ? s.ParseObject(c.length) : nullptr;
    EXPECT_EQ(CryptFilterKeyBits(length, c.method), c.bits) << c.length << " " << c.method;
  }
}

TEST(StandardSecurityTest, ObjectKeysFollowTheFileKeyLength) {
  EXPECT_EQ(ObjectKey(std::string(5, 'k'), 12, 0, false).size(), 10u);
  EXPECT_EQ(ObjectKey(std::string(7, 'k'), 12, 0, false).size(), 12u);
  EXPECT_EQ(ObjectKey(std::string(16, 'k'), 12, 0, true).size(), 16u);
  EXPECT_NE(ObjectKey(std::string(16, 'k'), 12, 0, true), ObjectKey(std::string(16, 'k'), 12, 0, false));
  EXPECT_NE(ObjectKey(std::string(16, 'k'), 12, 0, false), ObjectKey(std::string(16, 'k'), 13, 0, false));
}

TEST(StandardSecurityTest, PermsBlockCarriesThePermissions) {
  const std::string key(32, 'K');
  const TAES256Values values = ComputeAES256Values(key, "u", "o", -3904, true, 6);
  EXPECT_EQ(AES256PermissionsFromPerms(key, values.Perms), -3904);
  EXPECT_EQ(AES256PermissionsFromPerms(std::string(32, 'X'), values.Perms), std::nullopt);
  EXPECT_EQ(AES256UserKey("u", values.U, values.UE, 6), key);
  EXPECT_EQ(AES256OwnerKey("o", values.O, values.U, values.OE, 6), key);
  EXPECT_EQ(AES256UserKey("o", values.U, values.UE, 6), std::nullopt);
  // Short or missing values do not read out of bounds.
  EXPECT_EQ(AES256UserKey("u", "short", "", 6), std::nullopt);
  EXPECT_EQ(AES256OwnerKey("o", "", "", "", 5), std::nullopt);
}

}  // namespace
}  // namespace pvx
