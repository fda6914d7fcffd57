// Damaged files that other readers open: cross-reference entries that point at the wrong object, stream
// lengths that cannot be read, cross-reference data that is lost. Whole-file loading, saving, page
// extraction and merging by direct access all keep every page's content, judged by pdftotext, pdfinfo and
// qpdf; files whose cross-reference data had to be rebuilt say so.
#include <gtest/gtest.h>

#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_files.h"
#include "engine/core/direct_access_info.h"
#include "engine/core/direct_access_reader.h"
#include "engine/core/pdf_document.h"
#include "platform/os/file_names.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/qpdf_oracle.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::ShellQuote;

const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// Two pages with a line of text each: catalogue 1, page tree 2, pages 3 and 5 with their contents 4 and 6,
// the font 7. lengthEntry, when given, stands in the dictionary of page 3's content in place of its /Length.
std::string TwoTextPages(const char* lengthEntry = nullptr) {
  auto content = [](const std::string& text) { return "BT /F1 18 Tf 20 150 Td (" + text + ") Tj ET"; };
  auto page = [](int contents) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 300 ] /Contents " + std::to_string(contents) +
           " 0 R /Resources << /Font << /F1 7 0 R >> >> >>";
  };
  const std::string first = content("First page text");
  return test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R 5 0 R ] /Count 2 >>",
                         page(4),
                         !lengthEntry ? test::StreamBody("", first)
                                      : "<< " + std::string(lengthEntry) + " >>\nstream\n" + first + "\nendstream",
                         page(6), test::StreamBody("", content("Second page text")), kHelvetica});
}

// The file with the table entries of objects a and b swapped: each points at the other's header.
std::string SwapEntries(std::string file, int a, int b) {
  const std::string first = file.substr(test::TableEntryAt(file, a), 10);
  file.replace(test::TableEntryAt(file, a), 10, file.substr(test::TableEntryAt(file, b), 10));
  file.replace(test::TableEntryAt(file, b), 10, first);
  return file;
}

std::string PdfToText(const std::string& file) {
  return test::RunCommand("pdftotext " + ShellQuote(file) + " - 2>/dev/null").Output;
}

int QpdfCheck(const std::string& file) {
  return test::RunCommand("qpdf --check " + ShellQuote(file) + " >/dev/null 2>&1").Status;
}

// What each way of reading a damaged file makes of it: the whole-file document saved again, two pages
// extracted by direct access, and the file merged with itself by direct access. Every output must pass
// qpdf's check and carry the text of both pages.
void ExpectEveryPathKeepsBothPages(const std::string& name, const std::string& bytes) {
  SCOPED_TRACE(name);
  test::TTempDir temp;
  const std::string input = temp.File("input.pdf");
  test::WriteFileBytes(input, bytes);

  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(bytes, u""), TPDFDocument::kLoaded);
  const std::string saved = temp.File("saved.pdf");
  ASSERT_TRUE(document.SaveToFile(PathToWide(saved)));

  const std::string extracted = temp.File("extracted.pdf");
  ASSERT_EQ(ExtractFilePages(PathToWide(input), PathToWide(extracted), "1-2", u""), kDirectAccessDone);
  const std::string merged = temp.File("merged.pdf");
  ASSERT_EQ(MergeTwoFiles(PathToWide(input), PathToWide(input), PathToWide(merged)), kDirectAccessDone);

  for (const std::string& output : {saved, extracted, merged}) {
    EXPECT_EQ(QpdfCheck(output), 0) << output;
    const std::string text = PdfToText(output);
    EXPECT_NE(text.find("First page text"), std::string::npos) << output << ":\n" << text;
    EXPECT_NE(text.find("Second page text"), std::string::npos) << output << ":\n" << text;
  }
  EXPECT_EQ(test::PdfinfoPages(merged), 4);
}

TEST(DamagedFilesAcceptance, EntriesPointingAtAnotherObjectFindTheirObjectByItsHeader) {
  const std::string good = TwoTextPages();
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"contents of two pages swapped", SwapEntries(good, 4, 6)},
      {"a page and its contents swapped", SwapEntries(good, 3, 4)},
      {"the font and the page tree swapped", SwapEntries(good, 7, 2)},
  };
  for (const auto& c : cases) {
    // The outside tools read the damaged file as we should.
    test::TTempDir temp;
    test::WriteFileBytes(temp.File("in.pdf"), c.file);
    ASSERT_NE(PdfToText(temp.File("in.pdf")).find("Second page text"), std::string::npos) << c.name;
    ExpectEveryPathKeepsBothPages(c.name, c.file);
  }
}

TEST(DamagedFilesAcceptance, DirectAccessReadsSwappedObjectsAsInTheSoundFile) {
  const std::string good = TwoTextPages();
  const std::string swapped = SwapEntries(good, 4, 6);
  TByteViewStream goodStream(good), swappedStream(swapped);
  TSmartPDFReader goodReader(goodStream), reader(swappedStream);
  ASSERT_EQ(reader.Status(), TSmartPDFReader::kLoaded);
  for (std::int32_t number = 1; number <= 7; ++number) {
    TPDFStructure ours, theirs;
    const TPDFObject* object = reader.GetObject(number, &ours);
    ASSERT_NE(object, nullptr) << number;
    EXPECT_EQ(object->SaveToString(), goodReader.GetObject(number, &theirs)->SaveToString()) << number;
  }
}

TEST(DamagedFilesAcceptance, StreamLengthsThatCannotBeTrustedEndAtEndstream) {
  const struct {
    const char* name;
    const char* length;  // the /Length entry of page 1's content as written
  } cases[] = {
      {"reference to a missing object", "/Length 99 0 R"},
      {"reference to an object that is no number", "/Length 1 0 R"},
      {"missing", "/Unused 0"},
      {"past the end of the file", "/Length 999999"},
      {"short", "/Length 3"},
  };
  for (const auto& c : cases) ExpectEveryPathKeepsBothPages(c.name, TwoTextPages(c.length));
}

}  // namespace
}  // namespace pvx
