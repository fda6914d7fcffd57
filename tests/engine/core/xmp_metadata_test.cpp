#include <gtest/gtest.h>

#include "engine/core/pdf_document.h"
#include "engine/core/xmp_metadata.h"
#include "platform/xml/xml_document.h"
#include "platform/xml/xml_library.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

// The text of the first element selected, for assertions.
std::string Selected(const std::string& packet, const std::string& xpath) {
  TXmlDocument document;
  if (!document.Parse(packet)) return "<not well-formed>";
  document.SetSelectionNamespaces({{"x", "adobe:ns:meta/"},
                                   {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
                                   {"dc", "http://purl.org/dc/elements/1.1/"},
                                   {"xmp", "http://ns.adobe.com/xap/1.0/"},
                                   {"pdf", "http://ns.adobe.com/pdf/1.3/"}});
  const TXmlElement element = document.SelectSingleNode(xpath);
  return element.IsNull() ? "<none>" : element.FirstChildText();
}

TEST(XMPMetadataTest, ANewPacketWithATitle) {
  TParvixXMP xmp;
  ASSERT_TRUE(xmp.LoadPacket(""));
  xmp.SetTitle(u"Report \u03A9\u4E2D\U0001F600");
  const std::string packet = xmp.SavePacket();
  EXPECT_TRUE(packet.starts_with("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"));
  EXPECT_NE(packet.find(std::string(1023, ' ') + "\n<?xpacket end=\"w\"?>"), std::string::npos);
  EXPECT_EQ(Selected(packet, "//dc:format"), "application/pdf");
  EXPECT_EQ(Selected(packet, "//dc:title/rdf:Alt/rdf:li[@xml:lang='x-default']"), "Report \u03A9\u4E2D\U0001F600");
  EXPECT_EQ(Selected(packet, "//dc:creator/rdf:Bag/rdf:li"), "");
  EXPECT_EQ(Selected(packet, "//pdf:Producer"), "");
  EXPECT_EQ(packet.find("<?xml"), std::string::npos);
}

TEST(XMPMetadataTest, ChangesOnlyWhatDiffersAndKeepsTheRest) {
  TParvixXMP first;
  first.LoadPacket("");
  first.SetAuthor(u"Ann");
  first.SetCreateDate(u"D:20230102030405Z");
  const std::string packet = first.SavePacket();

  TParvixXMP second;
  ASSERT_TRUE(second.LoadPacket(packet));
  second.SetAuthor(u"Ann");  // equal to the loaded creator: nothing written
  second.SetModifyDate(u"D:20240105093015+01'00'");
  second.SetSubject(u"same");
  second.SetKeywords(u"same");
  const std::string changed = second.SavePacket();
  EXPECT_EQ(Selected(changed, "//dc:creator/rdf:Bag/rdf:li"), "Ann");
  EXPECT_EQ(Selected(changed, "//xmp:CreateDate"), "2023-01-02T03:04:05Z");
  EXPECT_EQ(Selected(changed, "//xmp:ModifyDate"), "2024-01-05T09:30:15+01:00");
  EXPECT_EQ(Selected(changed, "//dc:description/rdf:Alt/rdf:li"), "same");
  EXPECT_EQ(Selected(changed, "//pdf:Keywords"), "same");
}

TEST(XMPMetadataTest, WritesIntoTheLastDescriptionOfANamespace) {
  const std::string packet =
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>a</dc:format></rdf:Description>"
      "<rdf:Description rdf:about='' xmlns:d='http://purl.org/dc/elements/1.1/'><d:rights>r</d:rights></rdf:Description>"
      "</rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
  TParvixXMP xmp;
  ASSERT_TRUE(xmp.LoadPacket(packet));
  xmp.SetTitle(u"T");
  const std::string saved = xmp.SavePacket();
  EXPECT_EQ(Selected(saved, "//rdf:Description[2]/dc:title/rdf:Alt/rdf:li"), "T");
  EXPECT_EQ(Selected(saved, "//rdf:Description[1]/dc:format"), "a");
}

TEST(XMPMetadataTest, BrokenOrForeignPackets) {
  TParvixXMP broken;
  EXPECT_FALSE(broken.LoadPacket("<x:xmpmeta><unclosed>"));
  EXPECT_EQ(broken.SavePacket(), "");
  // A packet without x:xmpmeta becomes a new packet; one without rdf:RDF gets one.
  TParvixXMP foreign;
  ASSERT_TRUE(foreign.LoadPacket("<root/>"));
  foreign.SetTitle(u"New");
  EXPECT_EQ(Selected(foreign.SavePacket(), "//dc:title/rdf:Alt/rdf:li"), "New");
  TParvixXMP empty;
  ASSERT_TRUE(empty.LoadPacket("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"));
  empty.SetProducer(u"P");
  EXPECT_EQ(Selected(empty.SavePacket(), "/x:xmpmeta/rdf:RDF/rdf:Description/pdf:Producer"), "P");
  // No entity from outside is read.
  TParvixXMP entity;
  entity.LoadPacket("<!DOCTYPE x [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><x:xmpmeta xmlns:x='adobe:ns:meta/'>&e;</x:xmpmeta>");
  EXPECT_EQ(entity.SavePacket().find("root:"), std::string::npos);
}

TEST(XMPMetadataTest, PacketsThatWouldCostTheSquareOfTheirLengthAreRefused) {
  // A long comment full of "--" (libxml2 copied the comment for each) and an element with a hundred thousand
  // attributes (each compared with all before it) took seconds and gigabytes.
  std::string attributes;
  for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "='x'";
  const std::string start = "<x:xmpmeta xmlns:x='adobe:ns:meta/'";
  for (const std::string& packet : {start + "><!--" + std::string(100000, '-') + "</x:xmpmeta>",
                                    start + "><!-- a -- b --></x:xmpmeta>", start + attributes + "/>"}) {
    TParvixXMP xmp;
    EXPECT_FALSE(xmp.LoadPacket(packet)) << packet.substr(0, 60);
  }
  // Comments, sections and instructions that hold markup characters are read as before.
  TParvixXMP fine;
  EXPECT_TRUE(fine.LoadPacket("<?xpacket begin='<a=b>'?><!-- <c d='e'> - --><x:xmpmeta xmlns:x='adobe:ns:meta/' "
                              "a='>'><![CDATA[<f=g>]]></x:xmpmeta>"));
}

TEST(XMPMetadataTest, PDFDatesBecomeXMPDates) {
  const struct {
    const char* pdf;
    const char* xmp;
  } cases[] = {{"D:20240105093015+01'00'", "2024-01-05T09:30:15+01:00"},
               {"D:20240105093015-05'30", "2024-01-05T09:30:15-05:30"},
               {"D:20240105093015Z", "2024-01-05T09:30:15Z"},
               {"D:2024", "2024"},
               {"D:202401", "2024-01"},
               {"D:20240105", "2024-01-05"},
               {"D:x", "D:x"},
               {"2024-01-05", "2024-01-05"}};
  for (const auto& c : cases) EXPECT_EQ(TParvixXMP::PDFDateToXMP(c.pdf), c.xmp) << c.pdf;
}

// libxml2 is loaded when the first XML document is made, not when a program starts: without it documents
// load and the probe reads a file that has no packet, Info entries are set and read back, while the packet
// (written when it is next read) fails with the reason.
TEST(XMPMetadataTest, WithoutTheXMLLibraryOnlyMetadataWorkFails) {
  if (!test::InChildWithoutLibrary("libxml2.so.2")) return;
  const std::string file = test::TestDataPath("pdf/img-dct.pdf");
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(test::ReadFileBytes(file), u""), TPDFDocument::kLoaded);
  EXPECT_EQ(document.PageCount(), 1);
  ASSERT_TRUE(document.GetMetadata().empty());
  const test::TCommandResult info = test::RunCommand(std::string(PVX_PDFPROBE) + " info " + test::ShellQuote(file) + " 2>&1");
  EXPECT_EQ(info.Status, 0) << info.Output;
  EXPECT_NE(info.Output.find("pages: 1\n"), std::string::npos) << info.Output;
  document.SetInfo("Title", u"A title");
  EXPECT_EQ(document.GetInfoText("Title"), u"A title");
  try {
    document.GetMetadata();
    ADD_FAILURE() << "an XMP packet was written without libxml2";
  } catch (const EXmlLibraryError& error) {
    EXPECT_NE(std::string(error.what()).find("libxml2.so.2"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace pvx
