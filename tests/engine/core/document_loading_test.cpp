#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/direct_access_reader.h"
#include "engine/core/flate.h"
#include "engine/core/pdf_document.h"
#include "tests/support/file_spoiling.h"
#include "tests/support/pdf_builder.h"

namespace pvx {
namespace {

const std::vector<std::string> kThreeObjects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                                "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                                                "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>"};

int Load(TPDFDocument& document, std::string bytes, const std::u16string& password = u"") {
  return document.LoadFromString(std::move(bytes), password);
}

// The file behind prefix bytes, with every table offset and startxref still counting from the file start.
std::string WithPrefixCountedFromFileStart(const std::string& file, const std::string& prefix) {
  std::string shifted = file;
  const std::size_t first = shifted.find("xref\n") + 5;
  const int count = std::stoi(shifted.substr(shifted.find(' ', first) + 1));
  for (int n = 1; n < count; ++n) {
    const std::size_t at = test::TableEntryAt(shifted, n);
    char fixed[11];
    std::snprintf(fixed, sizeof fixed, "%010ld", std::stol(shifted.substr(at, 10)) + static_cast<long>(prefix.size()));
    shifted.replace(at, 10, fixed);
  }
  const std::size_t startxref = shifted.rfind("startxref\n") + 10;
  const std::size_t end = shifted.find('\n', startxref);
  shifted.replace(startxref, end - startxref,
                  std::to_string(std::stol(shifted.substr(startxref, end - startxref)) + static_cast<long>(prefix.size())));
  return prefix + shifted;
}

std::string StreamData(TPDFDocument& document, std::int32_t number) {
  const TPDFStream* stream = pdf_cast<TPDFStream>(document.OnResolveReference(number));
  return stream ? stream->RawData() : "<no stream>";
}

TEST(DocumentLoadingTest, DamageTable) {
  const std::string good = test::BuildPdf(kThreeObjects);
  const std::size_t startxref = good.rfind("startxref\n") + 10;
  const std::string xrefOffset = good.substr(startxref, good.find('\n', startxref) - startxref);
  const std::size_t xref = good.find("xref\n");

  struct DamageCase {
    const char* name;
    std::string file;
    int expected;
    bool repaired = false;  // the cross-reference data was rebuilt from the objects
    int pages = 1;          // when loaded
  };
  const DamageCase cases[] = {
      {"junk before the header, offsets from the header", std::string(300, '#') + "\n" + good, 0},
      {"junk before the header, offsets from the file start",
       WithPrefixCountedFromFileStart(good, std::string(300, '#') + "\n"), 0},
      {"header beyond the first 1024 bytes, offsets from the file start",
       WithPrefixCountedFromFileStart(good, std::string(1100, ' ')), 0},
      {"header beyond the first 1024 bytes, offsets from the header", std::string(1100, ' ') + good, 0},
      {"/Prev pointing to itself", test::ReplaceFirst(good, "/Root 1 0 R", "/Root 1 0 R /Prev " + xrefOffset), 0},
      {"/Prev cycle of two",
       [&] {
         // An older copy of the table whose /Prev names the newer one, which names it back.
         const std::string table = good.substr(xref, good.find("startxref") - xref);
         std::string file = good.substr(0, xref);
         const std::size_t first = file.size();
         file += test::ReplaceFirst(table, "/Root 1 0 R", "/Root 1 0 R /Prev @@@@@@@@@@");
         const std::size_t second = file.size();
         file += test::ReplaceFirst(table, "/Root 1 0 R", "/Root 1 0 R /Prev " + std::to_string(first));
         file = test::ReplaceFirst(file, "@@@@@@@@@@", std::to_string(second) + std::string(10 - std::to_string(second).size(), ' '));
         return file + "startxref\n" + std::to_string(second) + "\n%%EOF\n";
       }(),
       0},
      // Cross-reference data that cannot be read: rebuilt from the objects' headers, with the trailer found
      // after its keyword or, without one, the catalogue found by its type.
      {"startxref past the end", test::ReplaceFirst(good, "startxref\n" + xrefOffset, "startxref\n999999"), 0, true},
      {"no xref keyword where startxref points", test::ReplaceFirst(good, "xref\n0 4", "xerf\n0 4"), 0, true},
      // Cut inside the page tree's dictionary, before the page: no page, no document.
      {"truncated at 25%", good.substr(0, good.size() / 4), 2},
      {"truncated at 50%", good.substr(0, good.size() / 2), 0, true},
      {"truncated in the table", good.substr(0, xref + 30), 0, true},
      {"truncated at 99%", good.substr(0, good.size() * 99 / 100), 0, true},
      // Without "%PDF-" anywhere the objects are read all the same, as qpdf and pdfinfo do.
      {"no header", good.substr(1), 0, true},
      {"no pages", test::BuildPdf({"<< /Type /Catalog >>"}), 2},
      {"no pages, rebuilt", test::ReplaceFirst(test::BuildPdf({"<< /Type /Catalog >>"}), "startxref", "startxrex"), 2},
      {"empty file", "", 2},
  };
  for (const DamageCase& c : cases) {
    TPDFDocument document;
    EXPECT_EQ(Load(document, c.file), c.expected) << c.name;
    EXPECT_EQ(document.Repaired(), c.repaired) << c.name;
    if (c.expected == 0) {
      EXPECT_EQ(document.PageCount(), c.pages) << c.name;
    }
    if (c.expected == 0 && c.pages == 1) {
      EXPECT_EQ(pdf_cast<TPDFDictionary>(document.OnResolveReference(3))->GetTypeName(), "Page") << c.name;
    }
  }
}

TEST(DocumentLoadingTest, TableNumberedFromOneIsRenumbered) {
  const std::string good = test::BuildPdf(kThreeObjects);
  // Shift the subsection to start at 1 (the free entry first), so object 1's text sits under number 2.
  const std::string file = test::ReplaceFirst(good, "xref\n0 4\n", "xref\n1 4\n");
  TPDFDocument document;
  ASSERT_EQ(Load(document, file), 0);
  EXPECT_EQ(pdf_cast<TPDFDictionary>(document.OnResolveReference(1))->GetTypeName(), "Catalog");
}

// Cross-reference data that reads but is wrong: whatever the entries lose is found among the objects, by
// the whole-file load and by direct access alike. pdfinfo counts two pages in each file, and pdftoppm draws
// the image and both contents.
TEST(DocumentLoadingTest, ObjectsTheEntriesLoseAreFoundAmongTheObjects) {
  // Page 3 shows image 5 through content 6, page 8 shows content 7; object 4 is free.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [ 3 0 R 8 0 R ] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 20 20 ] /Resources << /XObject << /Im 5 0 R >> >> "
      "/Contents 6 0 R >>",
      "null",
      test::StreamBody("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                       "/BitsPerComponent 8",
                       std::string(1, '\0')),
      test::StreamBody("", "q 20 0 0 20 0 0 cm /Im Do Q"),
      test::StreamBody("", "0 0 10 10 re f"),
      "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 20 20 ] /Contents 7 0 R >>",
  };
  const std::string sound = test::BuildPdf(objects);
  std::string freed = sound;
  freed.replace(test::TableEntryAt(freed, 4), 18, "0000000000 00001 f");

  // An older section numbered from 1, its first row the head of the free list: read as numbered, the free
  // row of object 4 would stand for the image. The update after it rewrites the catalogue.
  std::string older = test::ReplaceFirst(freed, "xref\n0 9\n", "xref\n1 9\n");
  const std::size_t previous = older.find("\nxref\n") + 1;
  const std::size_t catalog = older.size();
  older += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /PageMode /UseNone >>\nendobj\n";
  char row[32];
  std::snprintf(row, sizeof row, "%010zu 00000 n \n", catalog);
  const std::size_t section = older.size();
  older += "xref\n0 2\n0000000000 65535 f \n" + std::string(row) + "trailer\n<< /Size 9 /Root 1 0 R /Prev " +
           std::to_string(previous) + " >>\nstartxref\n" + std::to_string(section) + "\n%%EOF\n";

  // A garbled row for the first page's content: every row after it was lost with it, the second page too.
  std::string garbled = sound;
  garbled.replace(test::TableEntryAt(garbled, 6), 10, "00000x0123");

  for (const auto& [name, file] : {std::pair<std::string, std::string>{"older section numbered from 1", older},
                                   {"garbled row", garbled}}) {
    SCOPED_TRACE(name);
    TPDFDocument document;
    ASSERT_EQ(Load(document, file), TPDFDocument::kLoaded);
    EXPECT_FALSE(document.Repaired());
    EXPECT_EQ(document.PageCount(), 2);
    EXPECT_EQ(StreamData(document, 5), std::string(1, '\0'));
    EXPECT_EQ(StreamData(document, 6), "q 20 0 0 20 0 0 cm /Im Do Q");
    EXPECT_EQ(StreamData(document, 7), "0 0 10 10 re f");

    TByteViewStream stream(file);
    TSmartPDFReader reader(stream);
    ASSERT_EQ(reader.Status(), TSmartPDFReader::kLoaded);
    for (std::int32_t number : {3, 5, 6, 7, 8}) {
      const TPDFObject* object = reader.GetObject(number, nullptr);
      ASSERT_NE(object, nullptr) << number;
      EXPECT_EQ(object->IndNumber(), number);
      EXPECT_NE(object->Kind(), TPDFObjectKind::Null) << number;
    }
  }
}

// A file without "%PDF-" anywhere is read when its objects can be (qpdf and pdfinfo open it); a file
// whose tree holds no page is refused, also when the rebuild finds none either.
TEST(DocumentLoadingTest, HeaderlessFilesLoadAndFilesWithoutPagesDoNot) {
  const std::string headerless = test::ReplaceFirst(test::BuildPdf(kThreeObjects), "%PDF-1.4", "%XYZ-1.4");
  TPDFDocument document;
  ASSERT_EQ(Load(document, headerless), TPDFDocument::kLoaded);
  EXPECT_EQ(document.PageCount(), 1);
  EXPECT_EQ(document.Version(), "1.4");
  TByteViewStream stream(headerless);
  TSmartPDFReader reader(stream);
  EXPECT_EQ(reader.Status(), TSmartPDFReader::kLoaded);
  EXPECT_EQ(reader.Version(), "1.4");

  for (const char* kids : {"[ ]", "[ 3 0 R ]"}) {
    SCOPED_TRACE(kids);
    TPDFDocument empty;
    EXPECT_EQ(Load(empty, test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids " + std::string(kids) + " /Count 1 >>", "<< /Type /Font >>"})),
              TPDFDocument::kNotAPDF);
  }
}

TEST(DocumentLoadingTest, StreamLengthRepairs) {
  const std::string data = "0 0 m 100 100 l S";
  for (const int error : {-10, -1, 1, 5000}) {
    std::vector<std::string> objects = kThreeObjects;
    objects.push_back("<< /Length " + std::to_string(static_cast<int>(data.size()) + error) + " >>\nstream\n" + data +
                      "\nendstream");
    TPDFDocument document;
    ASSERT_EQ(Load(document, test::BuildPdf(objects)), 0);
    const std::string raw = StreamData(document, 4);
    // The data runs up to "endstream"; the end-of-line before it may stay.
    EXPECT_TRUE(raw == data || raw == data + "\n") << error << ": " << raw;
  }
  // An indirect /Length; one that refers back to the stream itself cannot be read, so "endstream" ends the
  // data.
  std::vector<std::string> objects = kThreeObjects;
  objects.push_back("<< /Length 5 0 R >>\nstream\n" + data + "\nendstream");
  objects.push_back(std::to_string(data.size()));
  objects.push_back("<< /Length 6 0 R >>\nstream\n" + data + "\nendstream");
  TPDFDocument document;
  ASSERT_EQ(Load(document, test::BuildPdf(objects)), 0);
  EXPECT_EQ(StreamData(document, 4), data);
  EXPECT_EQ(StreamData(document, 6), data);
}

TEST(DocumentLoadingTest, Headers) {
  const std::string file = test::BuildPdf(kThreeObjects);
  const struct {
    std::string header;  // in place of "%PDF-1.4", same length so that offsets hold
    std::string version;
  } cases[] = {{"%PDF-1.7", "1.7"}, {"%PDF-x.y", ""}, {"%PDF-1.", "1."}};
  for (const auto& c : cases) {
    TPDFDocument document;
    std::string variant = file;
    variant.replace(0, 8, c.header + std::string(8 - c.header.size(), ' '));
    ASSERT_EQ(Load(document, variant), 0) << c.header;
    EXPECT_EQ(document.Version(), c.version);
  }
}

TEST(DocumentLoadingTest, PostScriptHeaderGivesTheVersion) {
  // A PostScript header line in front of the PDF one: its version is taken.
  TPDFDocument document;
  const std::string ps = "%!PS-Adobe-3.0 PDF-1.3\n";
  std::string shifted = WithPrefixCountedFromFileStart(test::BuildPdf(kThreeObjects), std::string(ps.size(), ' '));
  shifted.replace(0, ps.size(), ps);
  ASSERT_EQ(Load(document, shifted), 0);
  EXPECT_EQ(document.Version(), "1.3");
}

TEST(DocumentLoadingTest, NewestInUseEntryWinsAndFreeEntriesHideNothing) {
  std::string file = test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ << /Type /Page /MediaBox [ 0 0 10 10 ] >> ] /Count 1 >>",
                                     "(old)", "(kept)"});
  const std::size_t firstXref = file.rfind("startxref\n") + 10;
  const std::string prev = file.substr(firstXref, file.find('\n', firstXref) - firstXref);
  // Incremental update: object 3 replaced, object 4 freed.
  const std::size_t replaced = file.size();
  file += "3 0 obj\n(new)\nendobj\n";
  const std::size_t update = file.size();
  char entry[32];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", replaced);
  file += "xref\n3 2\n" + std::string(entry) + "0000000000 00001 f \ntrailer\n<< /Size 5 /Root 1 0 R /Prev " + prev +
          " >>\nstartxref\n" + std::to_string(update) + "\n%%EOF\n";
  TPDFDocument document;
  ASSERT_EQ(Load(document, file), 0);
  EXPECT_EQ(pdf_cast<TPDFString>(document.OnResolveReference(3))->GetValue(), "new");
  EXPECT_EQ(pdf_cast<TPDFString>(document.OnResolveReference(4))->GetValue(), "kept");
}

TEST(DocumentLoadingTest, EntriesThatMissTheirObjectNeverGiveAnotherOne) {
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ << /Type /Page /MediaBox [ 0 0 10 10 ] >> ] /Count 1 >>"};
  for (int n = 3; n <= 15; ++n) bodies.push_back("(object " + std::to_string(n) + ")");
  const std::string good = test::BuildPdf(bodies);
  const auto offsetOf = [&](int n) { return std::stol(good.substr(test::TableEntryAt(good, n), 10)); };
  const auto entry = [](long offset) {
    char text[11];
    std::snprintf(text, sizeof text, "%010ld", offset);
    return std::string(text);
  };
  struct MissCase {
    const char* name;
    int number;
    long offset;           // written into the number's entry
    const char* expected;  // what the number reads as; nullptr: null
  };
  const MissCase cases[] = {
      {"on another object's header", 4, offsetOf(3), "object 4"},
      {"inside a longer number (the 5 0 obj of 15 0 obj)", 5, offsetOf(15) + 1, "object 5"},
      {"at offset 0", 6, 0, "object 6"},
      {"into the middle of another object", 7, offsetOf(3) + 9, "object 7"},
  };
  for (const MissCase& c : cases) {
    std::string file = good;
    file.replace(test::TableEntryAt(file, c.number), 10, entry(c.offset));
    TPDFDocument document;
    ASSERT_EQ(Load(document, file), 0) << c.name;
    // The object found by its own header; the object whose header stands at the offset keeps its text.
    EXPECT_EQ(pdf_cast<TPDFString>(document.OnResolveReference(c.number))->GetValue(), c.expected) << c.name;
    for (int n = 3; n <= 15; ++n)
      EXPECT_EQ(pdf_cast<TPDFString>(document.OnResolveReference(n))->GetValue(), "object " + std::to_string(n))
          << c.name << " " << n;
  }
  // An object whose header is nowhere in the file reads as null, not as the object at its offset.
  std::string file = test::ReplaceFirst(good, "8 0 obj", "8 1 obj");
  file.replace(test::TableEntryAt(file, 8), 10, entry(offsetOf(3)));
  TPDFDocument document;
  ASSERT_EQ(Load(document, file), 0);
  EXPECT_EQ(document.OnResolveReference(8)->Kind(), TPDFObjectKind::Null);
  EXPECT_EQ(pdf_cast<TPDFString>(document.OnResolveReference(3))->GetValue(), "object 3");
}

TEST(DocumentLoadingTest, ObjectKeywordWithoutBlankAndObjectStreams) {
  const std::string header = "3 0 4 7 ";
  const std::string objects = "(three)<< /Four 4 >>";
  std::string file = "%PDF-1.5\n";
  std::vector<std::size_t> offsets;
  offsets.push_back(file.size());
  file += "1 0 obj<< /Type /Catalog /Pages 2 0 R >>endobj\n";
  offsets.push_back(file.size());
  file += "2 0 obj\n<< /Type /Pages /Kids [ << /Type /Page >> ] /Count 1 >>\nendobj\n";
  offsets.push_back(file.size());
  const std::string packed = FlateCompressText(header + objects);
  file += "5 0 obj\n<< /Type /ObjStm /N 2 /First " + std::to_string(header.size()) + " /Filter /FlateDecode /Length " +
          std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream\nendobj\n";
  const std::size_t xref = file.size();
  auto row = [](int type, std::size_t a, int b) { return std::string{static_cast<char>(type)} +
      std::string{static_cast<char>(a >> 8), static_cast<char>(a & 0xFF)} + std::string{static_cast<char>(b)}; };
  // Object 4's entry gives the index of object 3: the stream's own list of numbers finds it.
  const std::string rows = row(0, 0, 255) + row(1, offsets[0], 0) + row(1, offsets[1], 0) + row(2, 5, 0) +
                           row(2, 5, 0) + row(1, offsets[2], 0) + row(2, 5, 7) + row(1, xref, 0);
  file += "7 0 obj\n<< /Type /XRef /Size 8 /W [ 1 2 1 ] /Root 1 0 R /Length " + std::to_string(rows.size()) +
          " >>\nstream\n" + rows + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  // Object 6 is in object stream 5 at index 7, beyond its /N: it reads as null.
  TPDFDocument document;
  ASSERT_EQ(Load(document, file), 0);
  EXPECT_EQ(pdf_cast<TPDFDictionary>(document.OnResolveReference(1))->GetTypeName(), "Catalog");
  EXPECT_EQ(pdf_cast<TPDFString>(document.OnResolveReference(3))->GetValue(), "three");
  EXPECT_EQ(pdf_cast<TPDFDictionary>(document.OnResolveReference(4))->GetIntegerValue("Four", 0), 4);
  EXPECT_EQ(document.OnResolveReference(6)->Kind(), TPDFObjectKind::Null);
  EXPECT_EQ(pdf_cast<TPDFStream>(document.OnResolveReference(7))->Dictionary()->GetTypeName(), "XRef");
  // (Object 8 is the content stream selecting the page made.)
  EXPECT_EQ(document.OnResolveReference(9), nullptr);
}

TEST(DocumentLoadingTest, HostileNumbersAndChainsAreBounded) {
  const struct {
    const char* name;
    std::vector<std::string> objects;
  } cases[] = {
      {"object streams naming each other",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R << /Type /Page >> ] /Count 1 >>",
        "<< /Type /ObjStm /N 1 /First 4 /Length 4 0 R >>\nstream\n3 0 3\nendstream", "3 0 R"}},
      {"huge /N and /First", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ << /Type /Page >> ] /Count 2147483647 >>",
                              "<< /Type /ObjStm /N 2147483647 /First 2147483647 /Length 3 >>\nstream\n1 0\nendstream"}},
      {"huge /Length", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ << /Type /Page >> ] >>",
                        "<< /Length 99999999999999 >>\nstream\nabc\nendstream"}},
  };
  for (const auto& c : cases) {
    TPDFDocument document;
    ASSERT_EQ(Load(document, test::BuildPdf(c.objects)), 0) << c.name;
    for (std::int32_t i = 0; i < document.ObjectCount(); ++i) EXPECT_NE(document.IndObj(i)->GetObject(), nullptr);
  }
  // A cross-reference stream with absurd /Size, /W and /Index.
  std::string file = "%PDF-1.5\n1 0 obj\n<< /Type /XRef /Size 2147483647 /W [ 0 0 0 ] /Index [ 0 2147483647 ] "
                     "/Length 0 >>\nstream\n\nendstream\nendobj\nstartxref\n9\n%%EOF\n";
  TPDFDocument document;
  EXPECT_EQ(Load(document, file), 2);
  file = test::ReplaceFirst(file, "/W [ 0 0 0 ]", "/W [ 9 99 2147483647 ]");
  EXPECT_EQ(Load(document, file), 2);
}

TEST(DocumentLoadingTest, NewIndirectObjectsTakeTheNextNumber) {
  TPDFDocument document;
  ASSERT_EQ(Load(document, test::BuildPdf(kThreeObjects)), 0);
  std::int32_t highest = 0;
  for (std::int32_t i = 0; i < document.ObjectCount(); ++i) highest = std::max(highest, document.IndObj(i)->Number);
  TPDFObject* added = document.Structure().NewNumeric(42);
  std::int32_t number = 0, generation = -1;
  document.Structure().OnMakeIndirect(nullptr, number, added, generation);
  EXPECT_EQ(number, highest + 1);
  EXPECT_EQ(generation, 0);
  EXPECT_EQ(document.OnResolveReference(number), added);
  EXPECT_EQ(document.Trailer()->GetIntegerValue("Size", 0), number + 1);
}

TEST(DocumentLoadingTest, LinearizationDictionaryIsEmptied) {
  const std::vector<std::string> objects = {"<< /Linearized 1 /L 1000 >>", "<< /Type /Catalog /Pages 3 0 R >>",
                                            "<< /Type /Pages /Kids [ 4 0 R ] /Count 1 >>",
                                            "<< /Type /Page /Parent 3 0 R /MediaBox [ 0 0 612 792 ] >>"};
  TPDFDocument document;
  ASSERT_EQ(Load(document, test::ReplaceFirst(test::BuildPdf(objects), "/Root 1 0 R", "/Root 2 0 R")), 0);
  EXPECT_EQ(pdf_cast<TPDFDictionary>(document.OnResolveReference(1))->Count(), 0);
}

}  // namespace
}  // namespace pvx
