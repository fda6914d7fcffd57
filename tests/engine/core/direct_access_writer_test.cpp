#include <gtest/gtest.h>

#include <string>

#include "engine/core/direct_access_reader.h"
#include "engine/core/direct_access_writer.h"
#include "engine/core/flate.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

// The bytes after the last "xref" line up to "trailer".
std::string TableOf(const std::string& file) {
  const std::size_t start = file.rfind("\nxref\n") + 6;
  return file.substr(start, file.find("trailer", start) - start);
}

TEST(DirectAccessWriterTest, ObjectsAndTheirRecords) {
  TMemoryStream stream;
  stream.WriteString("0123456789");  // a writer may start anywhere in its stream
  TSmartPDFWriter writer(stream);
  writer.WriteHeader("1.4");
  writer.WriteObject(1, 0, "<< /A 1 >>");
  writer.WriteObject(2, 3, "(text)\n");
  writer.WriteObject(3, 0, "");
  writer.WriteObject(1, 0, "null");  // a number written again: lookups use its first record
  TPDFStructure structure;
  writer.WriteXRefTable(structure.NewDictionary(), 0, false);
  const std::string& data = stream.Data();
  EXPECT_EQ(data.substr(0, 25), "0123456789%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  EXPECT_NE(data.find("1 0 obj\n<< /A 1 >>\nendobj\n2 3 obj\n(text)\nendobj\n3 0 obj\n\nendobj\n1 0 obj\nnull\nendobj\n"),
            std::string::npos);
  EXPECT_EQ(writer.ObjectPosition(1), static_cast<std::int64_t>(data.find("1 0 obj")));
  EXPECT_EQ(writer.ObjectLength(1), static_cast<std::int64_t>(std::string("1 0 obj\n<< /A 1 >>\nendobj\n").size()));
  EXPECT_EQ(writer.ObjectPosition(2), static_cast<std::int64_t>(data.find("2 3 obj")));
  EXPECT_EQ(writer.ObjectPosition(4), 0);
  EXPECT_EQ(writer.ObjectLength(4), 0);
}

TEST(DirectAccessWriterTest, FullTablesChainTheFreeNumbers) {
  TMemoryStream stream;
  TSmartPDFWriter writer(stream);
  writer.WriteHeader("1.4");
  for (const int number : {1, 2, 4}) writer.WriteObject(number, 0, "null");
  TPDFStructure structure;
  TPDFDictionary* trailer = structure.NewDictionary();
  writer.WriteXRefTable(trailer, 0, true);
  char expected[200];
  std::snprintf(expected, sizeof expected,
                "0 5\n0000000003 65535 f \n%010lld 00000 n \n%010lld 00000 n \n0000000000 00001 f \n%010lld 00000 n \n",
                static_cast<long long>(writer.ObjectPosition(1)), static_cast<long long>(writer.ObjectPosition(2)),
                static_cast<long long>(writer.ObjectPosition(4)));
  EXPECT_EQ(TableOf(stream.Data()), expected);
  EXPECT_EQ(trailer->GetIntegerValue("Size", 0), 5);
  const std::string& data = stream.Data();
  EXPECT_EQ(data.substr(data.rfind("startxref")), "startxref\n" + std::to_string(data.rfind("\nxref\n") + 1) + "\n%%EOF\n");
}

TEST(DirectAccessWriterTest, TablesOfRunsForUpdates) {
  const struct {
    std::vector<int> numbers;
    std::vector<std::string> headers;
  } cases[] = {
      {{5, 6, 12}, {"0 1", "5 2", "12 1"}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {"0 11"}},
      {{}, {"0 1"}},
  };
  for (const auto& c : cases) {
    TMemoryStream stream;
    stream.WriteString(std::string(14, 'x') + "\n");
    TSmartPDFWriter writer(stream);
    for (const int number : c.numbers) writer.WriteObject(number, 0, "null");
    TPDFStructure structure;
    writer.WriteXRefTable(structure.NewDictionary(), 1000, false);
    std::string headers;
    const std::string table = TableOf(stream.Data());
    for (std::size_t at = 0; at < table.size(); at = table.find('\n', at) + 1)
      if (table.find('\n', at) - at < 18) headers += table.substr(at, table.find('\n', at) - at) + ";";
    std::string expected;
    for (const std::string& header : c.headers) expected += header + ";";
    EXPECT_EQ(headers, expected);
    EXPECT_NE(table.find("0000000000 65535 f \n"), std::string::npos);
    // Offsets and startxref count from the file the update is appended to.
    if (!c.numbers.empty()) {
      EXPECT_NE(table.find("0000001015 00000 n"), std::string::npos);
    }
    const std::string& data = stream.Data();
    EXPECT_NE(data.find("startxref\n" + std::to_string(data.rfind("\nxref\n") + 1 + 1000) + "\n"), std::string::npos);
  }
}

// Reads the entries of the cross-reference stream that ends data.
struct TStreamSection {
  explicit TStreamSection(const std::string& data) {
    const std::size_t start = data.rfind("obj\n", data.rfind("stream\n")) + 4;
    std::size_t consumed = 0;
    dictionary = pdf_cast<TPDFDictionary>(structure.ParseObjectAt(std::string_view(data).substr(start), consumed));
    const std::size_t bytes = data.find("stream\n", start + consumed) + 7;
    rows = data.substr(bytes, static_cast<std::size_t>(dictionary->GetIntegerValue("Length", 0)));
  }
  TPDFStructure structure;
  TPDFDictionary* dictionary;
  std::string rows;
};

TEST(DirectAccessWriterTest, CrossReferenceStreamsSizeTheirOffsetField) {
  for (const std::int64_t base : {0LL, 20000000LL, 5000000000LL}) {
    SCOPED_TRACE(base);
    TMemoryStream stream;
    TSmartPDFWriter writer(stream);
    writer.WriteObject(7, 0, "null");
    writer.WriteObject(8, 2, "null");
    TPDFStructure structure;
    TPDFDictionary* trailer = pdf_cast<TPDFDictionary>(structure.ParseObject("<< /Size 9 /Root 1 0 R /Prev 77 >>"));
    writer.WriteXRefStream(trailer, base);
    const TStreamSection section(stream.Data());
    EXPECT_EQ(section.dictionary->GetTypeName(), "XRef");
    EXPECT_EQ(section.dictionary->GetIntegerValue("Size", 0), 10);
    EXPECT_EQ(section.dictionary->GetIntegerValue("Prev", 0), 77);
    EXPECT_EQ(section.dictionary->GetValue("Index")->SaveToString(), "[ 7 3 ]");
    const std::int64_t streamAt = base + static_cast<std::int64_t>(stream.Data().rfind("9 0 obj"));
    // The fewest bytes that hold the largest offset: 1, 4 (beyond 16 MiB) and 5 (beyond 4 GiB) here.
    int width = 1;
    while (streamAt >> (8 * width)) ++width;
    EXPECT_EQ(width, base == 0 ? 1 : base < (1LL << 32) ? 4 : 5);
    EXPECT_EQ(section.dictionary->GetValue("W")->SaveToString(), "[ 1 " + std::to_string(width) + " 2 ]");
    ASSERT_EQ(section.rows.size(), 3u * (3 + width));
    // Each row: type 1, the offset in the width that holds the largest, the generation.
    const std::int64_t offsets[] = {writer.ObjectPosition(7) + base, writer.ObjectPosition(8) + base, streamAt};
    const int generations[] = {0, 2, 0};
    for (int row = 0; row < 3; ++row) {
      const std::string bytes = section.rows.substr(static_cast<std::size_t>(row * (3 + width)), 3 + width);
      EXPECT_EQ(bytes[0], 1);
      std::int64_t offset = 0;
      for (int i = 0; i < width; ++i) offset = offset * 256 + static_cast<unsigned char>(bytes[1 + i]);
      EXPECT_EQ(offset, offsets[row]);
      EXPECT_EQ(static_cast<unsigned char>(bytes[width + 1]) * 256 + static_cast<unsigned char>(bytes[width + 2]),
                generations[row]);
    }
    const std::string& data = stream.Data();
    EXPECT_EQ(data.substr(data.rfind("startxref")), "startxref\n" + std::to_string(streamAt) + "\n%%EOF\n");
  }
}

// A whole file written by the writer, read back by the direct-access reader and checked by qpdf.
TEST(DirectAccessWriterTest, WrittenFilesReadBack) {
  for (const bool useStream : {false, true}) {
    SCOPED_TRACE(useStream);
    TMemoryStream stream;
    TSmartPDFWriter writer(stream);
    writer.WriteHeader("1.5");
    writer.WriteObject(1, 0, "<< /Type /Catalog /Pages 2 0 R >>");
    writer.WriteObject(2, 0, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>");
    writer.WriteObject(3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Contents 5 0 R >>");
    const std::string content = "0 0 m 100 100 l S";
    writer.WriteObject(5, 0, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    TPDFStructure structure;
    TPDFDictionary* trailer = pdf_cast<TPDFDictionary>(structure.ParseObject("<< /Size 6 /Root 1 0 R >>"));
    if (useStream)
      writer.WriteXRefStream(trailer, 0);
    else
      writer.WriteXRefTable(trailer, 0, true);

    TMemoryStream input(stream.Data());
    TSmartPDFReader reader(input);
    ASSERT_EQ(reader.Status(), TSmartPDFReader::kLoaded);
    EXPECT_EQ(reader.HasXRefStream(), useStream);
    EXPECT_EQ(pdf_cast<TPDFStream>(reader.GetObject(5, nullptr))->RawData(), content);
    EXPECT_EQ(reader.GetObject(4, nullptr), nullptr);

    test::TTempDir temp;
    test::WriteFileBytes(temp.File("written.pdf"), stream.Data());
    const auto check = test::RunCommand("qpdf --check " + temp.File("written.pdf") + " 2>&1");
    EXPECT_EQ(check.Status, 0) << check.Output;
  }
}

}  // namespace
}  // namespace pvx
