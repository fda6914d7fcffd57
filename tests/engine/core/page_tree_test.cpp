#include <gtest/gtest.h>

#include "engine/core/direct_access_document.h"
#include "engine/core/pdf_document.h"
#include "engine/core/pdf_font.h"
#include "tests/support/pdf_builder.h"

namespace pvx {
namespace {

// Root 2 with an intermediate node 3 (pages 4 and 5) and a page 6 directly under the root; the
// intermediate node carries MediaBox, Rotate and Resources, the root another MediaBox.
std::string NestedTree(const std::string& rootCount = "3") {
  return test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [ 3 0 R 6 0 R ] /Count " + rootCount + " /MediaBox [ 0 0 100 200 ] >>",
                         "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R 5 0 R ] /Count 2 /MediaBox [ 0 0 300 400 ] "
                         "/Rotate 90 /Resources << /Font << /F0 7 0 R >> >> >>",
                         "<< /Type /Page /Parent 3 0 R /Contents 8 0 R >>",
                         "<< /Type /Page /Parent 3 0 R /CropBox [ 10 10 50 50 ] >>",
                         "<< /Type /Page /Parent 2 0 R >>",
                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                         test::StreamBody("", "0 0 m 10 10 l S")});
}

TPDFDictionary* Dictionary(TPDFObject* object) { return pdf_cast<TPDFDictionary>(object); }

TEST(PageTreeTest, FindsPagesThroughIntermediateNodesWithInheritedAttributes) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(NestedTree(), u""), 0);
  TPDFPageTree& tree = document.PageTree();
  ASSERT_EQ(tree.PageCount(), 3);
  EXPECT_EQ(tree.GetPage(1)->IndNumber(), 4);
  EXPECT_EQ(tree.GetPage(2)->IndNumber(), 5);
  EXPECT_EQ(tree.GetPage(3)->IndNumber(), 6);
  EXPECT_EQ(tree.GetPage(4), nullptr);
  EXPECT_EQ(tree.GetPage(0), nullptr);

  EXPECT_EQ(TPDFPageTree::InheritedAttribute(tree.GetPage(1), "MediaBox")->SaveToString(), "[ 0 0 300 400 ]");
  EXPECT_EQ(TPDFPageTree::InheritedAttribute(tree.GetPage(3), "MediaBox")->SaveToString(), "[ 0 0 100 200 ]");
  EXPECT_EQ(TPDFPageTree::InheritedAttribute(tree.GetPage(2), "Rotate")->SaveToString(), "90");
  EXPECT_EQ(TPDFPageTree::InheritedAttribute(tree.GetPage(3), "Rotate"), nullptr);

  tree.SelectPage(2);
  EXPECT_EQ(tree.PageWidth(), 300);
  EXPECT_EQ(tree.PageHeight(), 400);
  // Resources come from the nearest ancestor that has them; none is planted on the page.
  EXPECT_NE(tree.GetResources()->GetValue("Font"), nullptr);
  EXPECT_EQ(tree.SelectedPage()->GetValue("Resources"), nullptr);

  EXPECT_EQ(tree.PageNumberOf(pdf_cast<TPDFIndRef>(tree.PageReference(3))), 3);
  EXPECT_EQ(tree.PageNumberOf(pdf_cast<TPDFIndRef>(tree.PageReference(2))), 2);
  EXPECT_EQ(tree.SelectedPageNumber(), 2);
}

TEST(PageTreeTest, SelectingAPagePreparesAContentStreamOfOurOwn) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(NestedTree(), u""), 0);
  TPDFPageTree& tree = document.PageTree();
  // Page 1 had one unmarked stream: /Contents became an array with a new marked stream after it.
  const TPDFArray* contents = pdf_cast<TPDFArray>(tree.GetPage(1)->GetValue("Contents"));
  ASSERT_NE(contents, nullptr);
  ASSERT_EQ(contents->Count(), 2);
  EXPECT_EQ(contents->GetItem(0)->SaveToString(), "8 0 R");
  const TPDFStream* marked = pdf_cast<TPDFStream>(pdf_cast<TPDFIndRef>(contents->GetItem(1))->Resolve());
  EXPECT_EQ(marked->Dictionary()->GetValue("LC")->SaveToString(), "/Zelt");
  EXPECT_EQ(tree.ContentStreamCount(), 2);

  // Selecting again adds nothing; painting goes into the marked stream only.
  tree.SelectPage(3);
  tree.SelectPage(1);
  EXPECT_EQ(contents->Count(), 2);
  tree.Painter().Append("1 0 0 RG", '\n');
  EXPECT_EQ(marked->GetDecodedData(), "1 0 0 RG\n");
  EXPECT_EQ(pdf_cast<TPDFStream>(document.OnResolveReference(8))->GetDecodedData(), "0 0 m 10 10 l S");

  // A page without any /MediaBox up its chain reports and gains the default size.
  TPDFDocument bare;
  ASSERT_EQ(bare.LoadFromString(test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                                                "<< /Type /Page /Parent 2 0 R >>"}),
                                u""),
            0);
  EXPECT_EQ(bare.PageTree().PageWidth(), 612);
  EXPECT_EQ(bare.PageTree().PageHeight(), 792);
  EXPECT_EQ(bare.PageTree().SelectedPage()->GetValue("MediaBox")->SaveToString(), "[ 0 0 612 792 ]");
}

TEST(PageTreeTest, LargeMarkedStreamsGetAFreshOneUnlessJoined) {
  const std::string big(500001, ' ');
  for (const bool large : {false, true}) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                      "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                                                      "<< /Type /Page /Parent 2 0 R /Contents [ 4 0 R ] >>",
                                                      test::StreamBody("/LC /Zelt", large ? big : "q Q")}),
                                      u""),
              0);
    EXPECT_EQ(document.PageTree().ContentStreamCount(), large ? 2 : 1);
    document.PageTree().JoinContentStreams();
    document.PageTree().SelectPage(1);
    EXPECT_EQ(document.PageTree().ContentStreamCount(), 1);
  }
}

TEST(PageTreeTest, InsertingAndDeletingPagesKeepsCountsAndObjects) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(NestedTree(), u""), 0);
  TPDFPageTree& tree = document.PageTree();
  tree.InsertPages(tree.PageCount() + 1, 2, 612, 792);
  EXPECT_EQ(tree.PageCount(), 5);
  EXPECT_EQ(tree.SelectedPageNumber(), 4);
  EXPECT_EQ(tree.ContentStreamCount(), 1);
  EXPECT_EQ(TPDFPageTree::InheritedAttribute(tree.GetPage(5), "MediaBox")->SaveToString(), "[ 0 0 612 792 ]");

  // Inserting after page 1 goes into the intermediate node, whose count grows with the root's.
  tree.InsertPages(2, 1, 200, 200);
  EXPECT_EQ(tree.PageCount(), 6);
  EXPECT_EQ(Dictionary(document.OnResolveReference(3))->GetIntegerValue("Count", 0), 3);
  EXPECT_EQ(TPDFPageTree::InheritedAttribute(tree.GetPage(2), "MediaBox")->SaveToString(), "[ 0 0 200 200 ]");
  EXPECT_EQ(tree.GetPage(3)->IndNumber(), 5);

  // Deleting detaches the pages and empties the content only they used; the resources the kept pages
  // inherit stay as they were.
  tree.DeletePages(1, 2);
  EXPECT_EQ(tree.PageCount(), 4);
  EXPECT_EQ(tree.GetPage(1)->IndNumber(), 5);
  EXPECT_EQ(Dictionary(document.OnResolveReference(3))->GetIntegerValue("Count", 0), 1);
  EXPECT_EQ(pdf_cast<TPDFStream>(document.OnResolveReference(8))->GetDecodedData(), "");
  EXPECT_NE(Dictionary(document.OnResolveReference(3))->GetValue("Resources"), nullptr);
  EXPECT_EQ(Dictionary(document.OnResolveReference(7))->GetTypeName(), "Font");
}

TEST(PageTreeTest, HostileTreesEndTheWalk) {
  // /Kids that cycle back, and a /Count of 2^31 - 1 with two real pages.
  TPDFDocument cyclic;
  ASSERT_EQ(cyclic.LoadFromString(test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                  "<< /Type /Pages /Kids [ 3 0 R ] /Count 5 >>",
                                                  "<< /Type /Pages /Parent 2 0 R /Kids [ 3 0 R 2 0 R 4 0 R ] /Count 5 >>",
                                                  "<< /Type /Page /Parent 3 0 R >>"}),
                                  u""),
            0);
  EXPECT_EQ(cyclic.PageTree().PageCount(), 1);
  EXPECT_NE(cyclic.PageTree().GetPage(1), nullptr);
  EXPECT_EQ(cyclic.PageTree().GetPage(2), nullptr);
  EXPECT_EQ(cyclic.PageNumberOfReference(cyclic.Structure().NewIndRef(99, 0)), 0);

  // The count is that of the pages the tree lists, whatever /Count claims, so loops over the pages end.
  for (const char* count : {"2147483647", "0", "-5", "1"}) {
    SCOPED_TRACE(count);
    TPDFDocument lying;
    ASSERT_EQ(lying.LoadFromString(NestedTree(count), u""), 0);
    EXPECT_EQ(lying.PageTree().PageCount(), 3);
    EXPECT_EQ(lying.PageTree().GetPage(2147483647), nullptr);
    EXPECT_EQ(lying.PageTree().GetPage(2)->IndNumber(), 5);
    EXPECT_EQ(lying.PageTree().GetPage(3)->IndNumber(), 6);
  }
  // An intermediate node claiming more pages than it holds does not hide the pages after it.
  TPDFDocument inner;
  ASSERT_EQ(inner.LoadFromString(test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                 "<< /Type /Pages /Kids [ 3 0 R 5 0 R ] /Count 2147483647 >>",
                                                 "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R ] /Count 1000000 >>",
                                                 "<< /Type /Page /Parent 3 0 R >>",
                                                 "<< /Type /Page /Parent 2 0 R >>"}),
                                 u""),
            0);
  EXPECT_EQ(inner.PageTree().PageCount(), 2);
  ASSERT_NE(inner.PageTree().GetPage(2), nullptr);
  EXPECT_EQ(inner.PageTree().GetPage(2)->IndNumber(), 5);

  // A parent chain that loops still ends.
  TPDFDocument looping;
  ASSERT_EQ(looping.LoadFromString(test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                   "<< /Type /Pages /Parent 3 0 R /Kids [ 3 0 R ] /Count 1 >>",
                                                   "<< /Type /Page /Parent 2 0 R >>"}),
                                   u""),
            0);
  EXPECT_EQ(TPDFPageTree::InheritedAttribute(looping.PageTree().GetPage(1), "CropBox"), nullptr);
  EXPECT_EQ(looping.PageTree().PageWidth(), 612);

  // A direct node whose /Kids is the array that lists it: direct access parses that array afresh at each
  // step, so the walk ends only if it knows the array again.
  const std::string kidsLoop = test::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids 3 0 R /Count 2 >>",
       "[ << /Type /Pages /Kids 3 0 R >> 4 0 R ]", "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 9 9 ] >>"});
  TByteViewStream stream(kidsLoop);
  TSmartPDFReader reader(stream);
  TSmartPDFDocument direct(reader);
  ASSERT_EQ(direct.PageCount(), 2);
  for (const std::int32_t n : {1, 2}) {
    const TPDFIndRef* page = direct.GetPageRef(n);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ObjectNumber(), 4);
  }
}

// Trees that pdfinfo and mutool read with these page counts, read alike by the whole-file page tree and by
// direct access: the page numbers listed are the object numbers of the pages in order.
TEST(PageTreeTest, TreesOtherReadersReadGiveTheirPages) {
  const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
  std::vector<std::string> deep = {catalog};
  for (int level = 2; level < 302; ++level)
    deep.push_back("<< /Type /Pages /Kids [ " + std::to_string(level + 1) + " 0 R ] /Count 1 >>");
  deep.push_back("<< /Type /Page /MediaBox [ 0 0 100 100 ] >>");
  const std::string nested(100000, '[');
  const struct {
    std::string name;
    std::vector<std::string> objects;
    std::vector<std::int32_t> pages;  // 0 for a page that is a direct dictionary
  } cases[] = {
      {"direct dictionaries among the kids",
       {catalog, "<< /Type /Pages /Kids [ << /Type /Page /Parent 2 0 R /Contents 3 0 R >> 4 0 R "
                 "<< /Type /Page /Parent 2 0 R >> ] /Count 3 >>",
        test::StreamBody("", "0 0 m 10 10 l S"), "<< /Type /Page /Parent 2 0 R >>"},
       {0, 4, 0}},
      {"a direct page in a direct node among the kids, before a page of its own",
       {catalog, "<< /Type /Pages /Kids [ << /Type /Pages /Kids [ << /Type /Page /Parent 2 0 R >> ] /Count 1 >> "
                 "3 0 R ] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R >>"},
       {0, 3}},
      {"direct nodes two deep in a /Kids array of its own",
       {catalog, "<< /Type /Pages /Kids 3 0 R /Count 3 >>",
        "[ 4 0 R << /Type /Pages /Kids [ << /Kids [ << /Type /Page >> 4 0 R ] >> << /Type /Page >> ] >> ]",
        "<< /Type /Page /Parent 2 0 R >>"},
       {4, 0, 4, 0}},
      {"nodes and pages without /Type or with another key",
       {catalog, "<< /Kids [ 3 0 R 4 0 R 5 0 R ] /Count 3 >>", "<< /Zype /Page /Parent 2 0 R /MediaBox [ 0 0 9 9 ] >>",
        "<< /Zype /Pages /Parent 2 0 R /Kids [ 6 0 R ] >>", "<< /Parent 2 0 R /Contents 7 0 R >>",
        "<< /Parent 4 0 R /MediaBox [ 0 0 9 9 ] >>", test::StreamBody("", "")},
       {3, 6, 5}},
      {"a catalogue whose /Pages is a page",
       {"<< /Type /Catalog /Pages 3 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 9 9 ] >>"},
       {3}},
      {"a tree 300 nodes deep", deep, {302}},
      {"a loop before a second page",
       {catalog, "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 2 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [ 5 0 R 2 0 R 3 0 R ] /Count 1 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [ 6 0 R ] /Count 1 >>", "<< /Type /Page /Parent 3 0 R >>",
        "<< /Type /Page /Parent 4 0 R >>"},
       {5, 6}},
      {"a page with keys nested 100000 deep",
       {catalog, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /Junk " + nested + std::string(100000, ']') + " /More " +
            [] {
              std::string text;
              for (int i = 0; i < 100000; ++i) text += "<< /A ";
              for (int i = 0; i < 100000; ++i) text += ">> ";
              return text;
            }() +
            " /MediaBox [ 0 0 9 9 ] >>"},
       {3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = test::BuildPdf(c.objects);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(file, u""), TPDFDocument::kLoaded);
    TPDFPageTree& tree = document.PageTree();
    ASSERT_EQ(tree.PageCount(), static_cast<std::int32_t>(c.pages.size()));
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
      const TPDFDictionary* page = tree.GetPage(static_cast<std::int32_t>(i + 1));
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->IsIndirect() ? page->IndNumber() : 0, c.pages[i]) << i;
    }

    // Direct access gives a page written into /Kids a number of its own, listed there by reference, when
    // the pages are looked up; counting them numbers nothing.
    TByteViewStream stream(file);
    TSmartPDFReader reader(stream);
    TSmartPDFDocument direct(reader);
    ASSERT_EQ(direct.PageCount(), static_cast<std::int32_t>(c.pages.size()));
    EXPECT_EQ(direct.MaxObjectNumber(), reader.MaxObjectNumber());
    std::int32_t added = reader.MaxObjectNumber();
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
      const TPDFIndRef* page = direct.GetPageRef(static_cast<std::int32_t>(i + 1));
      ASSERT_NE(page, nullptr);
      if (c.pages[i]) {
        EXPECT_EQ(page->ObjectNumber(), c.pages[i]) << i;
      } else {
        // Above every number before it; a direct node on its way takes a number too.
        EXPECT_GT(page->ObjectNumber(), added) << i;
        added = page->ObjectNumber();
      }
      ASSERT_NE(direct.ResolveDictionary(page), nullptr);
    }
  }
}

// A book's first page is found without reading the page objects of the rest: the walk goes only as far as
// the page asked for, goes on from there when asked for more, and counts the pages only when asked to.
TEST(PageTreeTest, PagesAreListedOnlyAsFarAsAsked) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                    "<< /Type /Pages /Kids [ 3 0 R 4 0 R 8 0 R ] /Count 4 >>",
                                                    "<< /Type /Pages /Parent 2 0 R /Kids [ 5 0 R 6 0 R ] /Count 2 >>",
                                                    "<< /Type /Pages /Parent 2 0 R /Kids [ 7 0 R ] /Count 1 >>",
                                                    "<< /Type /Page /Parent 3 0 R >>", "<< /Type /Page /Parent 3 0 R >>",
                                                    "<< /Type /Page /Parent 4 0 R >>", "<< /Type /Page /Parent 2 0 R >>"}),
                                    u""),
            0);
  TPDFPageTree& tree = document.PageTree();
  const auto parsed = [&](std::int32_t number) { return document.FindIndObj(number)->Parsed; };
  EXPECT_EQ(tree.SelectedPageNumber(), 1);
  EXPECT_EQ(tree.SelectedPage()->IndNumber(), 5);
  EXPECT_FALSE(parsed(6));
  EXPECT_FALSE(parsed(4));
  EXPECT_FALSE(parsed(8));

  tree.SelectPage(3);
  EXPECT_EQ(tree.SelectedPage()->IndNumber(), 7);
  EXPECT_TRUE(parsed(6));
  EXPECT_FALSE(parsed(8));
  // Pages listed before stay where they were; the walk goes on behind them.
  EXPECT_EQ(tree.GetPage(2)->IndNumber(), 6);
  EXPECT_EQ(tree.GetPage(4)->IndNumber(), 8);
  EXPECT_EQ(tree.GetPage(5), nullptr);
  EXPECT_EQ(tree.PageCount(), 4);

  // A page beyond the tree leaves the selection where it was.
  tree.SelectPage(9);
  EXPECT_EQ(tree.SelectedPageNumber(), 3);
  // Inserting lists the tree again from its start.
  tree.InsertPages(2, 1, 100, 100);
  EXPECT_EQ(tree.PageCount(), 5);
  EXPECT_EQ(tree.GetPage(1)->IndNumber(), 5);
  EXPECT_EQ(tree.GetPage(3)->IndNumber(), 6);
  EXPECT_EQ(tree.GetPage(5)->IndNumber(), 8);
}

TEST(PageTreeTest, PagesCountAsOftenAsTheTreeListsThem) {
  // An inner node claiming five pages for its two hides neither the page after it nor its position.
  TPDFDocument overstated;
  ASSERT_EQ(overstated.LoadFromString(test::OverstatedCountPdf(), u""), 0);
  ASSERT_EQ(overstated.PageTree().PageCount(), 3);
  for (const int n : {1, 2, 3}) EXPECT_EQ(overstated.PageTree().GetPage(n)->IndNumber(), n + 3) << n;
  EXPECT_EQ(overstated.PagesBefore(overstated.Structure().NewIndRef(6, 0)), 2);
  EXPECT_EQ(overstated.PageNumberOfReference(overstated.Structure().NewIndRef(6, 0)), 3);

  // A page object listed twice is two pages; its number is that of its first listing.
  TPDFDocument twice;
  ASSERT_EQ(twice.LoadFromString(test::PageListedTwicePdf(), u""), 0);
  TPDFPageTree& tree = twice.PageTree();
  ASSERT_EQ(tree.PageCount(), 3);
  EXPECT_EQ(tree.GetPage(3), tree.GetPage(1));
  EXPECT_EQ(tree.GetPage(2)->IndNumber(), 4);
  EXPECT_EQ(tree.PageReference(3)->SaveToString(), "3 0 R");
  EXPECT_NE(tree.PageReference(3), tree.PageReference(1));
  EXPECT_EQ(twice.PageNumberOfReference(twice.Structure().NewIndRef(3, 0)), 1);
  EXPECT_EQ(twice.PagesBefore(twice.Structure().NewIndRef(4, 0)), 1);
  tree.SelectPage(3);
  EXPECT_EQ(tree.SelectedPageNumber(), 3);

  // A /Pages node listed twice is entered once: its pages do not multiply.
  TPDFDocument shared;
  ASSERT_EQ(shared.LoadFromString(test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                  "<< /Type /Pages /Kids [ 3 0 R 3 0 R 3 0 R ] /Count 6 >>",
                                                  "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R 5 0 R ] /Count 2 >>",
                                                  "<< /Type /Page /Parent 3 0 R >>", "<< /Type /Page /Parent 3 0 R >>"}),
                                  u""),
            0);
  EXPECT_EQ(shared.PageTree().PageCount(), 2);
  EXPECT_EQ(shared.PageTree().GetPage(2)->IndNumber(), 5);
  EXPECT_EQ(shared.PageTree().GetPage(3), nullptr);
}

TEST(PageTreeTest, DeletingOneListingOfAPageKeepsWhatTheOtherShows) {
  const auto content = [](TPDFDocument& document, std::int32_t number) {
    return pdf_cast<TPDFStream>(document.OnResolveReference(number))->GetDecodedData();
  };
  // Pages "Alpha one", "Bravo two", "Alpha one"; the content streams are objects 5 and 6.
  for (const std::vector<std::int32_t>& pages : {std::vector<std::int32_t>{1}, {3}, {3, 1}, {1, 3, 2}}) {
    SCOPED_TRACE(testing::PrintToString(pages));
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(test::PageListedTwicePdf(), u""), 0);
    document.PageTree().DeletePageList(pages);
    TPDFPageTree& tree = document.PageTree();
    const bool alphaKept = pages.size() == 1;
    EXPECT_EQ(tree.PageCount(), 3 - static_cast<std::int32_t>(pages.size()));
    EXPECT_EQ(Dictionary(document.OnResolveReference(2))->GetIntegerValue("Count", 0), tree.PageCount());
    EXPECT_EQ(content(document, 5).find("Alpha one") != std::string::npos, alphaKept);
    EXPECT_EQ(content(document, 6).find("Bravo two") != std::string::npos, pages.size() < 3);
    if (alphaKept) {
      EXPECT_EQ(tree.GetPage(1)->IndNumber(), pages[0] == 1 ? 4 : 3);
    }
  }

  // Pages of different /Kids arrays, in any order, numbers out of range and repeats ignored.
  TPDFDocument nested;
  ASSERT_EQ(nested.LoadFromString(NestedTree(), u""), 0);
  nested.PageTree().DeletePageList({3, 1, 7, 3, 0});
  ASSERT_EQ(nested.PageTree().PageCount(), 1);
  EXPECT_EQ(nested.PageTree().GetPage(1)->IndNumber(), 5);
  EXPECT_EQ(Dictionary(nested.OnResolveReference(3))->GetIntegerValue("Count", 0), 1);
  EXPECT_EQ(Dictionary(nested.OnResolveReference(2))->GetIntegerValue("Count", 0), 1);
  EXPECT_EQ(content(nested, 8), "");

  // Two nodes sharing one /Kids array list its pages twice; deleting both listings of the first page
  // removes that page alone.
  TPDFDocument sharedKids;
  ASSERT_EQ(sharedKids.LoadFromString(test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                      "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 4 >>",
                                                      "<< /Type /Pages /Parent 2 0 R /Kids 5 0 R /Count 2 >>",
                                                      "<< /Type /Pages /Parent 2 0 R /Kids 5 0 R /Count 2 >>",
                                                      "[ 6 0 R 7 0 R ]", "<< /Type /Page /Parent 3 0 R >>",
                                                      "<< /Type /Page /Parent 3 0 R >>"}),
                                      u""),
            0);
  ASSERT_EQ(sharedKids.PageTree().PageCount(), 4);
  sharedKids.PageTree().DeletePageList({1, 3});
  ASSERT_EQ(sharedKids.PageTree().PageCount(), 2);
  EXPECT_EQ(sharedKids.PageTree().GetPage(2)->IndNumber(), 7);
}

TEST(PageTreeTest, FontResourcesAndThePainter) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(NestedTree(), u""), 0);
  TPDFPageTree& tree = document.PageTree();
  tree.SelectPage(3);
  TPDFFont font(&document.Structure(), "ParvixF00000001");
  font.AddStandardFont("Helvetica", 5);
  tree.AddFontResource(font);
  const TPDFDictionary* fonts = Dictionary(tree.GetResources()->GetValue("Font", true));
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->GetValue("ParvixF00000001")->SaveToString(), font.Reference()->SaveToString());

  TPDFPainter& painter = tree.Painter();
  painter.SetFont(&font, 0);
  EXPECT_EQ(painter.TextSize(), 1);
  painter.SetFont(nullptr, 10);
  EXPECT_EQ(painter.TextSize(), 1);
  painter.SetContent("q");
  EXPECT_EQ(painter.GetContent(), "q \n");
  painter.SetContent("");
  EXPECT_EQ(painter.GetContent(), "\n");
  int changes = 0;
  painter.OnChange = [&changes](TPDFPainter&) { ++changes; };
  painter.Append("", '\n');
  EXPECT_EQ(changes, 0);
  painter.Append("BT ET", '\n');
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace pvx
