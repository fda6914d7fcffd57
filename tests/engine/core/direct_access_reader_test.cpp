#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/direct_access_reader.h"
#include "engine/core/flate.h"
#include "tests/support/file_spoiling.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

const std::vector<std::string> kThreeObjects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                                "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                                                "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>"};

// A reader together with the bytes it reads.
struct TOpened {
  explicit TOpened(std::string bytes) : stream(std::move(bytes)), reader(stream) {}
  TMemoryStream stream;
  TSmartPDFReader reader;
};

std::string Text(TSmartPDFReader& reader, std::int32_t number) {
  TPDFStructure structure;
  const TPDFObject* object = reader.GetObject(number, &structure);
  return object ? object->SaveToString() : "<nil>";
}

// An update section appended to file: the bodies as objects with the given numbers, a table of runs and
// a trailer whose /Prev is the file's last section.
std::string AppendUpdate(const std::string& file, const std::vector<std::pair<int, std::string>>& objects,
                         const std::string& trailerExtra = "") {
  std::string update = file;
  std::string table = "xref\n";
  for (const auto& [number, body] : objects) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", update.size());
    table += std::to_string(number) + " 1\n" + entry;
    update += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  const std::size_t prev = std::stoul(file.substr(file.rfind("startxref\n") + 10));
  const std::size_t xref = update.size();
  return update + table + "trailer\n<< /Size 20 /Root 1 0 R /Prev " + std::to_string(prev) + " " + trailerExtra +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

// Equal values: strings by their bytes, dictionaries whatever the order of their keys.
bool SameValue(const TPDFObject* a, const TPDFObject* b) {
  if (!a || !b || a->Kind() != b->Kind()) return false;
  switch (a->Kind()) {
    case TPDFObjectKind::Boolean: return pdf_cast<TPDFBoolean>(a)->GetValue() == pdf_cast<TPDFBoolean>(b)->GetValue();
    case TPDFObjectKind::Numeric: return pdf_cast<TPDFNumeric>(a)->GetValue() == pdf_cast<TPDFNumeric>(b)->GetValue();
    case TPDFObjectKind::String: return pdf_cast<TPDFString>(a)->GetValue() == pdf_cast<TPDFString>(b)->GetValue();
    case TPDFObjectKind::Name: return pdf_cast<TPDFName>(a)->GetValue() == pdf_cast<TPDFName>(b)->GetValue();
    case TPDFObjectKind::IndRef:
      return pdf_cast<TPDFIndRef>(a)->ObjectNumber() == pdf_cast<TPDFIndRef>(b)->ObjectNumber() &&
             pdf_cast<TPDFIndRef>(a)->Generation() == pdf_cast<TPDFIndRef>(b)->Generation();
    case TPDFObjectKind::Null: return true;
    case TPDFObjectKind::Array: {
      const TPDFArray* x = pdf_cast<TPDFArray>(a);
      const TPDFArray* y = pdf_cast<TPDFArray>(b);
      if (x->Count() != y->Count()) return false;
      for (std::int32_t i = 0; i < x->Count(); ++i)
        if (!SameValue(x->GetItem(i), y->GetItem(i))) return false;
      return true;
    }
    case TPDFObjectKind::Dictionary: {
      const TPDFDictionary* x = pdf_cast<TPDFDictionary>(a);
      const TPDFDictionary* y = pdf_cast<TPDFDictionary>(b);
      if (x->Count() != y->Count()) return false;
      for (std::int32_t i = 0; i < x->Count(); ++i) {
        const TPDFDictionaryEntry entry = x->GetEntry(i);
        if (!SameValue(entry.Value, y->GetValue(entry.Key->GetValue()))) return false;
      }
      return true;
    }
    default: return false;
  }
  return false;
}

TEST(DirectAccessReaderTest, ReadsEveryObjectAsMupdfDoes) {
  for (const char* name : {"tex-objstm.pdf", "rl-truetype.pdf", "linearized.pdf", "xref-stream.pdf"}) {
    SCOPED_TRACE(name);
    const std::string path = test::TestDataPath(std::string("pdf/") + name);
    TOpened opened(test::ReadFileBytes(path));
    ASSERT_EQ(opened.reader.Status(), TSmartPDFReader::kLoaded);
    std::string numbers;
    for (std::int32_t n = 1; n <= opened.reader.MaxObjectNumber(); ++n) numbers += " " + std::to_string(n);
    const std::string shown = test::RunCommand("mutool show " + test::ShellQuote(path) + numbers + " 2>/dev/null").Output;
    int compared = 0;
    // mutool prints each object as "N 0 obj", its value (a stream's dictionary first) and "endobj".
    for (std::size_t at = 0; (at = shown.find(" obj\n", at)) != std::string::npos; at += 5) {
      const std::size_t lineStart = shown.rfind('\n', at) + 1;
      const std::int32_t number = std::stoi(shown.substr(lineStart));
      TPDFStructure theirs;
      const TPDFObject* expected = theirs.ParseObject(std::string_view(shown).substr(at + 5));
      TPDFStructure ours;
      const TPDFObject* actual = opened.reader.GetObject(number, &ours);
      // mutool shows a stream's dictionary followed by its decoded data.
      if (const TPDFStream* stream = pdf_cast<TPDFStream>(actual)) actual = stream->Dictionary();
      EXPECT_TRUE(SameValue(actual, expected)) << "object " << number;
      ++compared;
    }
    EXPECT_GT(compared, 20);
  }
}

TEST(DirectAccessReaderTest, HeaderAndStatus) {
  const std::string file = test::BuildPdf(kThreeObjects);
  const struct {
    std::string bytes;
    std::uint8_t status;
    std::string version;
    bool repaired;  // the cross-reference data was rebuilt from the objects
  } cases[] = {
      {file, TSmartPDFReader::kLoaded, "1.4", false},
      // A longer header moves every object away from its offset.
      {test::ReplaceFirst(file, "%PDF-1.4", "%!PS-Adobe-3.0 PDF-1.3"), TSmartPDFReader::kLoaded, "1.3", true},
      // Without a header the objects are read all the same, as other readers do.
      {test::ReplaceFirst(file, "%PDF-1.4", "%PDF-1.4.1"), TSmartPDFReader::kLoaded, "1.4", true},
      {test::ReplaceFirst(file, "%PDF-1.4", "%XYZ-1.4"), TSmartPDFReader::kLoaded, "1.4", true},
      // No start offset, no trailer: the objects and the trailer (or the catalogue) found in the file serve.
      {test::ReplaceFirst(file, "startxref", "startxrex"), TSmartPDFReader::kLoaded, "1.4", true},
      {test::ReplaceFirst(file, "trailer", "trailor"), TSmartPDFReader::kLoaded, "1.4", true},
      // Nothing to rebuild from.
      {"%PDF-1.4\n1 0 obk\nstartxref\n9\n%%EOF\n", TSmartPDFReader::kNoXRef, "1.4", false},
      {"", TSmartPDFReader::kNoHeader, "", false},
  };
  for (const auto& c : cases) {
    TOpened opened(c.bytes);
    EXPECT_EQ(opened.reader.Status(), c.status) << c.bytes.substr(0, 40);
    EXPECT_EQ(opened.reader.Version(), c.version);
    EXPECT_EQ(opened.reader.Trailer() != nullptr, c.status == TSmartPDFReader::kLoaded);
    EXPECT_EQ(opened.reader.Repaired(), c.repaired) << c.bytes.substr(0, 40);
    if (c.repaired) {
      TPDFStructure structure;
      EXPECT_EQ(pdf_cast<TPDFDictionary>(opened.reader.GetObject(3, &structure))->GetTypeName(), "Page");
    }
  }
}

TEST(DirectAccessReaderTest, TableRepairsAndEntryForms) {
  const std::string file = test::BuildPdf(kThreeObjects);
  // Numbered from 1 with the free head first: every entry belongs one number lower.
  TOpened shifted(test::ReplaceFirst(file, "xref\n0 4\n", "xref\n1 4\n"));
  EXPECT_NE(Text(shifted.reader, 1).find("/Catalog"), std::string::npos);
  EXPECT_NE(Text(shifted.reader, 3).find("/Page"), std::string::npos);
  // Entries of 19 bytes (a one-byte line end).
  std::string shortEntries = file;
  for (std::size_t at; (at = shortEntries.find(" n \n")) != std::string::npos;) shortEntries.replace(at, 4, " n\n");
  shortEntries = test::ReplaceFirst(shortEntries, "0000000000 65535 f \n", "0000000000 65535 f\n");
  const std::size_t table = shortEntries.find("xref\n");
  shortEntries.replace(shortEntries.rfind("startxref\n") + 10, std::string::npos, std::to_string(table) + "\n%%EOF\n");
  TOpened nineteen(shortEntries);
  EXPECT_NE(Text(nineteen.reader, 2).find("/Pages"), std::string::npos);
  EXPECT_NE(Text(nineteen.reader, 3).find("/MediaBox"), std::string::npos);
}

TEST(DirectAccessReaderTest, IncrementalUpdates) {
  const std::string file = test::BuildPdf(kThreeObjects);
  const std::string updated = AppendUpdate(file, {{2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 /Changed true >>"},
                                                  {4, "(new)"}});
  TOpened opened(updated);
  ASSERT_EQ(opened.reader.Status(), TSmartPDFReader::kLoaded);
  EXPECT_EQ(opened.reader.MaxObjectNumber(), 4);
  EXPECT_NE(Text(opened.reader, 2).find("/Changed"), std::string::npos);
  // The old object 2 still ends object 1's text.
  EXPECT_EQ(opened.reader.GetObjectText(1).find("Kids"), std::string::npos);
  EXPECT_EQ(Text(opened.reader, 4), "(new)");
  // Object 3, the last of the first part, ends where the first table starts.
  EXPECT_EQ(opened.reader.GetObjectText(3).find("xref"), std::string::npos);
  EXPECT_EQ(opened.reader.StartOffset(), static_cast<std::int64_t>(updated.rfind("\nxref\n") + 1));
  // Keys only the older trailer has are still found, references resolved.
  std::vector<std::string> withInfo = kThreeObjects;
  withInfo.push_back("<< /Title (Old) >>");
  TOpened older(AppendUpdate(test::BuildPdf(withInfo, "/Info 4 0 R"), {{2, "<< /Type /Pages >>"}}));
  EXPECT_EQ(older.reader.Trailer()->GetValue("Info"), nullptr);
  ASSERT_NE(older.reader.GetTrailerRef("Info"), nullptr);
  EXPECT_EQ(older.reader.GetTrailerRef("Info")->ObjectNumber(), 4);
  ASSERT_NE(older.reader.GetTrailerDictionary("Info"), nullptr);
  EXPECT_NE(older.reader.GetTrailerDictionary("Info")->GetValue("Title"), nullptr);
  EXPECT_EQ(older.reader.GetTrailerDictionary("Root")->GetTypeName(), "Catalog");
  EXPECT_EQ(older.reader.GetTrailerRef("Missing"), nullptr);
}

TEST(DirectAccessReaderTest, StreamLengthsThatMissTheData) {
  const std::string data = "0 0 m 100 100 l S";
  // Short, right, one too many, overshooting "endstream" inside the object, past the object.
  for (const int error : {-5, 0, 1, 4, 12, 5000}) {
    SCOPED_TRACE(error);
    std::vector<std::string> objects = kThreeObjects;
    objects.push_back("<< /Length " + std::to_string(static_cast<int>(data.size()) + error) + " >>\nstream\n" + data +
                      "\nendstream");
    TOpened opened(test::BuildPdf(objects));
    TPDFStructure structure;
    const TPDFStream* stream = pdf_cast<TPDFStream>(opened.reader.GetObject(4, &structure));
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->RawData() == data || stream->RawData() == data + "\n") << stream->RawData();
    // Written out, the stream's /Length describes the data it carries.
    EXPECT_EQ(stream->Dictionary()->GetIntegerValue("Length", -1), static_cast<std::int64_t>(stream->RawData().size()));
  }
  // An indirect /Length; one that refers back to the stream itself cannot be read, so "endstream" ends the
  // data; a dictionary followed by too few bytes to hold a stream is a dictionary.
  std::vector<std::string> objects = kThreeObjects;
  objects.push_back("<< /Length 5 0 R >>\nstream\n" + data + "\nendstream");
  objects.push_back(std::to_string(data.size()));
  objects.push_back("<< /Length 6 0 R >>\nstream\n" + data + "\nendstream");
  objects.push_back("<< /A 1 >> stream\nx");
  TOpened opened(test::BuildPdf(objects));
  TPDFStructure structure;
  EXPECT_EQ(pdf_cast<TPDFStream>(opened.reader.GetObject(4, &structure))->RawData(), data);
  EXPECT_EQ(opened.reader.GetObject(4, &structure)->SaveToString().find("/Length 5 0 R"), 0u + 3);
  EXPECT_EQ(pdf_cast<TPDFStream>(opened.reader.GetObject(6, &structure))->RawData(), data);
  EXPECT_EQ(opened.reader.GetObject(7, &structure)->Kind(), TPDFObjectKind::Dictionary);
}

TEST(DirectAccessReaderTest, CacheKeepsAHundredObjects) {
  std::vector<std::string> objects = kThreeObjects;
  for (int i = 4; i <= 105; ++i) objects.push_back("<< /N " + std::to_string(i) + " >>");
  TOpened opened(test::BuildPdf(objects));
  TPDFObject* first = opened.reader.GetObject(4, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Structure(), &opened.reader.Structure());
  for (int i = 5; i <= 103; ++i) opened.reader.GetObject(i, nullptr);
  EXPECT_EQ(opened.reader.GetObject(4, nullptr), first);
  // The 101st distinct object pushes the oldest out; it is parsed again, and the first parse stays valid.
  opened.reader.GetObject(104, nullptr);
  opened.reader.GetObject(105, nullptr);
  TPDFObject* again = opened.reader.GetObject(5, nullptr);
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(first->SaveToString(), "<<\n/N 4\n>>\n");
  // A number the file does not hold is nil every time.
  EXPECT_EQ(opened.reader.GetObject(999, nullptr), nullptr);
  EXPECT_EQ(opened.reader.GetObject(0, nullptr), nullptr);
  EXPECT_EQ(opened.reader.GetObject(-3, nullptr), nullptr);
}

TEST(DirectAccessReaderTest, PrepareTrailerForARewrittenFile) {
  const std::string file = test::BuildPdf(kThreeObjects);
  {
    TOpened opened(file);
    int created = 0;
    opened.reader.OnIDCreated = [&](TSmartPDFReader&) { ++created; };
    opened.reader.PrepareTrailer();
    const TPDFArray* id = pdf_cast<TPDFArray>(opened.reader.Trailer()->GetValue("ID"));
    ASSERT_NE(id, nullptr);
    ASSERT_EQ(id->Count(), 2);
    EXPECT_EQ(pdf_cast<TPDFString>(id->GetItem(0))->GetValue().size(), 16u);
    EXPECT_EQ(pdf_cast<TPDFString>(id->GetItem(0))->GetValue(), pdf_cast<TPDFString>(id->GetItem(1))->GetValue());
    EXPECT_EQ(pdf_cast<TPDFString>(id->GetItem(0))->WriteMode(), TPDFString::kHexadecimal);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(opened.reader.Trailer()->GetIntegerValue("Size", 0), 4);
  }
  // A two-string /ID keeps its first string; keys of update chains and hybrid sections go.
  const std::string updated =
      AppendUpdate(test::ReplaceFirst(file, "/Root 1 0 R", "/Root 1 0 R /ID [ <0102> <0304> ]"), {{3, "<< /Type /Page >>"}},
                   "/ID [ <0102> <0304> ] /XRefStm 12 /Encrypt 9 0 R");
  TOpened opened(updated);
  opened.reader.PrepareTrailer();
  TPDFDictionary* trailer = opened.reader.Trailer();
  const TPDFArray* id = pdf_cast<TPDFArray>(trailer->GetValue("ID"));
  EXPECT_EQ(pdf_cast<TPDFString>(id->GetItem(0))->GetValue(), "\x01\x02");
  EXPECT_EQ(pdf_cast<TPDFString>(id->GetItem(1))->GetValue().size(), 16u);
  for (const char* key : {"Prev", "XRefStm", "Type", "W", "Index", "Length", "Filter"})
    EXPECT_EQ(trailer->GetValue(key), nullptr) << key;
  EXPECT_NE(trailer->GetValue("Encrypt"), nullptr);
  EXPECT_NE(trailer->GetValue("Root"), nullptr);
}

// A cross-reference stream section for the objects of a file built without a table: /W [ 1 2 1 ].
std::string WithXRefStream(std::vector<std::string> objects, const std::string& rowsFor, const std::string& extra = "") {
  std::string file = test::BuildPdf(objects);
  file.erase(file.find("xref\n"));
  std::string rows = rowsFor;
  const std::size_t xref = file.size();
  const int number = static_cast<int>(objects.size()) + 1;
  file += std::to_string(number) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(number + 1) +
          " /W [ 1 2 1 ] /Root 1 0 R " + extra + " /Length " + std::to_string(rows.size()) + " >>\nstream\n" + rows +
          "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return file;
}

std::string Row(int type, int value1, int value2) {
  return {static_cast<char>(type), static_cast<char>(value1 >> 8), static_cast<char>(value1 & 0xFF),
          static_cast<char>(value2)};
}

TEST(DirectAccessReaderTest, CrossReferenceStreamsAndObjectStreams) {
  // Objects 2 and 3 live in object stream 4; entry 5 has an unknown type.
  const std::string pages = "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>";
  const std::string header = "2 0 3 " + std::to_string(pages.size()) + " ";
  const std::string packed = header + pages + "<< /Type /Page /Parent 2 0 R >>";
  std::string objects0 = "<< /Type /Catalog /Pages 2 0 R >>";
  std::vector<std::string> objects = {objects0, "null", "null",
                                      test::StreamBody("/Type /ObjStm /N 2 /First " + std::to_string(header.size()) +
                                                           " /Filter /FlateDecode",
                                                       FlateCompressText(packed)),
                                      "(five)"};
  std::string file = test::BuildPdf(objects);
  auto offset = [&](int n) { return static_cast<int>(file.find("\n" + std::to_string(n) + " 0 obj") + 1); };
  std::string rows = Row(0, 0, 255) + Row(1, offset(1), 0) + Row(2, 4, 0) + Row(2, 4, 1) + Row(1, offset(4), 0) +
                     Row(7, 0, 0) + Row(1, 0, 0);
  const std::string withStream = WithXRefStream(objects, rows);
  TOpened opened(withStream);
  ASSERT_EQ(opened.reader.Status(), TSmartPDFReader::kLoaded);
  EXPECT_TRUE(opened.reader.HasXRefStream());
  EXPECT_TRUE(opened.reader.IsCompressed(3));
  EXPECT_FALSE(opened.reader.IsCompressed(4));
  EXPECT_EQ(opened.reader.GetGeneration(3), 0);
  EXPECT_NE(Text(opened.reader, 3).find("/Parent 2 0 R"), std::string::npos);
  EXPECT_NE(Text(opened.reader, 2).find("/Count 1"), std::string::npos);
  // An entry of an unknown type tells nothing: the object is found among the objects themselves.
  EXPECT_EQ(Text(opened.reader, 5), "(five)");
  EXPECT_EQ(opened.reader.Trailer()->GetTypeName(), "XRef");

  // A compressed entry whose index the object stream does not hold; a stream that claims to be itself.
  rows = Row(0, 0, 255) + Row(1, offset(1), 0) + Row(2, 4, 7) + Row(2, 3, 0) + Row(2, 4, 0);
  TOpened broken(WithXRefStream(objects, rows));
  EXPECT_EQ(Text(broken.reader, 2), "<nil>");
  EXPECT_EQ(Text(broken.reader, 3), "<nil>");
  EXPECT_EQ(Text(broken.reader, 4), "<nil>");
}

TEST(DirectAccessReaderTest, HybridSectionsFillWhatTheirTableLeftFree) {
  // The table lists object 2 as free; its hybrid stream says it is compressed in object stream 4.
  const std::string header = "2 0 ";
  const std::string packed = header + "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 /Hybrid true >>";
  std::string file = test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "null", kThreeObjects[2],
                                     test::StreamBody("/Type /ObjStm /N 1 /First 4", packed)});
  const std::size_t xref = file.find("xref\n");
  std::string body = file.substr(0, xref);
  const int xrefStream = static_cast<int>(body.size());
  const std::string rows = Row(0, 0, 255) + Row(2, 4, 0);
  body += "5 0 obj\n<< /Type /XRef /Size 6 /Index [ 1 2 ] /W [ 1 2 1 ] /Length " + std::to_string(rows.size()) +
          " >>\nstream\n" + rows + "\nendstream\nendobj\n";
  std::string table = file.substr(xref);
  table = test::ReplaceFirst(table, table.substr(table.find('\n', 5) + 41, 20), "0000000000 00001 f \n");
  table = test::ReplaceFirst(table, "/Root 1 0 R", "/Root 1 0 R /XRefStm " + std::to_string(xrefStream));
  const std::size_t tableAt = body.size();
  table.replace(table.rfind("startxref\n") + 10, std::string::npos, std::to_string(tableAt) + "\n%%EOF\n");
  TOpened opened(body + table);
  ASSERT_EQ(opened.reader.Status(), TSmartPDFReader::kLoaded);
  EXPECT_NE(Text(opened.reader, 2).find("/Hybrid true"), std::string::npos);
  EXPECT_FALSE(opened.reader.HasXRefStream());
  EXPECT_EQ(opened.reader.Trailer()->GetTypeName(), "");
}

TEST(DirectAccessReaderTest, HostileFilesEndCleanly) {
  const std::string file = test::BuildPdf(kThreeObjects);
  const std::size_t xref = file.find("xref\n");
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      // /Prev back to its own section.
      {"looping /Prev", test::ReplaceFirst(file, "/Root 1 0 R", "/Root 1 0 R /Prev " + std::to_string(xref))},
      // A subsection numbered far beyond anything the file can hold.
      {"huge first number", test::ReplaceFirst(file, "xref\n0 4\n", "xref\n2000000000 4\n")},
      {"huge count", test::ReplaceFirst(file, "xref\n0 4\n", "xref\n0 999999999\n")},
      // A stream whose /Length is the stream itself, and an object whose offset points into another.
      {"self length", test::BuildPdf({kThreeObjects[0], kThreeObjects[1], "<< /Length 3 0 R >>\nstream\nabc\nendstream"})},
      {"wrong offset", test::ReplaceFirst(file, "0000000015 00000 n", "0000000018 00000 n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOpened opened(c.bytes);
    EXPECT_LE(opened.reader.MaxObjectNumber(), 10);
    for (std::int32_t n = 0; n <= opened.reader.MaxObjectNumber() + 1; ++n) Text(opened.reader, n);
    opened.reader.PrepareTrailer();
  }
}

}  // namespace
}  // namespace pvx
