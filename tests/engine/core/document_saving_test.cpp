// Saving writes each object it had to read and forgets it again, and a document loaded from a mapped file
// reads and saves as one loaded from its bytes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/pdf_document.h"
#include "platform/os/mapped_file.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

// Password serves twice, to load Bytes and to load the file saved from them, so a save has to
// leave the document openable with the same password.
struct TSource {
  const char* Name;
  std::string Bytes;
  std::u16string Password;
  bool RandomCipher = false;  // AES: every encryption draws new initialisation vectors
};

// The list is built anew on each call, and the shared samples are read from the test data folder
// each time. The entries vary how objects are stored and encrypted, since a save reaches them by
// different routes.
std::vector<TSource> Sources() {
  const auto shared = [](const char* name) { return test::ReadFileBytes(test::TestDataPath(std::string("pdf/") + name)); };
  return {
      {"built", test::OnePagePdf("<< /Font << /F1 4 0 R >> >>", "BT /F1 12 Tf 10 10 Td (Hello) Tj ET",
                                 {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}),
       u""},
      {"object streams", shared("tex-objstm.pdf"), u""},
      {"cross-reference stream", shared("xref-stream.pdf"), u""},
      {"RC4", shared("enc-rc4-128.pdf"), u"user1"},
      {"AES-256", shared("enc-aes-256.pdf"), u"user1", true},
  };
}

// Goes by position and looks at the Parsed flag; it does not use OnResolveReference, the call with
// which ObjectTexts brings objects in.
int ParsedCount(const TPDFDocument& document) {
  int parsed = 0;
  for (std::int32_t i = 0; i < document.ObjectCount(); ++i) parsed += document.IndObj(i)->Parsed ? 1 : 0;
  return parsed;
}

// Every object of the document in PDF syntax, in clear text, by object number.
std::map<std::int32_t, std::string> ObjectTexts(TPDFDocument& document) {
  std::map<std::int32_t, std::string> texts;
  for (std::int32_t i = 0; i < document.ObjectCount(); ++i) {
    // i is a position in the object list, not an object number. The number is what references use,
    // so it is the key under which two documents can be compared even when their lists differ in
    // order or length.
    const std::int32_t number = document.IndObj(i)->Number;
    const TPDFObject* object = document.OnResolveReference(number);
    // An object that does not resolve still gets an entry, so losing it shows up as a different
    // text and not just as a shorter map.
    texts[number] = object ? object->SaveToString() : "<none>";
  }
  return texts;
}

// The objects of a saved file against those of its source: object streams are not written again, every
// other object is, with the same text.
void ExpectSameObjects(TPDFDocument& saved, const std::map<std::int32_t, std::string>& source) {
  const std::map<std::int32_t, std::string> texts = ObjectTexts(saved);
  for (const auto& [number, text] : texts) {
    // Numbers that only the saved file has are passed over, as there is no source text to hold
    // them against.
    if (source.count(number)) {
      EXPECT_EQ(text, source.at(number)) << "object " << number;
    }
  }
  // The loop says nothing about numbers missing from the saved file, so this bounds the loss: of
  // 10 source objects at least 5 must be there. Without it an empty saved document would pass.
  EXPECT_GE(texts.size() * 2, source.size());
}

TEST(DocumentSavingTest, ObjectsReadOnlyForTheSaveAreForgottenAndReadBackTheSame) {
  for (const TSource& source : Sources()) {
    SCOPED_TRACE(source.Name);
    // One document saved untouched, one with every object read first: the save must not care.
    TPDFDocument untouched, read;
    ASSERT_EQ(untouched.LoadFromString(source.Bytes, source.Password), TPDFDocument::kLoaded);
    ASSERT_EQ(read.LoadFromString(source.Bytes, source.Password), TPDFDocument::kLoaded);
    const std::map<std::int32_t, std::string> clear = ObjectTexts(read);

    // Counted after the load, which may already have read some objects, and before the save.
    // ObjectTexts(untouched) has to wait until the second count is done, because it reads the
    // objects itself.
    const int parsedBefore = ParsedCount(untouched);
    const std::string saved = untouched.SaveToString();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(ParsedCount(untouched), parsedBefore);
    // With fresh initialisation vectors two saves of one document differ in their bytes, so the
    // AES source is compared only by its decrypted objects further down.
    if (!source.RandomCipher) {
      EXPECT_EQ(saved, read.SaveToString());
    }

    // Forgotten objects come back from the file, decrypted as before; the saved file holds the same.
    EXPECT_EQ(ObjectTexts(untouched), clear);
    TPDFDocument reloaded;
    ASSERT_EQ(reloaded.LoadFromString(saved, source.Password), TPDFDocument::kLoaded);
    EXPECT_EQ(reloaded.PageCount(), read.PageCount());
    ExpectSameObjects(reloaded, clear);
  }
}

TEST(DocumentSavingTest, ObjectsReadBeforeTheSaveKeepTheirChangesAndStayInMemory) {
  for (const TSource& source : Sources()) {
    SCOPED_TRACE(source.Name);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(source.Bytes, source.Password), TPDFDocument::kLoaded);
    // Asking for the catalog makes it an object read before the save. The pointer is kept to check
    // afterwards that the same object is still there.
    TPDFDictionary* catalog = document.GetCatalog();
    catalog->SetValue("PageLayout", document.Structure().NewName("TwoColumnLeft"));
    TPDFString* title = document.Structure().NewString("Kept in memory", TPDFString::kLiteral);
    catalog->SetValue("Lang", title);

    const std::string saved = document.SaveToString();
    ASSERT_FALSE(saved.empty());
    // The address must be unchanged: a catalog dropped by the save and read back from the source
    // bytes would lack both new entries, and the next line still goes through the old pointer.
    EXPECT_EQ(document.GetCatalog(), catalog);
    EXPECT_EQ(pdf_cast<TPDFString>(catalog->GetValue("Lang"))->GetValue(), "Kept in memory");

    TPDFDocument reloaded;
    ASSERT_EQ(reloaded.LoadFromString(saved, source.Password), TPDFDocument::kLoaded);
    const TPDFDictionary* savedCatalog = reloaded.GetCatalog();
    const TPDFName* layout = pdf_cast<TPDFName>(savedCatalog->GetValue("PageLayout"));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetValue(), "TwoColumnLeft");
    const TPDFString* lang = pdf_cast<TPDFString>(savedCatalog->GetValue("Lang"));
    ASSERT_NE(lang, nullptr);
    EXPECT_EQ(lang->GetValue(), "Kept in memory");
  }
}

TEST(DocumentSavingTest, MappedFilesLoadAndSaveAsTheirBytesDo) {
  const std::string good = test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                                           "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>"});
  std::string brokenTable = good;
  // Swapping two letters keeps the length, so every byte offset stays right and only the keyword
  // is damaged. find takes the first match, which matters because "startxref" ends in the same
  // letters.
  brokenTable.replace(brokenTable.find("xref\n"), 4, "xrfe");
  struct TCase {
    const char* Name;
    std::string Bytes;
  };
  // The junk case puts 301 bytes before the header (300 '#' and a line feed), which moves every
  // object away from its recorded offset.
  const TCase cases[] = {
      {"sound", good},
      {"junk before the header", std::string(300, '#') + "\n" + good},
      {"cross-reference table rebuilt", brokenTable},
      {"not a PDF", "plain text, no header"},
      {"empty", ""},
      {"object streams", test::ReadFileBytes(test::TestDataPath("pdf/tex-objstm.pdf"))},
  };
  const test::TTempDir temp;
  for (const TCase& item : cases) {
    SCOPED_TRACE(item.Name);
    // Every case writes the same path. The documents are locals of the loop body, so those of one
    // case are gone before the next overwrites the file.
    const std::string path = temp.File("in.pdf");
    test::WriteFileBytes(path, item.Bytes);
    TPDFDocument fromBytes, fromFile;
    // The load from bytes sets the expected result, failures included: input that is no PDF must
    // fail from a file with the same code.
    const int expected = fromBytes.LoadFromString(item.Bytes, u"");
    std::unique_ptr<TMappedFile> file = TMappedFile::Open(path);
    // Holds for the empty case too: a file of no bytes must still open, and the rejection is left
    // to the load.
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fromFile.LoadFromFile(std::move(file), u""), expected);
    if (expected != TPDFDocument::kLoaded) continue;
    EXPECT_EQ(fromFile.Repaired(), fromBytes.Repaired());
    EXPECT_EQ(fromFile.SaveToString(), fromBytes.SaveToString());
  }
}

TEST(DocumentSavingTest, SavingOverItsOwnMappedFileLeavesTheDocumentReadable) {
  const test::TTempDir temp;
  const std::string path = temp.File("book.pdf");
  test::WriteFileBytes(path, test::ReadFileBytes(test::TestDataPath("pdf/tex-manual.pdf")));
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromFile(TMappedFile::Open(path), u""), TPDFDocument::kLoaded);
  // Has to be loaded before the save below, while the path still holds the original bytes.
  TPDFDocument reference;
  ASSERT_EQ(reference.LoadFromString(test::ReadFileBytes(path), u""), TPDFDocument::kLoaded);

  // The path is widened one byte to one UTF-16 unit, which is right for ASCII paths.
  ASSERT_TRUE(document.SaveToFile(u"" + std::u16string(path.begin(), path.end())));
  // The new file replaced the old one by name; the document still reads the old one's objects.
  EXPECT_EQ(ObjectTexts(document), ObjectTexts(reference));
  TPDFDocument saved;
  // Reading the path again now gives the new file, while reference was loaded from the bytes of
  // the old one.
  ASSERT_EQ(saved.LoadFromString(test::ReadFileBytes(path), u""), TPDFDocument::kLoaded);
  EXPECT_EQ(saved.PageCount(), reference.PageCount());
  ExpectSameObjects(saved, ObjectTexts(reference));
}

}  // namespace
}  // namespace pvx
