#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_info.h"
#include "engine/core/direct_access_writer.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

struct TOpenedFile {
  explicit TOpenedFile(std::string bytes, const std::u16string& password = u"")
      : stream(std::move(bytes)), reader(stream), info(reader, password), document(reader) {
    document.SetInformation(&info);
  }
  TMemoryStream stream;
  TSmartPDFReader reader;
  TSmartPDFInfo info;
  TSmartPDFDocument document;
};

// PDF text with every run of white space made one blank, so that texts compare whatever the line layout.
std::string Flat(std::string_view text) {
  std::string flat;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\r';
    if (!blank)
      flat += c;
    else if (!flat.empty() && flat.back() != ' ')
      flat += ' ';
  }
  if (!flat.empty() && flat.back() == ' ') flat.pop_back();
  return flat;
}

std::string FlatText(const TPDFObject* object) { return Flat(object->SaveToString()); }

// The text of the update that the changed objects make, flat.
std::string ChangedObjectsText(TSmartPDFDocument& document) {
  TMemoryStream out;
  TSmartPDFWriter writer(out);
  writer.WriteXRefTable(document.WriteChangedObjects(writer), 0, false);
  return Flat(out.Data());
}

std::string OnePage(const std::string& rootExtra, const std::string& pageExtra = "") {
  return test::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R " + rootExtra + " >>",
      "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] " + pageExtra + " >>",
      "[ ]",  // 4: an annotation array held by reference, when the page names it
  });
}

TEST(DirectAccessFieldsTest, FullNamesJoinParentsAndOnlyTopLevelFieldsAreFound) {
  TOpenedFile file(test::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>",
      "<< /Type /Pages /Kids [ ] /Count 0 >>",
      "<< /Fields 4 0 R >>",
      "[ 5 0 R 6 0 R 8 0 R 10 0 R 12 0 R ]",
      "<< /T (top) /Kids [ 7 0 R ] >>",
      "<< /T (Sig) /FT /Sig >>",
      "<< /T (child) /Parent 5 0 R /FT /Sig >>",
      "<< /T (loop) /Parent 9 0 R >>",
      "<< /T (back) /Parent 8 0 R >>",
      "<< /T 11 0 R /FT /Tx >>",
      "(indirect)",
      "<< /T (\xFE\xFF\x04\x1F\x04\x3E) /FT /Sig >>",
  }));
  TSmartPDFDocument& document = file.document;
  const auto number = [&](const std::u16string& name) {
    const TPDFIndRef* field = document.FindField(name);
    return field ? field->ObjectNumber() : 0;
  };
  EXPECT_EQ(number(u"top"), 5);
  EXPECT_EQ(number(u"Sig"), 6);
  EXPECT_EQ(number(u"indirect"), 10);
  EXPECT_EQ(number(u"\u041F\u043E"), 12);
  // Exact comparison, and children are not searched.
  EXPECT_EQ(number(u"sig"), 0);
  EXPECT_EQ(number(u"top.child"), 0);
  const TPDFIndRef child(&document.Structure(), 7, 0);
  EXPECT_EQ(document.GetFieldName(&child), u"top.child");
  // A parent chain that loops ends instead of running forever.
  const TPDFIndRef looping(&document.Structure(), 8, 0);
  EXPECT_EQ(document.GetFieldName(&looping), u"back.loop");
  EXPECT_EQ(number(u"back.loop"), 8);

  EXPECT_TRUE(document.IsSignatureField(u"Sig"));
  EXPECT_FALSE(document.IsSignatureField(u"top"));
  EXPECT_FALSE(document.IsSignatureField(u"indirect"));
  EXPECT_FALSE(document.IsSignatureField(u"missing"));
  EXPECT_EQ(document.GetFieldValueNumber(u"Sig"), 0);
}

TEST(DirectAccessFieldsTest, SignatureWidgetMakesTheFormAndJoinsThePage) {
  TOpenedFile file(OnePage(""));
  TSmartPDFDocument& document = file.document;
  ASSERT_EQ(document.AcroForm(), nullptr);
  document.AddSignatureWidget(u"Signature1", document.GetPageRef(1));
  ASSERT_NE(document.AcroForm(), nullptr);
  const TPDFIndRef* field = document.FindField(u"Signature1");
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(document.IsSignatureField(u"Signature1"));
  EXPECT_EQ(FlatText(document.ResolveDictionary(field)),
            "<< /T (Signature1) /Type /Annot /Subtype /Widget /FT /Sig /F 4 /Rect [ 0 0 0 0 ] /P 3 0 R >>");

  document.SetFieldValue(u"Signature1", "<< /Type /Sig /Contents <00> >>");
  const std::int32_t value = document.GetFieldValueNumber(u"Signature1");
  EXPECT_EQ(value, document.MaxObjectNumber());
  EXPECT_EQ(FlatText(document.GetObject(value, nullptr)), "<< /Type /Sig /Contents <00> >>");

  // The catalogue, the page with its new /Annots, the new form, field and value are written.
  const std::string update = ChangedObjectsText(document);
  for (const std::string& expected :
       {std::string("1 0 obj << /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>"),
        std::string("3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Annots [ 6 0 R ] >>"),
        std::string("6 0 obj << /T (Signature1)"), std::string("/V 7 0 R >>"), std::string("7 0 obj << /Type /Sig")})
    EXPECT_NE(update.find(expected), std::string::npos) << expected << "\n" << update;
  EXPECT_NE(update.find("/Fields [ 6 0 R ]"), std::string::npos) << update;
}

TEST(DirectAccessFieldsTest, ArraysHeldByReferenceAreWrittenOnTheirOwn) {
  TOpenedFile file(test::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields 5 0 R /DA (/Helv 0 Tf) >> >>",
      "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /Annots 4 0 R >>",
      "[ ]",
      "[ ]",
  }));
  TSmartPDFDocument& document = file.document;
  document.AddSignatureWidget(u"S", document.GetPageRef(1));
  const std::string update = ChangedObjectsText(document);
  EXPECT_NE(update.find("4 0 obj [ 7 0 R ]"), std::string::npos) << update;
  EXPECT_NE(update.find("5 0 obj [ 7 0 R ]"), std::string::npos) << update;
  EXPECT_EQ(update.find("3 0 obj"), std::string::npos) << update;
  // The form that lay in the catalogue is an object of its own now.
  EXPECT_NE(update.find("1 0 obj << /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R >>"), std::string::npos) << update;
}

TEST(DirectAccessFieldsTest, FieldsThatAreNotAnArrayTakeNoField) {
  TOpenedFile file(OnePage("/AcroForm << /Fields 7 >>"));
  EXPECT_EQ(file.document.CreateField(u"S"), nullptr);
  file.document.SetFieldValue(u"S", "<< >>");
  EXPECT_EQ(file.document.GetFieldValueNumber(u"S"), 0);
}

TEST(DirectAccessFieldsTest, NamesOutsidePDFDocEncodingAreStoredAsUTF16) {
  TOpenedFile file(OnePage("", "/Annots 4 0 R"));
  const std::u16string name = u"\u041F\u043E\u0434\u043F\u0438\u0441\u044C";
  const TPDFIndRef* reference = file.document.CreateField(name);
  ASSERT_NE(reference, nullptr);
  const TPDFString* t = pdf_cast<TPDFString>(file.document.ResolveDictionary(reference)->GetValue("T"));
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->GetValue().starts_with("\xFE\xFF"));
  EXPECT_EQ(file.document.GetFieldName(reference), name);
}

// In an encrypted file the new field's name and value are held encrypted under their own keys, as the file
// stores objects, except the signature's /Contents.
TEST(DirectAccessFieldsTest, NewObjectsOfEncryptedFilesAreEncryptedButNotTheSignature) {
  for (const char* name : {"pdf/enc-rc4-128.pdf", "pdf/enc-aes-128.pdf", "pdf/enc-aes-256.pdf"}) {
    TOpenedFile file(test::ReadFileBytes(test::TestDataPath(name)), u"user1");
    ASSERT_TRUE(file.info.Crypt().PasswordAccepted()) << name;
    TSmartPDFDocument& document = file.document;
    document.AddSignatureWidget(u"Signature1", document.GetPageRef(1));
    const TPDFIndRef* field = document.FindField(u"Signature1");
    ASSERT_NE(field, nullptr) << name;
    EXPECT_NE(document.ResolveDictionary(field)->GetValue("T")->SaveToString(), "(Signature1)") << name;

    document.SetFieldValue(u"Signature1", "<< /Type /Sig /Contents <00FF00> /M (D:20240101) >>");
    const std::int32_t number = document.GetFieldValueNumber(u"Signature1");
    TPDFDictionary* value = pdf_cast<TPDFDictionary>(document.GetObject(number, nullptr));
    ASSERT_NE(value, nullptr) << name;
    EXPECT_EQ(value->GetValue("Contents")->SaveToString(), "<00FF00>") << name;
    EXPECT_NE(value->GetValue("M")->SaveToString(), "(D:20240101)") << name;
    const TSmartPDFCrypt& crypt = file.info.Crypt();
    crypt.DecryptObject(crypt.GetObjectKey(number, 0), value);
    EXPECT_EQ(FlatText(value), "<< /Type /Sig /Contents <00FF00> /M (D:20240101) >>") << name;
  }
}

// The /Contents string of a signature dictionary is left alone both ways; other strings, and /Contents of
// other dictionaries, go through the cipher.
TEST(DirectAccessFieldsTest, OnlySignatureContentsEscapeTheCipher) {
  TOpenedFile file(test::ReadFileBytes(test::TestDataPath("pdf/enc-rc4-128.pdf")), u"user1");
  const TSmartPDFCrypt& crypt = file.info.Crypt();
  const std::string key = crypt.GetObjectKey(40, 0);
  struct TCase {
    const char* Text;
    bool ContentsKept;
  };
  const TCase cases[] = {
      {"<< /Type /Sig /Contents (abc) >>", true},
      {"<< /Type /DocTimeStamp /Contents (abc) >>", true},
      {"<< /ByteRange [ 0 1 2 3 ] /Contents (abc) >>", true},
      {"<< /Type /Annot /Contents (abc) >>", false},
      {"<< /Contents (abc) >>", false},
  };
  TPDFStructure s;
  for (const TCase& c : cases)
    for (const bool encrypt : {true, false}) {
      TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(s.ParseObject(c.Text));
      if (encrypt)
        crypt.EncryptObject(key, dictionary);
      else
        crypt.DecryptObject(key, dictionary);
      EXPECT_EQ(dictionary->GetValue("Contents")->SaveToString() == "(abc)", c.ContentsKept) << c.Text << encrypt;
    }
}

}  // namespace
}  // namespace pvx
