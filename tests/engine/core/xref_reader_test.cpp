#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/flate.h"
#include "engine/core/xref_reader.h"
#include "tests/support/pdf_builder.h"

namespace pvx {
namespace {

// What the reader reported, in order.
struct Recorder {
  std::vector<std::string> events;

  void Attach(TPDFXRefReader& reader) {
    reader.OnEntry = [this](std::int32_t number, std::int64_t value1, char type, std::int32_t value2) {
      events.push_back(std::to_string(number) + type + std::to_string(value1) + "/" + std::to_string(value2));
    };
    reader.OnTrailer = [this](const std::string& text) { events.push_back("trailer"); };
    reader.OnSection = [this](std::int64_t offset) { events.push_back("section " + std::to_string(offset)); };
  }
};

// What the reader reports reading the file from its start offset, which must succeed.
std::vector<std::string> EventsOf(const std::string& file) {
  TByteViewStream stream(file);
  TPDFXRefReader reader(stream);
  Recorder recorder;
  recorder.Attach(reader);
  EXPECT_TRUE(reader.ReadSection(reader.FindStartXRef()));
  return recorder.events;
}

std::int64_t StartXRef(const std::string& file) {
  TByteViewStream stream(file);
  return TPDFXRefReader(stream).FindStartXRef();
}

TEST(XRefReaderTest, FindsTheStartOffsetAfterTheLastStartxref) {
  const std::string body(3000, 'x');
  const struct {
    std::string tail;
    std::int64_t expected;
  } cases[] = {
      {"startxref\n1234\n%%EOF\n", 1234},
      {"startxref\r\n% a comment\r\n1234\r\n%%EOF", 1234},
      {"startxref\n12\n34\n%%EOF\n", 34},
      {"startxref\n1234 % trailing comment\n%%EOF\n", 1234},
      {"startxref\n1\n%%EOF\nstartxref\n1234\n%%EOF\n", 1234},
      {"startxref\n1234\n%%E", 1234},  // cut inside the end marker
      {"startxref\n1234\n", 0},        // no end marker at all
      {"1234\n%%EOF\n", 0},            // no startxref before the marker
      {"startxref\n-5\n%%EOF\n", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(StartXRef(body + c.tail), c.expected) << c.tail;
  // The keyword and the marker straddle the backwards search windows.
  EXPECT_EQ(StartXRef(body + "startxref\n777\n" + std::string(1500, ' ') + "%%EOF"), 777);
}

TEST(XRefReaderTest, ReadsTablesWithOddEntryLayouts) {
  const std::string file =
      "%PDF-1.4\n"
      "xref\n"
      "1 3\n"
      "0000000010 00000 n\n"            // 19-byte entries
      "0000000020 00001 n\n"
      "0000000030 00000 f\n"
      "7 2\r\n"
      "0000000040 00000 n\r\n\r\n"       // extra end-of-line bytes
      "0000000050 00000 n \r\n"
      "9 0\n"                           // count 0 ends the table
      "trailer\n<< /Size 10 >>\nstartxref\n9\n%%EOF\n";
  EXPECT_EQ(EventsOf(file), (std::vector<std::string>{"section 9", "1n10/0", "2n20/1", "3f30/0", "7n40/0", "8n50/0",
                                                       "trailer"}));
}

TEST(XRefReaderTest, TableEntriesWithWordsAfterTheTypeAndBlankLines) {
  // As some producers write them (qpdf's suite has such a file): whatever follows the type on its line is
  // no entry, and blank lines between entries are no entries either.
  const std::string file =
      "%PDF-1.3\n"
      "xref\n"
      "0 4\n"
      "0000000000 65535 f don't panic \n"
      "0000000009 00000 n life is too short \n"
      "\n\n\n"
      "0000000063 00000 n \n"
      "  135 0 n\n"
      "trailer <<\n  /Size 4\n>>\nstartxref\n9\n%%EOF\n";
  EXPECT_EQ(EventsOf(file), (std::vector<std::string>{"section 9", "0f0/65535", "1n9/0", "2n63/0", "3n135/0",
                                                       "trailer"}));
}

TEST(XRefReaderTest, CommentLinesTakeNoRowAndEndNoSubsection) {
  // As pdf.js's filled-background.pdf holds one (a hundred thousand digits of pi): the rows after a comment
  // keep their numbers, and the subsections after one are still read.
  const std::string file = "%PDF-1.4\n"
                           "xref\n"
                           "0 3\n"
                           "0000000000 65535 f \n"
                           "% a comment line\n"
                           "0000000010 00000 n \n"
                           "% " + std::string(5000, '3') + "\r\n"
                           "0000000020 00000 n \n"
                           "% before the next subsection\r"
                           "7 1\n"
                           "0000000070 00000 n \n"
                           "% before the trailer\n"
                           "trailer\n<< /Size 8 >>\nstartxref\n9\n%%EOF\n";
  EXPECT_EQ(EventsOf(file), (std::vector<std::string>{"section 9", "0f0/65535", "1n10/0", "2n20/0", "7n70/0",
                                                       "trailer"}));
}

TEST(XRefReaderTest, SectionOffsetsThatMissTheSectionByAFewBytes) {
  // An older revision's tail, then a cross-reference stream: offsets on the white space before the stream
  // and on the end marker in front of it (whose look-back window starts inside "startxref") find it.
  const std::string head = "%PDF-1.5\nstartxref\n116\n%%EOF\n\n";
  const std::size_t object = head.size();
  const std::string file = head + "5 0 obj\n<< /Type /XRef /Size 6 /W [ 1 1 1 ] /Index [ 5 1 ] /Length 3 >>\nstream\n" +
                           std::string("\x01\x09\x00", 3) + "\nendstream\nendobj\n";
  for (std::size_t before = 0; before <= 7; ++before) {
    TByteViewStream stream(file);
    TPDFXRefReader reader(stream);
    Recorder recorder;
    recorder.Attach(reader);
    const std::int64_t offset = static_cast<std::int64_t>(object - before);
    EXPECT_TRUE(reader.ReadSection(offset)) << before;
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"section " + std::to_string(offset), "5n9/0", "trailer"}))
        << before;
  }
  // A table whose offset falls on the blank line before "xref".
  const std::string table = "%PDF-1.4\n\n\nxref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 >>\n";
  TByteViewStream stream(table);
  EXPECT_TRUE(TPDFXRefReader(stream).ReadSection(9));
}

TEST(XRefReaderTest, ReadsStreamsWithIndexAndWidths) {
  // /W [1 2 1], /Index [0 3 10 2]: entries 0, 1, 2, 10, 11.
  const std::string rows = std::string("\x00\x00\x00\xFF", 4) + std::string("\x01\x00\x0F\x00", 4) +
                           std::string("\x02\x00\x05\x03", 4) + std::string("\x01\x01\x00\x02", 4) +
                           std::string("\x07\x00\x01\x00", 4);
  const std::string data = FlateCompressText(rows);
  std::string file = "%PDF-1.5\n";
  const std::size_t offset = file.size();
  file += "12 0 obj\n<< /Type /XRef /Size 12 /W [ 1 2 1 ] /Index [ 0 3 10 2 ] /Filter /FlateDecode /Length " +
          std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\nstartxref\n" +
          std::to_string(offset) + "\n%%EOF\n";
  EXPECT_EQ(EventsOf(file), (std::vector<std::string>{"section " + std::to_string(offset), "0f0/255", "1n15/0",
                                                       "2c5/3", "10n256/2", "11 0/0", "trailer"}));

  // /W [0 2 0]: every entry is in use with generation 0.
  const std::string narrow = std::string("\x00\x10\x00\x20", 4);
  file = "%PDF-1.5\n1 0 obj\n<< /Type /XRef /Size 2 /W [ 0 2 0 ] /Length 4 >>\nstream\n" + narrow +
         "\nendstream\nendobj\nstartxref\n9\n%%EOF\n";
  TByteViewStream narrowStream(file);
  TPDFXRefReader narrowReader(narrowStream);
  Recorder narrowRecorder;
  narrowRecorder.Attach(narrowReader);
  EXPECT_TRUE(narrowReader.ReadSection(narrowReader.FindStartXRef()));
  EXPECT_EQ(narrowRecorder.events, (std::vector<std::string>{"section 9", "0n16/0", "1n32/0", "trailer"}));
}

TEST(XRefReaderTest, HybridFilesReportTableThenStreamThenPrevious) {
  std::string file = "%PDF-1.5\n";
  const std::size_t older = file.size();
  file += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 >>\n";
  const std::size_t hybrid = file.size();
  file += "5 0 obj\n<< /Type /XRef /Size 6 /W [ 1 1 1 ] /Index [ 5 1 ] /Length 3 >>\nstream\n" +
          std::string("\x01\x09\x00", 3) + "\nendstream\nendobj\n";
  const std::size_t newest = file.size();
  file += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 6 /XRefStm " + std::to_string(hybrid) + " /Prev " +
          std::to_string(older) + " >>\nstartxref\n" + std::to_string(newest) + "\n%%EOF\n";
  TByteViewStream stream(file);
  TPDFXRefReader reader(stream);
  Recorder recorder;
  recorder.Attach(reader);
  EXPECT_TRUE(reader.ReadSection(reader.FindStartXRef()));
  EXPECT_TRUE(reader.HasXRefStm);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"section " + std::to_string(newest), "0f0/65535", "trailer",
                                      "section " + std::to_string(hybrid), "5n9/0", "trailer",
                                      "section " + std::to_string(older), "0f0/65535", "trailer"}));
}

TEST(XRefReaderTest, DamagedChainsFailOrEndWithoutLooping) {
  const std::string table = "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /Prev ";
  // A damaged older section fails the read of the newest one.
  std::string file = "%PDF-1.4\n";
  const std::size_t newest = file.size();
  file += table + "5000 >>\nstartxref\n9\n%%EOF\n";
  TByteViewStream damaged(file);
  TPDFXRefReader damagedReader(damaged);
  Recorder recorder;
  recorder.Attach(damagedReader);
  EXPECT_FALSE(damagedReader.ReadSection(newest));
  ASSERT_GE(recorder.events.size(), 2u);
  EXPECT_EQ(recorder.events[recorder.events.size() - 2], "section -5000");
  EXPECT_EQ(recorder.events.back(), "section -9");

  // /Prev naming the section itself ends the walk.
  file = "%PDF-1.4\n" + table + "9 >>\nstartxref\n9\n%%EOF\n";
  TByteViewStream looping(file);
  TPDFXRefReader loopingReader(looping);
  EXPECT_TRUE(loopingReader.ReadSection(loopingReader.FindStartXRef()));

  // "startxref" seen through the look-back window is not a table.
  file = "%PDF-1.4\nstartxref\n0\n%%EOF\n";
  TByteViewStream startxref(file);
  EXPECT_FALSE(TPDFXRefReader(startxref).ReadSection(11));
}

}  // namespace
}  // namespace pvx
