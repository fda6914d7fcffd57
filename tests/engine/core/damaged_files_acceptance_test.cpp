// Damaged files that other readers open: cross-reference entries that point at the wrong object, stream
// lengths that cannot be read, cross-reference data that is lost. Whole-file loading, saving, page
// extraction and merging by direct access all keep every page's content, judged by pdftotext, pdfinfo and
// qpdf; files whose cross-reference data had to be rebuilt say so.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_files.h"
#include "engine/core/direct_access_info.h"
#include "engine/core/direct_access_reader.h"
#include "engine/core/pdf_document.h"
#include "platform/os/file_names.h"
#include "tests/support/file_spoiling.h"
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
  EXPECT_FALSE(reader.Repaired());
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

// Cross-reference data that cannot be used, made by hand.
TEST(DamagedFilesAcceptance, LostCrossReferenceDataIsRebuiltFromTheObjects) {
  const std::string good = TwoTextPages();
  const std::size_t xref = good.find("xref\n");
  const std::string startxref = good.substr(good.rfind("startxref"));
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"startxref points at nothing", test::ReplaceFirst(good, "startxref\n" + std::to_string(xref), "startxref\n7")},
      {"no xref keyword", test::ReplaceFirst(good, "xref\n0 8", "xerf\n0 8")},
      {"no trailer: the catalogue is found by its type", test::ReplaceFirst(good, "trailer", "trailor")},
      {"every offset shifted by junk in the body",
       test::ReplaceFirst(good, "1 0 obj", "% a comment that nobody counted\n1 0 obj")},
      {"table and trailer cut off", good.substr(0, xref) + startxref},
      {"an object redefined after the table: the last definition wins",
       good.substr(0, xref) +
           "5 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 300 ] /Contents 6 0 R "
           "/Resources << /Font << /F1 7 0 R >> >> /Rotate 90 >>\nendobj\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(c.file, u""), TPDFDocument::kLoaded);
    EXPECT_TRUE(document.Repaired());
    EXPECT_EQ(document.PageCount(), 2);
    TByteViewStream stream(c.file);
    TSmartPDFReader reader(stream);
    ASSERT_EQ(reader.Status(), TSmartPDFReader::kLoaded);
    EXPECT_TRUE(reader.Repaired());
    ExpectEveryPathKeepsBothPages(c.name, c.file);
  }
  // The later definition of page 2 carries /Rotate 90.
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(std::string(cases[5].file), u""), TPDFDocument::kLoaded);
  EXPECT_EQ(pdf_cast<TPDFDictionary>(document.OnResolveReference(5))->GetIntegerValue("Rotate", 0), 90);
  // A sound file loads as it always did.
  TPDFDocument sound;
  ASSERT_EQ(sound.LoadFromString(good, u""), TPDFDocument::kLoaded);
  EXPECT_FALSE(sound.Repaired());
}

TEST(DamagedFilesAcceptance, ObjectsInsideObjectStreamsAreFoundWhenRebuilding) {
  test::TTempDir temp;
  const std::string plain = temp.File("plain.pdf");
  test::WriteFileBytes(plain, TwoTextPages());
  const std::string packed = temp.File("packed.pdf");
  ASSERT_EQ(test::RunCommand("qpdf --object-streams=generate " + ShellQuote(plain) + " " + ShellQuote(packed)).Status, 0);
  const std::string bytes = test::ReadFileBytes(packed);
  // The cross-reference stream is lost: startxref leads nowhere.
  const std::size_t at = bytes.rfind("startxref") + 10;
  const std::string damaged = bytes.substr(0, at) + "12\n%%EOF\n";
  // mutool rebuilds it too (qpdf and poppler find no trailer, since only the cross-reference stream's
  // dictionary names the catalogue).
  test::WriteFileBytes(temp.File("damaged.pdf"), damaged);
  EXPECT_NE(test::RunCommand("mutool info " + ShellQuote(temp.File("damaged.pdf")) + " 2>/dev/null").Output.find("Pages: 2"),
            std::string::npos);

  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(damaged, u""), TPDFDocument::kLoaded);
  EXPECT_TRUE(document.Repaired());
  EXPECT_EQ(document.PageCount(), 2);
  ExpectEveryPathKeepsBothPages("object streams", damaged);
}

TEST(DamagedFilesAcceptance, FilesWithNothingToRebuildFromAreRefused) {
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"no object at all", "%PDF-1.4\nstartxref\n9\n%%EOF\n"},
      {"objects but no catalogue and no trailer", "%PDF-1.4\n1 0 obj\n(text)\nendobj\n%%EOF\n"},
      {"a catalogue without pages", "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n%%EOF\n"},
      {"headers only", "%PDF-1.4\n" + [] {
         std::string many;
         for (int n = 1; n < 20000; ++n) many += std::to_string(n) + " 0 obj ";
         return many;
       }()},
      {"trailer keywords only", "%PDF-1.4\n" + [] {
         std::string many;
         for (int n = 1; n < 20000; ++n) many += "trailer<<";
         return many;
       }()},
  };
  for (const auto& c : cases) {
    TPDFDocument document;
    EXPECT_EQ(document.LoadFromString(c.file, u""), TPDFDocument::kNotAPDF) << c.name;
    EXPECT_FALSE(document.Repaired()) << c.name;
    // Direct access refuses them too: as unreadable, or (a catalogue without pages) with no page to take.
    test::TTempDir temp;
    const std::string input = temp.File("input.pdf");
    test::WriteFileBytes(input, c.file);
    const int result = ExtractFilePages(PathToWide(input), PathToWide(temp.File("out.pdf")), "1", u"");
    EXPECT_TRUE(result == kNotReadableByDirectAccess || result == kEmptyPageSelection) << c.name << ": " << result;
    EXPECT_FALSE(std::filesystem::exists(temp.File("out.pdf"))) << c.name;
  }
}

// Files of qpdf's test suite whose cross-reference data qpdf has to reconstruct (it warns "Attempting to
// reconstruct cross-reference table"), with the page count pdfinfo gives.
TEST(DamagedFilesAcceptance, QpdfSuiteFilesThatNeedRebuildingLoadWithTheirPages) {
  const struct {
    const char* name;
    int pages;
    int savedQpdf = 0;  // qpdf --check's exit code for the document saved whole
    bool rebuilt = true;  // false: the entries that hold stay, what they lose is found among the objects
  } files[] = {
      {"append-page-content-damaged.pdf", 30},  // a bad offset in the newest section
      {"append-xref-loop.pdf", 30, 0, false},   // /Prev chains that loop
      {"bad2.pdf", 1},                          // no table where startxref points
      {"bad5.pdf", 1, 0, false},                // a garbled entry
      {"bad33.pdf", 1, 3},  // a stream's /Filter that is no name stays in a whole save, and qpdf warns
      {"global_damaged.pdf", 1},
      {"issue-106.pdf", 1},
      {"issue-202.pdf", 10},
      {"c-check-warn-in.pdf", 1},
  };
  test::TTempDir temp;
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = test::TestDataPath(std::string("qpdf-suite/") + f.name);
    ASSERT_EQ(test::PdfinfoPages(path), f.pages);
    const std::string bytes = test::ReadFileBytes(path);

    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(bytes, u""), TPDFDocument::kLoaded);
    EXPECT_EQ(document.Repaired(), f.rebuilt);
    EXPECT_EQ(document.PageCount(), f.pages);
    const std::string saved = temp.File("saved.pdf");
    ASSERT_TRUE(document.SaveToFile(PathToWide(saved)));
    EXPECT_EQ(QpdfCheck(saved), f.savedQpdf);
    EXPECT_EQ(test::PdfinfoPages(saved), f.pages);
    EXPECT_EQ(PdfToText(saved), PdfToText(path));

    TByteViewStream stream(bytes);
    TSmartPDFReader reader(stream);
    ASSERT_EQ(reader.Status(), TSmartPDFReader::kLoaded);
    TSmartPDFInfo information(reader, u"");
    TSmartPDFDocument direct(reader);
    direct.SetInformation(&information);
    EXPECT_EQ(direct.PageCount(), f.pages);
    const std::string extracted = temp.File("extracted.pdf");
    ASSERT_EQ(ExtractFilePages(PathToWide(path), PathToWide(extracted), "1-" + std::to_string(f.pages), u""),
              kDirectAccessDone);
    EXPECT_EQ(QpdfCheck(extracted), 0);
    EXPECT_EQ(PdfToText(extracted), PdfToText(path));
  }
}

}  // namespace
}  // namespace pvx
