// The Type 3 outliner: FontMatrix and the glyph procedures of CharProcs, from dictionaries made here and from
// a Type 3 font that Ghostscript wrote.
#include <gtest/gtest.h>

#include "engine/core/flate.h"
#include "engine/fonts/font_collection.h"
#include "engine/fonts/type3_rasterizer.h"
#include "tests/engine/fonts/font_objects_test_support.h"
#include "tests/engine/fonts/page_text_test_support.h"
#include "tests/engine/fonts/truetype_test_support.h"

namespace pvx {
namespace {

TEST(Type3Rasterizer, FontMatrix) {
  struct TCase {
    const char* Matrix;
    TPDFMatrix Expected;
  };
  // Entries that are missing or not numbers keep their value from the identity matrix. In the
  // third case /x leaves b at 0 and (y) leaves d at 1, while the numbers after them stay in their
  // own places instead of moving up. A value that is no array at all gives the whole identity.
  const TCase cases[] = {
      {"[ 0.001 0 0 0.001 0 0 ]", {0.001, 0, 0, 0.001, 0, 0}},
      {"[ 0.001 0 0 0.001 ]", {0.001, 0, 0, 0.001, 0, 0}},  // short: pdftoppm and mutool read what is there
      {"[ 2 /x 0.5 (y) 10 20 ]", {2, 0, 0.5, 1, 10, 20}},
      {"3 0 R", {0.01, 0, 0, 0.02, 0, 0}},
      {"/Identity", {1, 0, 0, 1, 0, 0}},
  };
  for (const TCase& c : cases) {
    test::TFontObjects objects;
    // Target of the 3 0 R case. It has to exist before LoadFont, which has filled FontMatrix by
    // the time it returns.
    objects.Add(3, "[ 0.01 0 0 0.02 0 0 ]");
    TPDFType3Rasterizer rasterizer;
    rasterizer.OnLookup = objects.Lookup();
    rasterizer.LoadFont(objects.Dictionary(std::string("<< /Subtype /Type3 /FontMatrix ") + c.Matrix + " >>"));
    const TPDFMatrix& m = rasterizer.FontMatrix;
    // Exact comparison: the parsed numbers must equal the C++ literals to the last bit. As
    // vectors, all six values are printed when a case fails.
    EXPECT_EQ((std::vector<double>{m.a, m.b, m.c, m.d, m.e, m.f}),
              (std::vector<double>{c.Expected.a, c.Expected.b, c.Expected.c, c.Expected.d, c.Expected.e,
                                   c.Expected.f}))
        << c.Matrix;
  }
}

TEST(Type3Rasterizer, GlyphProcedures) {
  test::TFontObjects objects;
  objects.AddStream(5, "<< /Filter /FlateDecode >>", FlateCompressText("0 0 10 10 re f"));
  objects.AddStream(6, "<< >>", "1000 0 d0");
  objects.Add(7, "<< /Not /AStream >>");
  // Two good streams whose names differ only in case, then three entries without a usable
  // procedure: a dictionary, a reference to an object that does not exist, and a number.
  objects.Add(8, "<< /square 5 0 R /Square 6 0 R /dict 7 0 R /missing 99 0 R /number 12 >>");
  TPDFDictionary* font = objects.Dictionary("<< /Subtype /Type3 /CharProcs 8 0 R >>");
  // Puts the stream itself into the dictionary, with no reference in between. This must happen
  // before LoadFont, as the sixth name is expected in CharNames.
  pdf_cast<TPDFDictionary>(objects.Find(8))->SetValue("direct", objects.Find(6));
  std::vector<std::int32_t> decrypted, encrypted;
  TPDFType3Rasterizer rasterizer;
  // The two callbacks record object numbers, so the test can tell which streams were opened and in
  // what order.
  rasterizer.OnDecryptStream = [&](TPDFStream*, TPDFIndRef* ref) { decrypted.push_back(ref->ObjectNumber()); };
  rasterizer.OnEncryptStream = [&](TPDFStream*, TPDFIndRef* ref) { encrypted.push_back(ref->ObjectNumber()); };
  rasterizer.LoadFont(font);
  EXPECT_EQ(rasterizer.FontDict, font);
  // Names are listed in dictionary order, including those whose procedure turns out to be
  // unusable. The assertion protects the Get(5) below.
  ASSERT_EQ(rasterizer.CharNames.Count(), 6);
  EXPECT_EQ(rasterizer.CharNames.Get(0), "square");
  EXPECT_EQ(rasterizer.CharNames.Get(5), "direct");
  EXPECT_EQ(rasterizer.GetCharProc("square"), "0 0 10 10 re f");
  EXPECT_EQ(rasterizer.GetCharProc("Square"), "1000 0 d0");
  // Glyph names are case-sensitive: square and Square are two procedures, and a third spelling
  // finds none.
  EXPECT_EQ(rasterizer.GetCharProc("SQUARE"), "");
  EXPECT_EQ(rasterizer.GetCharProc("dict"), "");
  EXPECT_EQ(rasterizer.GetCharProc("missing"), "");
  EXPECT_EQ(rasterizer.GetCharProc("number"), "");
  // A procedure given directly as a stream is not read: streams are indirect objects.
  EXPECT_EQ(rasterizer.GetCharProc("direct"), "");
  // Just the two streams reached by reference pass through the callbacks, once each. The
  // dictionary, the missing object, the number and the direct stream do not.
  EXPECT_EQ(decrypted, (std::vector<std::int32_t>{5, 6}));
  // Every decryption is paired with an encryption of the same object, in the same order.
  EXPECT_EQ(encrypted, decrypted);
  EXPECT_EQ(rasterizer.GetGlyphScale(), 1.0);
  // It outlines nothing; the result says whether the font has the procedure.
  test::TRecordingCanvas canvas;
  EXPECT_TRUE(rasterizer.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, 0, 0, "square"));
  EXPECT_FALSE(rasterizer.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, 0, 0, "circle"));
  EXPECT_TRUE(canvas.Commands.empty());
}

TEST(Type3Rasterizer, MissingOrBadCharProcsLeaveNoProcedures) {
  // No CharProcs, a CharProcs of the wrong type, and a reference to object 4, which is never
  // added. Loading has to survive all three and leave both lists empty, so that names and
  // procedures stay in step.
  for (const char* font : {"<< /Subtype /Type3 >>", "<< /Subtype /Type3 /CharProcs [ 1 2 ] >>",
                           "<< /Subtype /Type3 /CharProcs 4 0 R >>"}) {
    test::TFontObjects objects;
    TPDFType3Rasterizer rasterizer;
    rasterizer.LoadFont(objects.Dictionary(font));
    EXPECT_EQ(rasterizer.CharNames.Count(), 0) << font;
    EXPECT_EQ(rasterizer.CharProcs.Count(), 0) << font;
  }
  TPDFType3Rasterizer rasterizer;
  // A null dictionary is accepted and counts as a font without procedures.
  rasterizer.LoadFont(nullptr);
  EXPECT_EQ(rasterizer.CharNames.Count(), 0);
}

TEST(Type3Rasterizer, ProceduresThatInflateBeyondTheBudgetStayEmpty) {
  test::TFontObjects objects;
  // One procedure of this size fits the budget but two do not: 2 * (budget / 2 + 1) is more than
  // the budget. That shows the limit is shared by the procedures of a font and not applied to each
  // on its own.
  const std::string big(kMaxType3ProcedureBytes / 2 + 1, ' ');
  objects.AddStream(5, "<< /Filter /FlateDecode >>", FlateCompressText(big));
  objects.AddStream(6, "<< /Filter /FlateDecode >>", FlateCompressText(big));
  objects.AddStream(7, "<< >>", "0 0 1 1 re f");
  TPDFType3Rasterizer rasterizer;
  // The order matters: a uses up more than half, b no longer fits and stays empty, and the short
  // uncompressed c after it is still read. A refused procedure does not end the loading.
  rasterizer.LoadFont(objects.Dictionary("<< /CharProcs << /a 5 0 R /b 6 0 R /c 7 0 R >> >>"));
  EXPECT_EQ(rasterizer.GetCharProc("a").size(), big.size());
  EXPECT_EQ(rasterizer.GetCharProc("b"), "");
  EXPECT_EQ(rasterizer.GetCharProc("c"), "0 0 1 1 re f");
}

TEST(Type3Rasterizer, FontWrittenByGhostscript) {
  // A page shown with a Type 3 font that a PostScript program defines.
  const test::TTempDir folder;
  // The Encoding maps A to Square and B to Triangle, and setcachedevice declares the advance 1000
  // and the box. The checks below look for these again: the names in GlyphNames, the advance in
  // Widths, and the d1 operator, the PDF counterpart of setcachedevice, in the procedures.
  const std::string path = test::GhostscriptPdf(
      folder,
      "%!PS\n/Type3Demo 8 dict dup begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def\n"
      "/FontBBox [0 0 1000 1000] def /Encoding 256 array def\n"
      "0 1 255 { Encoding exch /.notdef put } for Encoding 65 /Square put Encoding 66 /Triangle put\n"
      "/CharProcs 3 dict dup begin /.notdef { } def\n"
      "/Square { 0 0 moveto 600 0 lineto 600 600 lineto 0 600 lineto closepath fill } def\n"
      "/Triangle { 0 0 moveto 700 0 lineto 350 700 lineto closepath fill } def end def\n"
      "/BuildGlyph { 1000 0 0 0 1000 1000 setcachedevice exch /CharProcs get exch get exec } bind def\n"
      "/BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } bind def\n"
      "end definefont pop /Type3Demo findfont 24 scalefont setfont\n"
      "72 700 moveto (ABBA) show 72 650 moveto (BA) show showpage\n");
  // A second opinion on the file from pdffonts: one font, its type, and the object number that the
  // collection must arrive at too.
  const std::vector<test::TPdffontsRow> rows = test::Pdffonts(path, "");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Type, "Type 3");
  // Declared before the collection and therefore destroyed after it, so the references taken from
  // its page stay valid while the collection uses them.
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(test::ReadFileBytes(path), u""), TPDFDocument::kLoaded);
  TPDFFontCollection collection;
  // Set before SelectFont, since the test needs the outliner that belongs to the selected font.
  collection.BuildOutliners = true;
  const std::map<std::string, TPDFIndRef*> refs = test::PageFontRefs(*document.PageTree().GetPage(1));
  ASSERT_EQ(refs.size(), 1u);
  collection.SelectFont(refs.begin()->second);
  ASSERT_NE(collection.Current, nullptr);
  EXPECT_EQ(collection.Current->ObjectNumber, rows[0].Object);
  // The cast gives null if the collection chose another kind of outliner. The pointer does not own
  // anything: the object stays with the collection's current font.
  auto* rasterizer = dynamic_cast<TPDFType3Rasterizer*>(collection.Current->Rasterizer.get());
  ASSERT_NE(rasterizer, nullptr);
  EXPECT_DOUBLE_EQ(rasterizer->FontMatrix.a, 0.001);
  EXPECT_EQ(collection.Current->GlyphNames['A'], "Square");
  EXPECT_EQ(collection.Current->GlyphNames['B'], "Triangle");
  // The shape's numbers may be rewritten on the way to PDF, so the test looks for the d1 operator
  // and a letter f, as in the fill operator, and not for the exact text.
  for (const char* name : {"Square", "Triangle"}) {
    const std::string procedure = rasterizer->GetCharProc(name);
    EXPECT_NE(procedure.find(" d1"), std::string::npos) << name;
    EXPECT_NE(procedure.find('f'), std::string::npos) << name;
  }
  EXPECT_EQ(collection.Current->Widths['A'], 1000);
  // Glyph names that mean nothing: the codes stand for themselves, as pdftotext reads them too.
  EXPECT_EQ(collection.CodeToUnicode('A'), u"A");
}

}  // namespace
}  // namespace pvx
