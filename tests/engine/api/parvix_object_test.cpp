// The API object itself: its blank start, ids, the document list and the selection of page and font.
#include <gtest/gtest.h>

#include "engine/api/parvix.h"
#include "engine/core/pdf_document.h"
#include "tests/engine/api/api_test_support.h"
#include "tests/support/pdf_builder.h"

namespace pvx {
namespace {

using test::SharedPdf;
using test::Wide;

constexpr std::int32_t kFirstId = 0x58000000;

// Three pages: the root gives a 300 x 400 MediaBox and /Rotate 90; page 2 has a box and rotation of its own.
std::string ThreePages() {
  return test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [ 3 0 R 4 0 R 5 0 R ] /Count 3 /MediaBox [ 0 0 300 400 ] /Rotate 90 >>",
                         "<< /Type /Page /Parent 2 0 R >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [ 10 20 110 70 ] /Rotate 180 >>",
                         "<< /Type /Page /Parent 2 0 R >>"});
}

TEST(ParvixObject, StartsWithOneBlankSelectedDocument) {
  TParvix0814 api;
  EXPECT_EQ(api.DocumentCount(), 1);
  EXPECT_EQ(api.PageCount(), 1);
  EXPECT_EQ(api.SelectedPage(), 1);
  EXPECT_EQ(api.PageWidth(), 612);
  EXPECT_EQ(api.PageHeight(), 792);
  EXPECT_EQ(api.PageRotation(), 0);
  EXPECT_EQ(api.LastError(), 0);
  TPDFDocument* document = api.DocumentFromID(api.GetDocumentID(1));
  ASSERT_NE(document, nullptr);
  for (const char* key : {"Producer", "Creator"}) {
    const std::u16string producer = document->GetInfoText(key);
    EXPECT_TRUE(producer.starts_with(u"Parvix Library 8.14 (") && producer.ends_with(u")")) << key;
  }
  for (const char* key : {"CreationDate", "ModDate"}) EXPECT_TRUE(document->GetInfoText(key).starts_with(u"D:20"));
}

TEST(ParvixObject, IdsKeepTheirValueAndResolveOnlyToTheirKind) {
  TParvix api;
  const std::int32_t first = api.GetDocumentID(1);
  EXPECT_EQ(first, kFirstId);
  EXPECT_EQ(api.GetDocumentID(1), first);
  EXPECT_EQ(api.GetDocumentID(0), 0);
  EXPECT_EQ(api.GetDocumentID(2), 0);
  EXPECT_NE(api.DocumentFromID(kFirstId), nullptr);
  for (const std::int32_t id : {0, kFirstId - 1, kFirstId + 1, kFirstId | 0x7FFFFFF, -1})
    EXPECT_EQ(api.DocumentFromID(id), nullptr) << id;
  // A document id names no font and no PDF object.
  EXPECT_EQ(api.FontFromID(first), nullptr);
  EXPECT_EQ(api.ObjectFromID(first), nullptr);
  EXPECT_EQ(api.IndRefFromID(first), nullptr);

  const std::int32_t font = api.AddStandardFont(5);
  EXPECT_EQ(font, kFirstId + 1);
  EXPECT_NE(api.FontFromID(font), nullptr);
  EXPECT_EQ(api.DocumentFromID(font), nullptr);
  EXPECT_EQ(api.GetFontID(1), font);
}

TEST(ParvixObject, RemovingDocumentsKeepsOneSelected) {
  TParvix api;
  const std::int32_t first = api.GetDocumentID(1);
  // The only document goes: a new blank one takes its place.
  EXPECT_EQ(api.RemoveDocument(first), 1);
  EXPECT_EQ(api.DocumentCount(), 1);
  EXPECT_EQ(api.DocumentFromID(first), nullptr);
  EXPECT_EQ(api.RemoveDocument(first), 0);
  EXPECT_EQ(api.RemoveDocument(0), 0);
  EXPECT_EQ(api.PageCount(), 1);

  const std::int32_t a = api.GetDocumentID(1);
  const std::int32_t b = api.NewDocument();
  const std::int32_t c = api.NewDocument();
  ASSERT_EQ(api.DocumentCount(), 3);
  // The selected first document goes: the second is selected.
  EXPECT_EQ(api.SelectDocument(a), 1);
  EXPECT_EQ(api.RemoveDocument(a), 1);
  EXPECT_EQ(api.DocumentFromID(a), nullptr);
  EXPECT_EQ(api.GetDocumentID(1), b);
  EXPECT_EQ(api.SelectDocument(a), 0);
  // The selected last document goes: the one before it is selected.
  EXPECT_EQ(api.SelectDocument(c), 1);
  EXPECT_EQ(api.RemoveDocument(c), 1);
  EXPECT_EQ(api.DocumentCount(), 1);
  EXPECT_EQ(api.GetDocumentID(1), b);
  // Ids handed out before keep their values.
  EXPECT_EQ(api.NewDocument(), c + 1);
  EXPECT_EQ(api.GetDocumentID(1), b);
}

TEST(ParvixObject, RemovingAnUnselectedDocumentKeepsTheSelection) {
  TParvix api;
  const std::int32_t a = api.GetDocumentID(1);
  ASSERT_EQ(api.LoadFromString(ThreePages(), u""), 1);
  const std::int32_t loaded = api.GetDocumentID(2);
  ASSERT_EQ(api.SelectPage(2), 1);
  EXPECT_EQ(api.RemoveDocument(a), 1);
  EXPECT_EQ(api.GetDocumentID(1), loaded);
  EXPECT_EQ(api.PageCount(), 3);
  EXPECT_EQ(api.SelectedPage(), 2);
}

TEST(ParvixObject, SelectsPagesWithInheritedSizeAndRotation) {
  TParvix api;
  ASSERT_EQ(api.LoadFromString(ThreePages(), u""), 1);
  struct {
    std::int32_t page;
    double width, height;
    std::int32_t rotation;
  } const kPages[] = {{1, 300, 400, 90}, {2, 100, 50, 180}, {3, 300, 400, 90}};
  for (const auto& p : kPages) {
    EXPECT_EQ(api.SelectPage(p.page), 1);
    EXPECT_EQ(api.SelectedPage(), p.page);
    EXPECT_EQ(api.PageWidth(), p.width);
    EXPECT_EQ(api.PageHeight(), p.height);
    EXPECT_EQ(api.PageRotation(), p.rotation);
  }
  for (const std::int32_t outside : {0, 4, -1}) {
    EXPECT_EQ(api.SelectPage(outside), 0);
    EXPECT_EQ(api.SelectedPage(), 3);
  }
  // Selecting another document keeps each document's own current page.
  const std::int32_t loaded = api.GetDocumentID(2);
  ASSERT_EQ(api.SelectDocument(api.GetDocumentID(1)), 1);
  EXPECT_EQ(api.SelectedPage(), 1);
  ASSERT_EQ(api.SelectDocument(loaded), 1);
  EXPECT_EQ(api.SelectedPage(), 3);
}

TEST(ParvixObject, FontsOfABlankDocument) {
  TParvix api;
  EXPECT_EQ(api.FontCount(), 0);
  EXPECT_EQ(api.FindFonts(), 0);
  EXPECT_EQ(api.FontName(), u"");
  EXPECT_EQ(api.FontType(), 0);
  EXPECT_EQ(api.SelectedFontID(), 0);
  EXPECT_EQ(api.GetFontID(1), 0);
  EXPECT_EQ(api.SelectFont(api.GetDocumentID(1)), 0);
  for (const std::int32_t outside : {0, 15, -3}) EXPECT_EQ(api.AddStandardFont(outside), 0);
  EXPECT_EQ(api.FontCount(), 0);

  // A text size needs a font: the fourth standard font is taken.
  EXPECT_EQ(api.SetTextSize(20), 1);
  EXPECT_EQ(api.FontName(), u"Courier-Oblique");
  EXPECT_EQ(api.TextSize(), 20);
  EXPECT_EQ(api.FontCount(), 1);

  const std::int32_t times = api.AddStandardFont(9);
  EXPECT_EQ(api.SelectedFontID(), times);
  EXPECT_EQ(api.FontName(), u"Times-Roman");
  EXPECT_EQ(api.FontType(), 2);  // standard
  EXPECT_EQ(api.TextSize(), 12);
  EXPECT_EQ(api.SetTextSize(0), 1);
  EXPECT_EQ(api.TextSize(), 1);
  EXPECT_EQ(api.SetTextSize(30), 1);
  // Reselecting the page keeps the font and its size.
  EXPECT_EQ(api.SelectPage(1), 1);
  EXPECT_EQ(api.SelectedFontID(), times);
  EXPECT_EQ(api.TextSize(), 30);
  // The font entered the page's resources.
  const std::string saved = api.SaveToString();
  EXPECT_NE(saved.find("/BaseFont /Times-Roman"), std::string::npos);
}

TEST(ParvixObject, FontsOfALoadedFileAreNamedAndTyped) {
  TParvix api;
  ASSERT_EQ(api.LoadFromFile(SharedPdf("rl-truetype.pdf"), u""), 1);
  const std::int32_t found = api.FindFonts();
  EXPECT_GT(found, 0);
  EXPECT_EQ(api.FindFonts(), 0);
  ASSERT_EQ(api.FontCount(), found);
  bool sawHelvetica = false;
  for (std::int32_t i = 1; i <= api.FontCount(); ++i) {
    ASSERT_EQ(api.SelectFont(api.GetFontID(i)), 1);
    EXPECT_FALSE(api.FontName().empty());
    EXPECT_GT(api.FontType(), 0);
    sawHelvetica = sawHelvetica || api.FontName() == u"Helvetica";
  }
  EXPECT_TRUE(sawHelvetica);
  // A font of one document cannot be selected in another.
  const std::int32_t font = api.GetFontID(1);
  ASSERT_EQ(api.SelectDocument(api.GetDocumentID(1)), 1);
  EXPECT_EQ(api.SelectFont(font), 0);
  EXPECT_EQ(api.FontFromID(font), nullptr);
}

}  // namespace
}  // namespace pvx
