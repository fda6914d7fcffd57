// Encrypted files whose encryption dictionary keeps its values in indirect objects (a crypt filter
// dictionary, or every value down to /O and /P) open in the whole-file loader and by direct access, as
// they do in poppler and qpdf. The files are qpdf's encryption of a shared file with the dictionary's
// values moved out by an incremental update.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/direct_access_files.h"
#include "engine/core/direct_access_info.h"
#include "engine/core/pdf_document.h"
#include "platform/os/file_names.h"
#include "platform/os/stream.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::ShellQuote;

// The number after the last key in text ("/Size 30" gives 30), or -1.
std::int64_t NumberAfter(const std::string& text, const std::string& key) {
  const std::size_t at = text.rfind(key);
  return at == std::string::npos ? -1 : std::stoll(text.substr(at + key.size()));
}

// Appends an update to file that replaces its encryption dictionary by one whose values are references to
// new objects: /CF alone, or every value, every crypt filter and every value inside one.
std::string MoveEncryptValuesOut(const std::string& file, bool everyValue) {
  const std::string trailerText = file.substr(file.rfind("trailer"));
  const std::int64_t encryptNumber = NumberAfter(trailerText, "/Encrypt");
  std::int64_t next = NumberAfter(trailerText, "/Size");
  const std::int64_t previous = NumberAfter(trailerText, "startxref");
  const std::string header = "\n" + std::to_string(encryptNumber) + " 0 obj";
  const std::size_t start = file.find(header) + header.size();
  const std::string body = file.substr(start, file.find("endobj", start) - start);

  TPDFStructure structure;
  TPDFDictionary* encrypt = pdf_cast<TPDFDictionary>(structure.ParseObject(body));
  TPDFDictionary* trailer = pdf_cast<TPDFDictionary>(structure.ParseObject(trailerText.substr(7)));
  if (!encrypt || !trailer) return {};
  std::string update;
  std::vector<std::pair<std::int64_t, std::size_t>> offsets;
  auto write = [&](std::int64_t number, const TPDFObject* object) {
    offsets.emplace_back(number, file.size() + update.size());
    update += std::to_string(number) + " 0 obj\n" + object->SaveToString() + "\nendobj\n";
  };
  auto moveOut = [&](TPDFDictionary* dictionary, const std::string& key) {
    const std::int64_t number = next++;
    write(number, dictionary->GetValue(key));
    dictionary->SetValue(key, structure.NewIndRef(static_cast<std::int32_t>(number), 0));
  };
  if (everyValue) {
    if (encrypt->IndexOfKey("EncryptMetadata") < 0) encrypt->SetValue("EncryptMetadata", structure.ParseObject("true"));
    TPDFDictionary* filters = pdf_cast<TPDFDictionary>(encrypt->GetValue("CF"));
    for (std::int32_t i = 0; filters && i < filters->Count(); ++i) {
      TPDFDictionary* filter = pdf_cast<TPDFDictionary>(filters->GetEntry(i).Value);
      for (std::int32_t k = 0; filter && k < filter->Count(); ++k) moveOut(filter, filter->GetEntry(k).Key->GetValue());
      moveOut(filters, filters->GetEntry(i).Key->GetValue());
    }
    for (std::int32_t i = 0; i < encrypt->Count(); ++i) moveOut(encrypt, encrypt->GetEntry(i).Key->GetValue());
  } else {
    moveOut(encrypt, "CF");
  }
  write(encryptNumber, encrypt);

  const std::size_t xref = file.size() + update.size();
  update += "xref\n";
  for (const auto& [number, offset] : offsets) {
    char row[40];
    std::snprintf(row, sizeof row, "%lld 1\n%010zu 00000 n \n", static_cast<long long>(number), offset);
    update += row;
  }
  trailer->SetValue("Size", structure.NewNumeric(static_cast<double>(next)));
  trailer->SetValue("Prev", structure.NewNumeric(static_cast<double>(previous)));
  update += "trailer\n" + trailer->SaveToString() + "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return file + update;
}

std::string Output(const std::string& command) { return test::RunCommand(command).Output; }

TEST(IndirectEncryptionValues, FilesWithIndirectValuesOpenAsOtherReadersOpenThem) {
  test::TTempDir temp;
  const std::string source = test::TestDataPath("pdf/rl-truetype.pdf");
  const std::string text = Output("pdftotext " + ShellQuote(source) + " -");
  const std::string firstPage = Output("pdftotext -l 1 " + ShellQuote(source) + " -");
  ASSERT_FALSE(firstPage.empty());
  const struct {
    const char* name;
    const char* encryption;  // qpdf's --encrypt arguments after the passwords
    bool everyValue;
    bool qpdfReads;  // qpdf and mutool take a crypt filter only as a direct dictionary
  } kCases[] = {
      {"aes-128 /CF", "128 --use-aes=y", false, true},
      {"aes-256 /CF", "256", false, true},
      {"rc4-128 through a crypt filter, /CF", "128 --use-aes=n --force-V4", false, true},
      {"aes-128 every value", "128 --use-aes=y", true, false},
      {"aes-256 every value", "256", true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string encrypted = temp.File("encrypted.pdf");
    ASSERT_EQ(test::RunCommand("qpdf --object-streams=disable --allow-weak-crypto " + ShellQuote(source) +
                               " --encrypt user owner " + c.encryption + " -- " + ShellQuote(encrypted))
                  .Status,
              0);
    const std::string fixture = temp.File("fixture.pdf");
    test::WriteFileBytes(fixture, MoveEncryptValuesOut(test::ReadFileBytes(encrypted), c.everyValue));
    // The file is one that other readers open.
    EXPECT_EQ(Output("pdftotext -upw user " + ShellQuote(fixture) + " -"), text);
    if (c.qpdfReads) {
      EXPECT_EQ(test::RunCommand("qpdf --check --password=user " + ShellQuote(fixture)).Status, 0);
    }

    // The whole-file loader takes either password and refuses others; a decrypted copy reads as the source.
    const std::string bytes = test::ReadFileBytes(fixture);
    for (const char16_t* password : {u"user", u"owner"}) {
      TPDFDocument document;
      EXPECT_EQ(document.LoadFromString(bytes, password), 0);
      EXPECT_TRUE(document.IsEncrypted());
    }
    TPDFDocument wrong;
    EXPECT_EQ(wrong.LoadFromString(bytes, u"wrong"), 1);
    // Saved with its encryption, the values stay as they were stored: in clear.
    const std::string kept = temp.File("kept.pdf");
    TPDFDocument keeping;
    ASSERT_EQ(keeping.LoadFromString(bytes, u"owner"), 0);
    ASSERT_TRUE(keeping.SaveToFile(PathToWide(kept)));
    EXPECT_EQ(Output("pdftotext -upw user " + ShellQuote(kept) + " -"), text);
    TPDFDocument reopened;
    EXPECT_EQ(reopened.LoadFromString(test::ReadFileBytes(kept), u"user"), 0);

    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(bytes, u"owner"), 0);
    ASSERT_TRUE(document.RemoveEncryption());
    const std::string decrypted = temp.File("decrypted.pdf");
    ASSERT_TRUE(document.SaveToFile(PathToWide(decrypted)));
    EXPECT_EQ(Output("pdftotext " + ShellQuote(decrypted) + " -"), text);

    // Direct access reads the same values: the security items and a page extraction.
    TMemoryStream stream(bytes);
    TSmartPDFReader reader(stream);
    TSmartPDFInfo info(reader, u"user");
    EXPECT_EQ(info.EncryptedFlag(), TSmartPDFCrypt::kEncrypted);
    EXPECT_TRUE(info.Crypt().PasswordAccepted());
    EXPECT_EQ(info.GetSecurityValue(0), "1");
    const std::string extracted = temp.File("extracted.pdf");
    EXPECT_EQ(ExtractFilePages(PathToWide(fixture), PathToWide(extracted), "1", u"user"), kDirectAccessDone);
    EXPECT_EQ(Output("pdftotext -upw user " + ShellQuote(extracted) + " -"), firstPage);
  }
}

// A file whose encryption dictionary (or its /CF) lies in an object stream, which cannot be read before the
// file key is known: one object stream (4) holds objects 5 and 6, a cross-reference stream (7) lists them.
std::string EncryptionInObjectStream(const std::string& encryptReference) {
  const std::string encrypt = "<< /Filter /Standard /V 4 /R 4 /CF 6 0 R /StmF /StdCF /StrF /StdCF /P -4 /O <" +
                              std::string(64, 'A') + "> /U <" + std::string(64, 'B') + "> >>";
  const std::string filters = "<< /StdCF << /CFM /AESV2 /Length 16 >> >>";
  const std::string header = "5 0 6 " + std::to_string(encrypt.size() + 1) + " ";
  std::string file = test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] >>",
                                     test::StreamBody("/Type /ObjStm /N 2 /First " + std::to_string(header.size()),
                                                      header + encrypt + " " + filters)});
  file.erase(file.find("xref\n"));
  auto row = [](int type, std::size_t value1, int value2) {
    return std::string{static_cast<char>(type), static_cast<char>((value1 >> 8) & 0xFF),
                       static_cast<char>(value1 & 0xFF), static_cast<char>(value2)};
  };
  std::string rows = row(0, 0, 255);
  for (int n = 1; n <= 4; ++n) rows += row(1, file.find("\n" + std::to_string(n) + " 0 obj") + 1, 0);
  rows += row(2, 4, 0) + row(2, 4, 1) + row(1, file.size(), 0);
  const std::size_t xref = file.size();
  file += "7 0 obj\n<< /Type /XRef /Size 8 /W [ 1 2 1 ] /Root 1 0 R /Encrypt " + encryptReference +
          " /ID [ <00> <00> ] /Length " + std::to_string(rows.size()) + " >>\nstream\n" + rows +
          "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return file;
}

TEST(IndirectEncryptionValues, ValuesInObjectStreamsEndCleanly) {
  // The dictionary itself in the object stream, or a direct dictionary whose /CF is there.
  const std::string direct = "<< /Filter /Standard /V 4 /R 4 /CF 6 0 R /StmF /StdCF /StrF /StdCF /P -4 /O <" +
                             std::string(64, 'A') + "> /U <" + std::string(64, 'B') + "> >>";
  for (const std::string& reference : {std::string("5 0 R"), direct}) {
    SCOPED_TRACE(reference);
    const std::string file = EncryptionInObjectStream(reference);
    TMemoryStream stream(file);
    TSmartPDFReader reader(stream);
    ASSERT_EQ(reader.Status(), TSmartPDFReader::kLoaded);
    TSmartPDFInfo info(reader, u"");
    EXPECT_NE(info.EncryptedFlag(), TSmartPDFCrypt::kNotEncrypted);
    EXPECT_FALSE(info.Crypt().PasswordAccepted());
    TPDFDocument document;
    EXPECT_EQ(document.LoadFromString(file, u""), 1);
  }
}

}  // namespace
}  // namespace pvx
