#include <gtest/gtest.h>

#include "engine/core/pdf_document.h"
#include "engine/core/pdf_font.h"
#include "tests/support/pdf_builder.h"

namespace pvx {
namespace {

TPDFDictionary* Dictionary(TPDFObject* object) { return pdf_cast<TPDFDictionary>(object); }

TEST(DocumentEditingTest, NewDocumentLayout) {
  TPDFDocument document;
  ASSERT_TRUE(document.NewDocument());
  EXPECT_EQ(document.Version(), "1.4");
  EXPECT_EQ(Dictionary(document.OnResolveReference(1))->GetTypeName(), "Pages");
  EXPECT_EQ(Dictionary(document.OnResolveReference(2))->GetTypeName(), "Page");
  EXPECT_EQ(Dictionary(document.OnResolveReference(3))->GetTypeName(), "Catalog");
  EXPECT_EQ(Dictionary(document.OnResolveReference(4))->Count(), 0);
  EXPECT_EQ(document.PageCount(), 1);
  EXPECT_EQ(document.PageTree().PageWidth(), 612);
  const TPDFArray* id = pdf_cast<TPDFArray>(document.Trailer()->GetValue("ID"));
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(pdf_cast<TPDFString>(id->GetItem(0))->GetValue().size(), 16u);
  EXPECT_EQ(id->GetItem(0)->SaveToString(), id->GetItem(1)->SaveToString());

  // Saved, it reads back with the same page and /Info.
  TPDFDocument reloaded;
  ASSERT_EQ(reloaded.LoadFromString(document.SaveToString(), u""), 0);
  EXPECT_EQ(reloaded.PageCount(), 1);
  EXPECT_NE(reloaded.Trailer()->GetValue("Info"), nullptr);
}

TEST(DocumentEditingTest, InfoEntriesAndCustomKeys) {
  TPDFDocument document;
  document.NewDocument();
  document.SetInfo("Title", u"Report \u4E2D");
  document.SetInfo("Company", u"ACME");
  document.SetInfo("SourceModified", u"D:2024");
  document.SetInfo("Trapped", u"False");
  EXPECT_EQ(document.GetInfoText("Title"), u"Report \u4E2D");
  EXPECT_EQ(document.GetInfoBytes("Company"), "ACME");
  EXPECT_EQ(document.ListCustomInfoKeys(), "\"Company\",\"SourceModified\",\"Trapped\"");
  EXPECT_NE(document.GetMetadata().find("Report \xE4\xB8\xAD"), std::string::npos);

  document.GetCatalog()->SetValue("Foo", document.Structure().NewNull());
  document.GetCatalog()->SetValue("OutputIntents", document.Structure().NewArray());
  EXPECT_EQ(document.ListCustomCatalogKeys(), "\"Foo\",");
  document.DeleteInfoKey("Company");
  EXPECT_EQ(document.GetInfoBytes("Company"), "");
}

TEST(DocumentEditingTest, AMetadataStreamThatIsNotXMLStaysAsItWas) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>",
                                                    "<< /Type /Pages /Kids [ << /Type /Page /MediaBox [ 0 0 10 10 ] >> ] /Count 1 >>",
                                                    test::StreamBody("/Type /Metadata /Subtype /XML", "<broken")}),
                                    u""),
            0);
  document.SetInfo("Title", u"T");
  EXPECT_EQ(document.GetMetadata(), "<broken");
  EXPECT_EQ(document.GetInfoText("Title"), u"T");
}

TEST(DocumentEditingTest, CatalogueEntries) {
  TPDFDocument document;
  document.NewDocument();
  EXPECT_TRUE(document.SetPageMode(5));
  EXPECT_EQ(document.GetPageMode(), 5);
  EXPECT_TRUE(document.SetPageLayout(2));
  EXPECT_EQ(document.GetPageLayout(), 2);
  document.GetCatalog()->SetValue("PageLayout", document.Structure().NewName("TwoPageLeft"));
  EXPECT_EQ(document.GetPageLayout(), 0);

  // A /ViewerPreferences reference is replaced by a direct dictionary with only the new key.
  document.GetCatalog()->SetValue("ViewerPreferences", document.AddObjectRef(document.Structure().ParseObject("<< /Old true >>")));
  document.SetViewerPreferenceFlag("HideToolbar", true);
  EXPECT_EQ(document.GetCatalog()->GetValue("ViewerPreferences")->SaveToString(), "<<\n/HideToolbar true\n>>\n");
  document.SetViewerPreferenceName("Direction", "R2L");
  EXPECT_EQ(document.GetViewerPreference("Direction")->SaveToString(), "/R2L");

  TPDFArray* destination = document.MakeDestination(document.Structure().NewIndRef(7, 0), 150, 1, 10, 700, 0, 0, false);
  EXPECT_EQ(destination->SaveToString(), "[ 7 0 R /XYZ 10 700 1.5 ]");
  EXPECT_EQ(document.MakeDestination(document.Structure().NewIndRef(7, 0), 0, 5, 1, 2, 3, 4, false)->SaveToString(),
            "[ 7 0 R /FitR 1 4 3 2 ]");
  EXPECT_EQ(document.MakeDestination(document.Structure().NewIndRef(7, 0), 0, 99, 1, 2, 3, 4, false)->SaveToString(),
            "[ 7 0 R ]");

  EXPECT_FALSE(document.SetOpenAction(2, 100, 2, 0, 0, 0, 0));
  EXPECT_TRUE(document.SetOpenAction(1, 100, 2, 0, 0, 0, 0));
  EXPECT_EQ(document.GetOpenActionDest()->SaveToString(), "[ 2 0 R /Fit ]");
}

TEST(DocumentEditingTest, OutlinesNamedDestinationsAndOptionalContent) {
  // Outline: two top-level items, the first with three children; names in /Dests and in a name tree;
  // groups 8 and 9 with /BaseState /OFF and /ON [ 8 0 R ].
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(
                test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /Dests << /direct [ 3 0 R /Fit ] >> "
                                "/Names << /Dests 10 0 R >> /OCProperties << /OCGs [ 8 0 R 9 0 R ] /D << /BaseState /OFF "
                                "/ON [ 8 0 R ] >> >> >>",
                                "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R >>",
                                "<< /Type /Outlines /First 5 0 R /Last 6 0 R >>",
                                "<< /Title (One) /Parent 4 0 R /Next 6 0 R /First 11 0 R /Dest [ 3 0 R /Fit ] >>",
                                "<< /Title (Two) /Parent 4 0 R /Prev 5 0 R /A << /S /GoTo /D (named) >> >>",
                                "null",
                                "<< /Type /OCG /Name (a) >>",
                                "<< /Type /OCG /Name (b) >>",
                                "<< /Names [ (named) [ 3 0 R /XYZ 0 0 0 ] ] >>",
                                "<< /Title (1.1) /Parent 5 0 R /Next 12 0 R >>",
                                "<< /Title (1.2) /Parent 5 0 R /Next 13 0 R >>",
                                "<< /Title (1.3) /Parent 5 0 R >>"}),
                u""),
            0);
  EXPECT_EQ(document.OutlineCount(), 5);
  EXPECT_EQ(document.GetOutlineTitle(document.GetOutline(1)), u"One");
  EXPECT_EQ(document.GetOutlineTitle(document.GetOutline(2)), u"1.1");
  EXPECT_EQ(document.GetOutlineTitle(document.GetOutline(5)), u"Two");
  EXPECT_EQ(document.GetOutline(6), nullptr);
  EXPECT_EQ(document.GetOutlineDest(document.GetOutline(1))->SaveToString(), "[ 3 0 R /Fit ]");
  EXPECT_NE(document.GetOutlineAction(document.GetOutline(5)), nullptr);

  EXPECT_EQ(document.FindNamedDest("direct")->SaveToString(), "[ 3 0 R /Fit ]");
  EXPECT_EQ(document.FindNamedDest("named")->SaveToString(), "[ 3 0 R /XYZ 0 0 0 ]");
  EXPECT_EQ(document.FindNamedDest("missing"), nullptr);

  EXPECT_EQ(document.OCGCount(), 2);
  TPVXOCGStateList states;
  document.GetOCGStates(states);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_TRUE(states[0].Visible);
  EXPECT_FALSE(states[1].Visible);
}

TEST(DocumentEditingTest, OutlinesThatLoopEndTheWalk) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>",
                                                    "<< /Type /Pages /Kids [ << /Type /Page /MediaBox [ 0 0 10 10 ] >> ] /Count 1 >>",
                                                    "<< /Type /Outlines /First 4 0 R >>",
                                                    "<< /Title (a) /Next 5 0 R /First 3 0 R >>",
                                                    "<< /Title (b) /Next 4 0 R >>"}),
                                    u""),
            0);
  EXPECT_EQ(document.OutlineCount(), 2);
  // A document without outlines gets an empty root.
  TPDFDocument plain;
  plain.NewDocument();
  EXPECT_EQ(plain.OutlineCount(), 0);
  EXPECT_NE(plain.GetCatalog()->GetValue("Outlines"), nullptr);
}

TEST(DocumentEditingTest, FontsOfTheDocument) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                    "<< /Type /Pages /Kids [ << /Type /Page /MediaBox [ 0 0 10 10 ] >> ] /Count 1 >>",
                                                    "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"}),
                                    u""),
            0);
  TPDFFont* added = document.AddStandardFont(4);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->FontFamily(), "Helvetica");
  EXPECT_TRUE(added->ResourceName().starts_with("ParvixF"));
  EXPECT_EQ(added->ResourceName().size(), 15u);
  EXPECT_EQ(document.FindFonts(), 1);  // the loaded one; the added one is known already
  EXPECT_EQ(document.FindFonts(), 0);
  EXPECT_EQ(document.FontCount(), 2);
  EXPECT_TRUE(document.HasFont(document.GetFont(1)));
  EXPECT_EQ(document.GetFont(2), nullptr);
}

TEST(DocumentEditingTest, CopiedPagesCarryTheirObjectsAndDropLinksToPagesLeftOut) {
  TPDFDocument source;
  ASSERT_EQ(source.LoadFromString(
                test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ 9 0 R ] >> >>",
                                "<< /Type /Pages /Kids [ 3 0 R 4 0 R 5 0 R ] /Count 3 /MediaBox [ 0 0 300 400 ] /Rotate 90 >>",
                                "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Im 6 0 R >> >> /Annots [ 7 0 R 8 0 R ] >>",
                                "<< /Type /Page /Parent 2 0 R >>",
                                "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Im 6 0 R >> >> >>",
                                test::StreamBody("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                                                 "/BitsPerComponent 8", "A"),
                                "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] /Dest [ 4 0 R /Fit ] >>",
                                "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] /Dest [ 5 0 R /Fit ] >>",
                                "<< /FT /Tx /T (name) /Kids [ ] >>"}),
                u""),
            0);
  TPDFDocument copy;
  copy.NewDocument();
  ASSERT_TRUE(copy.CopyPagesFrom(source, "3,1"));
  ASSERT_EQ(copy.PageCount(), 2);
  TPDFDictionary* first = copy.PageTree().GetPage(1);   // source page 1
  TPDFDictionary* second = copy.PageTree().GetPage(2);  // source page 3
  EXPECT_EQ(first->GetValue("MediaBox", true)->SaveToString(), "[ 0 0 300 400 ]");
  EXPECT_EQ(first->GetValue("Rotate", true)->SaveToString(), "90");
  // The image shared by both copied pages is copied once.
  const TPDFObject* image1 = Dictionary(Dictionary(first->GetValue("Resources", true))->GetValue("XObject", true))->GetValue("Im");
  const TPDFObject* image2 = Dictionary(Dictionary(second->GetValue("Resources", true))->GetValue("XObject", true))->GetValue("Im");
  EXPECT_EQ(image1->SaveToString(), image2->SaveToString());
  // A link to page 2 (left out) becomes null; a link to page 3 goes to its copy.
  const TPDFArray* annots = pdf_cast<TPDFArray>(first->GetValue("Annots", true));
  ASSERT_NE(annots, nullptr);
  const TPDFArray* toLeftOut = pdf_cast<TPDFArray>(Dictionary(pdf_cast<TPDFIndRef>(annots->GetItem(0))->Resolve())->GetValue("Dest"));
  const TPDFArray* toCopied = pdf_cast<TPDFArray>(Dictionary(pdf_cast<TPDFIndRef>(annots->GetItem(1))->Resolve())->GetValue("Dest"));
  EXPECT_EQ(toLeftOut->GetItem(0)->Kind(), TPDFObjectKind::Null);
  EXPECT_EQ(toCopied->GetItem(0)->SaveToString(), std::to_string(second->IndNumber()) + " 0 R");
  // The form came along.
  ASSERT_TRUE(copy.LoadForm());
  EXPECT_EQ(pdf_cast<TPDFArray>(copy.Form()->AcroForm()->GetValue("Fields", true))->Count(), 1);
  EXPECT_FALSE(copy.CopyPagesFrom(source, "9"));
  EXPECT_EQ(source.PagesBefore(pdf_cast<TPDFIndRef>(source.PageTree().PageReference(3))), 2);

  // One object's text rewritten for another document: what it refers to is copied there, once.
  TPDFDocument other;
  other.NewDocument();
  const std::string text = other.CopyObjectText(source, "<< /Im 6 0 R /Again [ 6 0 R ] /Size 12 >>");
  const TPDFDictionary* rewritten = Dictionary(other.Structure().ParseObject(text));
  ASSERT_NE(rewritten, nullptr);
  const TPDFIndRef* image = pdf_cast<TPDFIndRef>(rewritten->GetValue("Im"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(pdf_cast<TPDFArray>(rewritten->GetValue("Again"))->GetItem(0)->SaveToString(), image->SaveToString());
  EXPECT_EQ(rewritten->GetValue("Size")->SaveToString(), "12");
  const TPDFStream* copied = pdf_cast<TPDFStream>(other.OnResolveReference(image->ObjectNumber()));
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->RawData(), "A");
  // Nothing fills the document's own page list.
  EXPECT_EQ(copy.PageListCount(), 0);
  EXPECT_EQ(copy.GetPageListItem(0), nullptr);
}

}  // namespace
}  // namespace pvx
