#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_files.h"
#include "engine/core/direct_access_writer.h"
#include "engine/core/flate.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

struct TOpened {
  explicit TOpened(std::string bytes) : stream(std::move(bytes)), reader(stream), document(reader) {}
  TMemoryStream stream;
  TSmartPDFReader reader;
  TSmartPDFDocument document;
};

std::string Page(int parent, const std::string& extra = "") {
  return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R " + extra + " >>";
}

// Five pages: 3 and 4 under node 2 (with /Count 1 on a node of one page), 5 to 7 under node 8.
std::string FivePages(const std::string& rootExtra = "") {
  return test::BuildPdf({
      "<< /Type /Catalog /Pages 9 0 R " + rootExtra + " >>",
      "<< /Type /Pages /Parent 9 0 R /Kids [ 3 0 R 10 0 R ] /Count 2 /Rotate 90 >>",
      Page(2, "/MediaBox [ 0 0 100 100 ] /CropBox [ 0 0 50 50 ]"),
      Page(10),
      Page(8, "/Contents 11 0 R"),
      Page(8),
      Page(8),
      "<< /Type /Pages /Parent 9 0 R /Kids [ 5 0 R 6 0 R 7 0 R ] /Count 3 >>",
      "<< /Type /Pages /Kids [ 2 0 R 8 0 R ] /Count 5 /MediaBox [ 0 0 612 792 ] >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R ] /Count 1 >>",
      test::StreamBody("", "0 0 m 10 10 l S"),
  });
}

TEST(DirectAccessDocumentTest, FindsPagesThroughTheTree) {
  TOpened opened(FivePages());
  TSmartPDFDocument& document = opened.document;
  EXPECT_EQ(document.PageCount(), 5);
  const int expected[] = {3, 4, 5, 6, 7};
  for (int n = 1; n <= 5; ++n) {
    const TPDFIndRef* found = document.FindPageRef(n);
    ASSERT_NE(found, nullptr) << n;
    EXPECT_EQ(found->ObjectNumber(), expected[n - 1]);
    EXPECT_EQ(found->Structure(), &document.Structure());
    // One page after another, and out of order.
    EXPECT_EQ(document.GetPageRef(n)->ObjectNumber(), expected[n - 1]);
  }
  EXPECT_EQ(document.GetPageRef(2)->ObjectNumber(), 4);
  for (const int n : {0, -1, 6}) EXPECT_EQ(document.FindPageRef(n), nullptr) << n;

  EXPECT_EQ(pdf_cast<TPDFNumeric>(document.GetPageAttribute(document.FindPageRef(2), "Rotate"))->GetValue(), 90);
  EXPECT_EQ(document.PageHeight(document.FindPageRef(1)), 100);
  EXPECT_EQ(document.PageHeight(document.FindPageRef(4)), 792);
  EXPECT_EQ(document.GetPageAttribute(document.FindPageRef(4), "Rotate"), nullptr);
}

TEST(DirectAccessDocumentTest, LoopingTreesAndWrongCountsEndTheWalk) {
  const struct {
    std::string name;
    std::vector<std::string> objects;
    int pageCount;
  } cases[] = {
      {"no /Count", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] >>", Page(2)}, 1},
      // The count is that of the pages reached, whatever /Count says.
      {"count beyond the objects",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 2147483647 >>", Page(2)}, 1},
      {"count too small",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 1 >>", Page(2), Page(2)},
       2},
      // A node among its own kids, and a page whose parent chain loops.
      {"kids loop",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 2 0 R 3 0 R ] /Count 9 >>", Page(4)}, 1},
      {"parent loop",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>", Page(4),
        "<< /Type /Pages /Parent 3 0 R >>"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOpened opened(test::BuildPdf(c.objects));
    TSmartPDFDocument& document = opened.document;
    EXPECT_EQ(document.PageCount(), c.pageCount);
    for (int n = 1; n <= 4; ++n) {
      TPDFIndRef* page = document.GetPageRef(n);
      document.GetPageAttribute(page, "MediaBox");
      document.PageHeight(page);
    }
    document.FixPageAttributes();
    TParvixPageList pages = {1, 2, 1};
    document.SelectPages(pages);
  }
}

TEST(DirectAccessDocumentTest, PagesAreFoundAsTheTreeListsThem) {
  const struct {
    std::string name;
    std::string file;
    std::vector<std::int32_t> pages;  // object numbers, in page order
  } cases[] = {
      {"inner /Count overstated", test::OverstatedCountPdf(), {4, 5, 6}},
      {"page listed twice", test::PageListedTwicePdf(), {3, 4, 3}},
      {"/Pages node listed twice",
       test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R 3 0 R ] /Count 2 >>",
                       "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R ] /Count 1 >>", Page(3)}),
       {4}},
      {"node among its own descendants",
       test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 3 >>",
                       "<< /Type /Pages /Parent 2 0 R /Kids [ 2 0 R 4 0 R 3 0 R ] /Count 3 >>", Page(3)}),
       {4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOpened opened(c.file);
    TSmartPDFDocument& document = opened.document;
    const auto count = static_cast<std::int32_t>(c.pages.size());
    ASSERT_EQ(document.PageCount(), count);
    for (std::int32_t n = count; n >= 1; --n) {
      const TPDFIndRef* page = document.FindPageRef(n);
      ASSERT_NE(page, nullptr) << n;
      EXPECT_EQ(page->ObjectNumber(), c.pages[static_cast<std::size_t>(n - 1)]) << n;
    }
    EXPECT_EQ(document.FindPageRef(count + 1), nullptr);

    // Every page is selected; a page object listed again becomes a copy of its own.
    TParvixPageList all;
    for (std::int32_t n = 1; n <= count; ++n) all.push_back(n);
    document.SelectPages(all);
    const TPDFArray* kids = pdf_cast<TPDFArray>(document.Pages()->GetValue("Kids"));
    ASSERT_NE(kids, nullptr);
    EXPECT_EQ(kids->Count(), count);
    EXPECT_EQ(document.PageCount(), count);
  }
}

TEST(DirectAccessDocumentTest, PageContentJoinsItsPartsUpToTheRenderersBound) {
  const auto pageWith = [](const std::string& contents, const std::string& part) {
    return test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                           Page(2, "/Contents " + contents), part, test::StreamBody("", " S")});
  };
  TOpened plain(pageWith("[ 4 0 R 5 0 R 4 0 R ]", test::StreamBody("", "0 0 m")));
  std::string content;
  plain.document.GetPageContent(plain.document.GetPageRef(1), nullptr, content);
  EXPECT_EQ(content, "0 0 m S0 0 m");

  // A small bomb repeated in the array: the parts stop adding at what the renderer would read.
  const std::string bomb = FlateCompressText(std::string(kMaxContentSize / 3, ' '));
  std::string parts;
  for (int i = 0; i < 1000; ++i) parts += "4 0 R ";
  TOpened hostile(pageWith("[ " + parts + "]", test::StreamBody("/Filter /FlateDecode", bomb)));
  hostile.document.GetPageContent(hostile.document.GetPageRef(1), nullptr, content);
  EXPECT_EQ(std::ssize(content), kMaxContentSize);
}

TEST(DirectAccessDocumentTest, FormsAndChangedObjects) {
  // A form dictionary written into the catalogue becomes an object of its own, completed with /CO and /DR.
  TOpened opened(test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ ] >> >>",
                                 "<< /Type /Pages /Kids [ ] /Count 0 >>"}));
  TSmartPDFDocument& document = opened.document;
  ASSERT_TRUE(document.HasAcroForm());
  EXPECT_EQ(document.AcroFormRef()->ObjectNumber(), 3);
  EXPECT_EQ(document.MaxObjectNumber(), 3);
  EXPECT_EQ(document.GetObject(3, nullptr), document.AcroForm());
  EXPECT_NE(document.GetObject(1, nullptr)->SaveToString().find("/AcroForm 3 0 R"), std::string::npos);
  EXPECT_EQ(document.AcroForm()->SaveToString(), "<<\n/Fields [ ]\n/CO [ ]\n/DR <<\n>>\n>>\n");
  ASSERT_NE(document.Form(), nullptr);
  EXPECT_NE(document.Form()->CO(), nullptr);

  // A new object takes the next number, and registering a number again replaces its object.
  TPDFIndRef* added = document.AddNewObject(document.Structure().NewNumeric(7));
  EXPECT_EQ(added->ObjectNumber(), 4);
  EXPECT_EQ(document.SetChangedObject(4, document.Structure().NewNumeric(8)), 2);
  EXPECT_EQ(document.GetObject(4, nullptr)->SaveToString(), "8");
  EXPECT_EQ(document.MaxObjectNumber(), 4);

  // Without a form, EnsureAcroForm makes one with empty /Fields and /CO.
  TOpened bare(FivePages());
  EXPECT_FALSE(bare.document.HasAcroForm());
  bare.document.EnsureAcroForm();
  ASSERT_TRUE(bare.document.HasAcroForm());
  EXPECT_EQ(bare.document.AcroFormRef()->ObjectNumber(), 12);
  EXPECT_EQ(bare.document.GetFieldsArray()->Count(), 0);
  EXPECT_FALSE(bare.document.GetNeedAppearances());
}

TEST(DirectAccessDocumentTest, FixPageAttributesWritesInheritedValuesIntoPages) {
  TOpened opened(FivePages());
  TSmartPDFDocument& document = opened.document;
  document.FixPageAttributes();
  const struct {
    int page;
    std::string mediaBox, cropBox;
    int rotate;
  } cases[] = {
      {3, "[ 0 0 100 100 ]", "[ 0 0 50 50 ]", 90},
      {4, "[ 0 0 612 792 ]", "[ 0 0 612 792 ]", 90},
      {5, "[ 0 0 612 792 ]", "[ 0 0 612 792 ]", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    // Written from memory: the registered page is what every lookup gives.
    const TPDFDictionary* page = pdf_cast<TPDFDictionary>(document.GetObject(c.page, nullptr));
    TPDFStructure fresh;
    EXPECT_NE(opened.reader.GetObject(c.page, &fresh), page);
    EXPECT_EQ(page->GetValue("MediaBox")->SaveToString(), c.mediaBox);
    EXPECT_EQ(page->GetValue("CropBox")->SaveToString(), c.cropBox);
    EXPECT_EQ(page->GetIntegerValue("Rotate", -1), c.rotate);
  }
}

TEST(DirectAccessDocumentTest, SelectPagesKeepsOnlyTheListedPages) {
  // The one outline item leads to page 7, which is not kept: the outline goes, and nothing of page 7 is
  // written.
  TOpened withOutline(test::BuildPdf({
      "<< /Type /Catalog /Pages 9 0 R /Outlines 12 0 R >>",
      "<< /Type /Pages /Parent 9 0 R /Kids [ 3 0 R 10 0 R ] /Count 2 /Rotate 90 >>",
      Page(2, "/MediaBox [ 0 0 100 100 ]"),
      Page(10),
      Page(8, "/Contents 11 0 R"),
      Page(8),
      Page(8, "/Contents 14 0 R"),
      "<< /Type /Pages /Parent 9 0 R /Kids [ 5 0 R 6 0 R 7 0 R ] /Count 3 >>",
      "<< /Type /Pages /Kids [ 2 0 R 8 0 R ] /Count 5 /MediaBox [ 0 0 612 792 ] >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R ] /Count 1 >>",
      test::StreamBody("", "0 0 m 10 10 l S"),
      "<< /Type /Outlines /First 13 0 R /Last 13 0 R /Count 1 >>",
      "<< /Title (To five) /Parent 12 0 R /Dest [ 7 0 R /Fit ] >>",
      test::StreamBody("", "1 1 m 20 20 l S"),
  }));
  TSmartPDFDocument& document = withOutline.document;
  std::vector<int> progress;
  document.OnProgress = [&](int percent) { progress.push_back(percent); };
  document.SelectPages({2, 3});
  const TPDFDictionary* pages = document.Pages();
  EXPECT_EQ(pages->GetValue("Kids")->SaveToString(), "[ 4 0 R 5 0 R ]");
  EXPECT_EQ(pages->GetIntegerValue("Count", 0), 2);
  for (const int number : {4, 5}) {
    const TPDFDictionary* page = pdf_cast<TPDFDictionary>(document.GetObject(number, nullptr));
    EXPECT_EQ(page->GetValue("Parent")->SaveToString(), "9 0 R");
    // Attributes of the old intermediate nodes are now the page's own.
    EXPECT_EQ(page->GetIntegerValue("Rotate", -1), number == 4 ? 90 : -1);
    EXPECT_EQ(page->GetValue("MediaBox")->SaveToString(), "[ 0 0 612 792 ]");
  }
  std::vector<std::int32_t> needed;
  for (std::int32_t i = 1; i <= document.NeededObjectCount(); ++i) needed.push_back(document.NeededObject(i));
  std::sort(needed.begin(), needed.end());
  EXPECT_EQ(needed, (std::vector<std::int32_t>{1, 4, 5, 9, 11}));
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 100);
  EXPECT_EQ(document.NeededObject(0), 0);
  EXPECT_EQ(document.NeededObject(99), 0);
}

TEST(DirectAccessDocumentTest, LongAndLoopingOutlineChainsAreCollected) {
  // 20,000 outline items, each leading to the kept page, in one /Next chain whose last item points back at the
  // first.
  const int items = 20000;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                                      "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>", Page(2),
                                      "<< /Type /Outlines /First 5 0 R /Last " + std::to_string(4 + items) + " 0 R >>"};
  for (int i = 0; i < items; ++i) {
    const int next = i + 1 < items ? 6 + i : 5;
    objects.push_back("<< /Title (x) /Parent 4 0 R /Dest [ 3 0 R /Fit ] /Next " + std::to_string(next) + " 0 R >>");
  }
  TOpened opened(test::BuildPdf(objects));
  opened.document.SelectPages({1});
  EXPECT_EQ(opened.document.NeededObjectCount(), 4 + items);
  std::vector<TPDFIndRef*> top;
  opened.document.CollectTopOutlines(top);
  EXPECT_EQ(static_cast<int>(top.size()), items);
}

TEST(DirectAccessDocumentTest, ChangedObjectsWrittenAsAnIncrementalUpdate) {
  test::TTempDir temp;
  for (const bool streams : {false, true}) {
    SCOPED_TRACE(streams);
    std::string file = FivePages();
    if (streams) {
      test::WriteFileBytes(temp.File("in.pdf"), file);
      ASSERT_EQ(test::RunCommand("qpdf --object-streams=generate " + temp.File("in.pdf") + " " + temp.File("objstm.pdf"))
                    .Status,
                0);
      file = test::ReadFileBytes(temp.File("objstm.pdf"));
    }
    TOpened opened(file);
    TSmartPDFDocument& document = opened.document;
    TPDFDictionary* page = pdf_cast<TPDFDictionary>(document.GetObject(document.GetPageRef(2)->ObjectNumber(), nullptr));
    page->SetValue("Rotate", page->Structure()->NewNumeric(180));
    document.SetChangedObject(document.GetPageRef(2)->ObjectNumber(), page);
    TPDFIndRef* added = document.AddNewObject(document.Structure().ParseObject("<< /Title (Updated) >>"));
    opened.reader.PrepareTrailer();
    TPDFDictionary* trailer = nullptr;
    TMemoryStream update;
    TSmartPDFWriter writer(update);
    trailer = document.WriteChangedObjects(writer);
    ASSERT_NE(trailer, nullptr);
    trailer->SetValue("Info", trailer->Structure()->NewIndRef(added->ObjectNumber(), 0));
    const std::int64_t base = static_cast<std::int64_t>(file.size());
    EXPECT_EQ(trailer->GetIntegerValue("Prev", 0), opened.reader.StartOffset());
    if (opened.reader.HasXRefStream())
      writer.WriteXRefStream(trailer, base);
    else
      writer.WriteXRefTable(trailer, base, false);
    EXPECT_EQ(opened.reader.HasXRefStream(), streams);

    const std::string updated = temp.File("updated.pdf");
    test::WriteFileBytes(updated, file + update.Data());
    const auto check = test::RunCommand("qpdf --check " + updated + " 2>&1");
    EXPECT_EQ(check.Status, 0) << check.Output;
    const auto rotation = test::RunCommand("pdfinfo -f 2 -l 2 " + updated + " | grep 'Page    2 rot'");
    EXPECT_NE(rotation.Output.find("180"), std::string::npos) << rotation.Output;
    EXPECT_NE(test::RunCommand("pdfinfo " + updated).Output.find("Updated"), std::string::npos);
  }
}

// A first file whose /Fields is an array of its own, merged with a file of two fields and no /CO.
TEST(DirectAccessDocumentTest, MergedFieldsReachAnIndirectFieldsArray) {
  const std::string first = test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
                                            "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>", Page(2),
                                            "<< /Fields 5 0 R >>", "[ 6 0 R ]", "<< /FT /Tx /T (one) >>"});
  const std::string second = test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
                                             "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>", Page(2),
                                             "<< /Fields [ 5 0 R 6 0 R ] /NeedAppearances true >>",
                                             "<< /FT /Tx /T (two) >>", "<< /FT /Tx /T (three) >>"});
  TMemoryStream a(first), b(second), output;
  ASSERT_EQ(MergeStreams(a, b, output), kDirectAccessDone);
  TMemoryStream merged(output.Data());
  TSmartPDFReader reader(merged);
  ASSERT_EQ(reader.Status(), TSmartPDFReader::kLoaded);
  TSmartPDFDocument document(reader);
  EXPECT_EQ(document.PageCount(), 2);
  EXPECT_EQ(document.GetFieldsArray()->SaveToString(), "[ 6 0 R 11 0 R 12 0 R ]");
  EXPECT_TRUE(document.GetNeedAppearances());
  EXPECT_EQ(reader.Trailer()->GetIntegerValue("Size", 0), 13);
}

}  // namespace
}  // namespace pvx
