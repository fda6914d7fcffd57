/*
 * Exercises the numbering and byte layout of a written PDF, from padding a single number to a
 * complete document. The central test registers objects in a list, writes header, objects and
 * trailer to a memory stream, and compares the bytes with text built by hand. The object positions
 * recorded during writing are what tie the parts together, since the cross-reference table is made
 * from them. An external checker then reads the same bytes.
 */
#include "workbench/image_pdf/pdf_file_layout.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace pvx {
namespace {

std::unique_ptr<TIEPDFObject> NameOf(const char* name) { return std::make_unique<TIEPDFNameObject>(name); }
std::unique_ptr<TIEPDFObject> RefTo(std::int32_t number) { return std::make_unique<TIEPDFRefObject>(number); }

// The width is a minimum: text of 11 characters asked to fill 10 comes back whole, because cutting
// digits would change an offset.
TEST(IEPDFFileLayoutTest, PadLeft) {
  EXPECT_EQ(PadLeft("1234", 10, '0'), "0000001234");
  EXPECT_EQ(PadLeft("12345678901", 10, '0'), "12345678901");
  EXPECT_EQ(PadLeft("", 3, ' '), "   ");
}

TEST(IEPDFFileLayoutTest, RegisteringNumbersObjectsInOrder) {
  TIEPDFObjectList list;
  EXPECT_EQ(RegisterPDFObject(list, NameOf("A")).Number, 1);
  EXPECT_EQ(RegisterPDFObject(list, NameOf("B")).Number, 2);
  // Numbers start at 1 while the list starts at 0, so object n sits at index n - 1.
  EXPECT_EQ(list[1]->Number, 2);
}

// A one-page document written through the layout, exactly and as other readers see it.
TEST(IEPDFFileLayoutTest, WholeFileIsExactAndReadable) {
  TIEPDFObjectList list;
  auto catalog = std::make_unique<TIEPDFDictionaryObject>();
  catalog->AddEntry("Type", NameOf("Catalog"));
  // References are plain numbers and may point forward. Object 2 is not registered yet, so the
  // registrations below must keep their order: catalog 1, pages 2, page 3, contents 4, info 5.
  catalog->AddEntry("Pages", RefTo(2));
  RegisterPDFObject(list, std::move(catalog));
  auto pages = std::make_unique<TIEPDFDictionaryObject>();
  pages->AddEntry("Type", NameOf("Pages"));
  auto kids = std::make_unique<TIEPDFArrayObject>();
  kids->Items.push_back(RefTo(3));
  pages->AddEntry("Kids", std::move(kids));
  pages->AddEntry("Count", std::make_unique<TIEPDFNumericObject>(1));
  RegisterPDFObject(list, std::move(pages));
  auto page = std::make_unique<TIEPDFDictionaryObject>();
  page->AddEntry("Type", NameOf("Page"));
  page->AddEntry("Parent", RefTo(2));
  auto box = std::make_unique<TIEPDFArrayObject>();
  for (const double value : {0.0, 0.0, 200.0, 100.5}) box->Items.push_back(std::make_unique<TIEPDFNumericObject>(value));
  page->AddEntry("MediaBox", std::move(box));
  page->AddEntry("Contents", RefTo(4));
  RegisterPDFObject(list, std::move(page));
  RegisterPDFObject(list, std::make_unique<TIEPDFStreamObject>("0 0 m 100 50 l S"));
  auto info = std::make_unique<TIEPDFDictionaryObject>();
  info->AddEntry("Title", std::make_unique<TIEPDFStringObject>("Scan (1)"));
  const TIEPDFObject& infoObject = RegisterPDFObject(list, std::move(info));

  TMemoryStream stream;
  // The order matters: writing the objects sets each Position, which the cross-reference table
  // then prints.
  WritePDFHeader(stream);
  WritePDFObjects(stream, list);
  WritePDFXrefTrailer(stream, list, infoObject);

  const std::string expected =
      "%PDF-1.4\n%\xC8\xD2\xF0\xFE\n"
      "1 0 obj\n<< /Type /Catalog\n/Pages 2 0 R\n>>\nendobj\n"
      "2 0 obj\n<< /Type /Pages\n/Kids [3 0 R ]\n/Count 1\n>>\nendobj\n"
      "3 0 obj\n<< /Type /Page\n/Parent 2 0 R\n/MediaBox [0 0 200 100.5 ]\n/Contents 4 0 R\n>>\nendobj\n"
      "4 0 obj\n<< /Length 16\n>>\nstream\n0 0 m 100 50 l S\nendstream\nendobj\n"
      "5 0 obj\n<< /Title (Scan \\(1\\))\n>>\nendobj\n";
  // A fatal assertion, because substr below throws if the output is shorter than the expected
  // text.
  ASSERT_EQ(stream.Data().substr(0, expected.size()), expected);
  const std::size_t xref = expected.size();
  const std::string trailer = stream.Data().substr(xref);
  // Six entries: the free entry 0 and the five objects. Each takes exactly 20 bytes, counting the
  // space before the newline. The header is 15 bytes long, so object 1 gets "0000000015 00000 n ".
  std::string table = "xref\n0 6\n0000000000 65535 f \n";
  for (const auto& object : list) table += PadLeft(std::to_string(object->Position), 10, '0') + " 00000 n \n";
  EXPECT_EQ(trailer, table + "trailer\n<< /Size 6\n/Root 1 0 R\n/Info 5 0 R\n>>\nstartxref\n" + std::to_string(xref) +
                         "\n%%EOF\n");
  // Each object's position is where its "n 0 obj" line starts.
  for (const auto& object : list)
    EXPECT_EQ(stream.Data().substr(object->Position, 8), std::to_string(object->Number) + " 0 obj\n");

  test::TTempDir dir;
  test::WriteFileBytes(dir.File("out.pdf"), stream.Data());
  // Needs qpdf on the machine. Error output is merged in, so a failure shows the checker's
  // messages.
  const auto check = test::RunCommand("qpdf --check " + test::ShellQuote(dir.File("out.pdf")) + " 2>&1");
  EXPECT_EQ(check.Status, 0) << check.Output;
  EXPECT_NE(check.Output.find("No syntax or stream encoding errors"), std::string::npos) << check.Output;
}

// A stream that takes nothing: every write fails loudly instead of leaving a short file unnoticed.
class FullStream : public TMemoryStream {
public:
  // Reports zero bytes taken and does not throw, so the exception expected below has to come from
  // the code that checks this count.
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
};

TEST(IEPDFFileLayoutTest, FailedWritesRaise) {
  FullStream stream;
  EXPECT_THROW(WritePDFHeader(stream), std::runtime_error);
}

}  // namespace
}  // namespace pvx
