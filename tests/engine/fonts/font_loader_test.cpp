// Loading font dictionaries into records: widths, glyph keys, texts, metrics, CID data and the outliner each
// kind of font gets; the choice of installed faces; hostile dictionaries.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/flate.h"
#include "engine/fonts/cid_widths.h"
#include "engine/fonts/font_collection.h"
#include "engine/fonts/installed_face_match.h"
#include "engine/fonts/simple_truetype_rasterizer.h"
#include "engine/fonts/truetype_rasterizer.h"
#include "engine/fonts/type1_cff_outliner.h"
#include "engine/fonts/type3_rasterizer.h"
#include "tests/engine/fonts/font_objects_test_support.h"
#include "tests/engine/fonts/truetype_test_support.h"
#include "tests/engine/fonts/type1_cff_test_support.h"

namespace pvx {
namespace {

// Loads the font that object 1 holds, with outliners built.
TPDFFontCollectionData& Load(TPDFFontCollection& collection, test::TFontObjects& objects) {
  // The switch has to be on before SelectFont, because the outliner is made while the font loads.
  // Left at its default, a plain Helvetica ends up with no Rasterizer at all, as
  // WithoutOutlinersOnlyCFFProgramsAreRead checks.
  collection.BuildOutliners = true;
  collection.SelectFont(objects.Ref(1));
  // The record belongs to the collection, which keeps it in Fonts, so the returned reference is
  // good only while the collection lives.
  return *collection.Current;
}

// Stores the dictionary text as object 1 and loads it. Descriptors, programs and maps that the
// text refers to must already be in objects, since loading follows the references at once.
TPDFFontCollectionData& LoadText(TPDFFontCollection& collection, test::TFontObjects& objects,
                                 const std::string& font) {
  objects.Add(1, font);
  return Load(collection, objects);
}

// Reads a width by its key, either "CID:n" or "Default". IndexOf gives -1 for a key that is not
// listed, so the tests for absent CIDs ask IndexOf directly instead of reading a width here.
std::int32_t CIDWidth(const TParvixStringList& widths, std::string_view entry) {
  return CIDWidthAt(widths, widths.IndexOf(entry));
}

// How many path commands drawing the key gives.
std::size_t DrawnCommands(TPDFFontRasterizer& rasterizer, std::string_view key) {
  // The canvas only records, so the count tells whether an outline came out without comparing
  // coordinates. A closed triangle takes a move, two lines and a close, which is why the tests ask
  // for more than 3.
  test::TRecordingCanvas canvas;
  // An identity matrix at the origin adds no scaling or offset of its own to the glyph.
  rasterizer.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, 0, 0, key);
  return canvas.Commands.size();
}

// A file that maps code 32 of a standard font to .notdef still means a space there.
TEST(FontLoader, StandardFontWithSpaceAsNotdef) {
  test::TFontObjects objects;
  TPDFFontCollection collection;
  TPDFFontCollectionData& font = LoadText(
      collection, objects,
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Differences [ 32 /.notdef ] >> >>");
  // The name from /Differences is kept as written; only the width is treated as the space's. Code
  // 32 gets 250, the space of Times-Roman, while code 0, which is a real .notdef, gets 750.
  EXPECT_EQ(font.GlyphNames[' '], ".notdef");
  EXPECT_EQ(font.Widths[' '], 250);
  EXPECT_EQ(font.Widths[0], 750);
}

// With no descriptor, everything must come from what is known of the standard font: the metrics
// 718 and -207 and the widths are Helvetica's, although the face name recorded is Arial.
TEST(FontLoader, StandardFontWithoutDescriptor) {
  test::TFontObjects objects;
  TPDFFontCollection collection;
  TPDFFontCollectionData& font =
      LoadText(collection, objects, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  EXPECT_EQ(font.FaceName, "Arial");
  EXPECT_EQ(font.Ascent, 718);
  EXPECT_EQ(font.Descent, -207);
  EXPECT_EQ(font.Widths['A'], 667);
  EXPECT_EQ(font.Widths[' '], 278);
  EXPECT_EQ(font.Widths[0], 750);  // ".notdef"
  // WinAnsiEncoding puts the Euro sign at 0x80, so this shows that the named encoding was applied
  // and not plain Latin-1, where 0x80 is a control character.
  EXPECT_EQ(font.GlyphNames[0x80], "Euro");
  EXPECT_EQ(font.AnsiTexts['A'], "A");
  EXPECT_FALSE(font.IsComposite);
  // Simple fonts keep their widths in Widths by code; the list by CID exists for composite fonts
  // only, so users of the record must expect null here.
  EXPECT_EQ(font.CIDWidths, nullptr);
  // An installed face stands in for it and draws its glyphs.
  ASSERT_NE(font.Rasterizer, nullptr);
  EXPECT_GT(DrawnCommands(*font.Rasterizer, "A"), 3u);
}

TEST(FontLoader, SymbolAndDingbats) {
  test::TFontObjects objects;
  TPDFFontCollection collection;
  TPDFFontCollectionData& symbol = LoadText(collection, objects, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
  EXPECT_EQ(symbol.FaceName, "Symbol");
  // Symbol's glyph names are kept in the "U+XXXX" form. Code 0x61 is alpha in Symbol's own
  // encoding, and 631 is the width of that alpha, not of a Latin a.
  EXPECT_EQ(symbol.GlyphNames['a'], "U+03B1");
  EXPECT_EQ(symbol.Widths['a'], 631);
  // Symbol's codes stand for its own characters, not for the Latin letters of the same codes.
  EXPECT_EQ(collection.CodeToUnicode('a'), u"\u03B1");
  // The space is the same character in both encodings, so its ANSI text stays a blank even though
  // the letters around it change meaning.
  EXPECT_EQ(symbol.AnsiTexts[' '], " ");

  // A second set of objects and a second collection are used because LoadText always writes its
  // font to object 1.
  test::TFontObjects dingbatObjects;
  TPDFFontCollection dingbatCollection;
  TPDFFontCollectionData& dingbats =
      LoadText(dingbatCollection, dingbatObjects, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
  EXPECT_EQ(dingbats.FaceName, "TRXDingbats");
  // The built-in face keeps CFF outlines; its glyphs are named through its own encoding.
  auto* outliner = dynamic_cast<TPDFType1Decoder*>(dingbats.Rasterizer.get());
  ASSERT_NE(outliner, nullptr);
  EXPECT_GT(outliner->GlyphNames().size(), 100u);
  // The code's name in the record has to be one that the outliner knows, since drawing goes by
  // name: code '4' becomes "a20", and "a20" is then the key passed to DrawGlyph.
  EXPECT_EQ(dingbats.GlyphNames['4'], "a20");
  EXPECT_GT(DrawnCommands(*dingbats.Rasterizer, dingbats.GlyphNames['4']), 3u);
  // The dingbats' own widths, not 750 for all.
  EXPECT_EQ(dingbats.Widths[' '], 278);
  EXPECT_EQ(dingbats.Widths[0x21], 974);
  EXPECT_EQ(dingbats.Widths[0], 750);
}

// Ascent and descent are expected in thousandths of an em. The font is called Foo, which is no
// standard font, so no built-in metrics can hide what the descriptor gave.
TEST(FontLoader, MetricsOfTheDescriptor) {
  struct TCase {
    const char* Ascent;
    const char* Descent;
    double ExpectedAscent;
    double ExpectedDescent;
  };
  // Values no larger than 1 in size are taken as fractions of an em and multiplied by 1000: 0.8
  // gives 800 and 1 gives 1000. Larger ones are rounded to whole numbers, 718.6 to 719 and -206.5
  // to -206. A name or a string in place of a number counts as 0.
  const TCase cases[] = {{"0.8", "-0.2", 800, -200},   {"718", "-207", 718, -207}, {"718.6", "-206.5", 719, -206},
                         {"1", "-1", 1000, -1000},     {"/Foo", "(x)", 0, 0},      {"0", "0", 0, 0}};
  for (const TCase& c : cases) {
    test::TFontObjects objects;
    // The values are pasted in as text, so a case can hold something that is not a number.
    objects.Add(2, std::string("<< /Type /FontDescriptor /Ascent ") + c.Ascent + " /Descent " + c.Descent + " >>");
    TPDFFontCollection collection;
    TPDFFontCollectionData& font =
        LoadText(collection, objects, "<< /Type /Font /Subtype /Type1 /BaseFont /Foo /FontDescriptor 2 0 R >>");
    EXPECT_DOUBLE_EQ(font.Ascent, c.ExpectedAscent) << c.Ascent;
    EXPECT_DOUBLE_EQ(font.Descent, c.ExpectedDescent) << c.Descent;
  }
}

// Checks how FirstChar, LastChar, Widths and MissingWidth combine into the table of widths by
// code, including ranges that reach outside 0 to 255.
TEST(FontLoader, WidthsArrayMissingWidthAndLastChar) {
  std::string widths;
  // Widths run from 1000 to 1299, so each value tells its own index. With FirstChar 32, code 255
  // takes index 223 and so the width 1223; the widths for codes 256 and up are dropped.
  for (int i = 0; i < 300; ++i) widths += std::to_string(i + 1000) + " ";
  struct TCase {
    const char* Label;
    std::string Font;
    std::vector<std::pair<int, double>> Widths;
    std::int32_t LastChar;
  };
  // Width i belongs to code FirstChar + i. From -2 the widths 1 2 3 4 fall on codes -2 to 1, so
  // code 0 gets 3 and code 1 gets 4. Without a usable array or FirstChar, code 0 keeps 750, the
  // .notdef width. LastChar is recorded even then, but cut to 255.
  const TCase cases[] = {
      {"first 32, last 300, 300 widths",
       "<< /Subtype /Type1 /BaseFont /Foo /FirstChar 32 /LastChar 300 /Widths [ " + widths + "] >>",
       {{31, 0}, {32, 1000}, {255, 1223}},
       255},
      {"codes outside the range take MissingWidth",
       "<< /Subtype /Type1 /BaseFont /Foo /FirstChar 65 /LastChar 66 /Widths [ 1 2 ] "
       "/FontDescriptor << /MissingWidth 5 0 R >> >>",
       {{64, 500}, {65, 1}, {66, 2}, {67, 500}},
       66},
      {"missing width, no widths",
       "<< /Subtype /Type1 /BaseFont /Foo /FontDescriptor << /MissingWidth 5 0 R >> >>",
       {{0, 500}, {65, 500}, {255, 500}},
       0},
      {"widths beyond LastChar ignored, non-numbers 0",
       "<< /Subtype /Type1 /BaseFont /Foo /FirstChar 65 /LastChar 66 /Widths [ 1 /x 3 4 ] >>",
       {{65, 1}, {66, 0}, {67, 0}},
       66},
      {"negative first code",
       "<< /Subtype /Type1 /BaseFont /Foo /FirstChar -2 /LastChar 1 /Widths [ 1 2 3 4 ] >>",
       {{0, 3}, {1, 4}, {2, 0}},
       1},
      {"widths of the wrong kind", "<< /Subtype /Type1 /BaseFont /Foo /FirstChar 0 /LastChar 9 /Widths 7 >>",
       {{0, 750}},
       9},
      {"no FirstChar", "<< /Subtype /Type1 /BaseFont /Foo /LastChar 9 /Widths [ 1 2 ] >>", {{0, 750}}, 9},
  };
  for (const TCase& c : cases) {
    test::TFontObjects objects;
    // MissingWidth is given as a reference to this object, so the cases also show that the loader
    // resolves references inside the descriptor.
    objects.Add(5, "500");
    TPDFFontCollection collection;
    // With no outliner there is no face whose advances could fill the gaps, so the table holds
    // only what the dictionary gives and the built-in defaults.
    collection.BuildOutliners = false;
    objects.Add(1, c.Font);
    collection.SelectFont(objects.Ref(1));
    // Each case lists just the codes at the edges of its range, where a shift by one would show.
    for (const auto& [code, width] : c.Widths)
      EXPECT_EQ(collection.Current->Widths[static_cast<std::size_t>(code)], width) << c.Label << " " << code;
    EXPECT_EQ(collection.Current->LastChar, c.LastChar) << c.Label;
  }
}

// A TrueType program with a glyph at (3,0) code 0xF041 and at (3,1) U+0041.
std::string SymbolicProgram() {
  // Glyph 0 is a square of 100 and glyph 1 a square of 700. The single cmap subtable is (3,0) in
  // format 6, whose list starts at 0xF041 and gives that code glyph 1.
  return test::TestFont({test::SimpleGlyph({test::Square(0, 0, 100)}), test::SimpleGlyph({test::Square(0, 0, 700)})},
                        {{3, 0, test::CmapFormat6(0xF041, {1})}})
      .Build();
}

// For a symbolic TrueType font the glyph key is the code itself, written "CID:n", because the
// program's cmap is asked by code. KeepSymbolicDifferences changes the key of a code that
// /Differences names, but not the texts.
TEST(FontLoader, SymbolicEmbeddedTrueTypeKeysAndTexts) {
  for (const bool keep : {false, true}) {
    test::TFontObjects objects;
    objects.AddStream(3, "<< >>", SymbolicProgram());
    // Flags 4 is the descriptor's symbolic bit; it is what sends the font down the path by codes.
    objects.Add(2, "<< /Type /FontDescriptor /Flags 4 /FontFile2 3 0 R >>");
    TPDFFontCollection collection;
    collection.KeepSymbolicDifferences = keep;
    TPDFFontCollectionData& font = LoadText(
        collection, objects,
        "<< /Subtype /TrueType /BaseFont /ABCDEF+Sym /FontDescriptor 2 0 R /Encoding << /Differences [ 65 /A ] >> >>");
    EXPECT_EQ(font.GlyphNames[66], "CID:66");
    EXPECT_EQ(font.GlyphNames[0], "CID:0");
    // Code 65 is the only one that /Differences names, so it alone switches between name and code.
    // Codes 0 and 66 keep their "CID:n" keys in both runs.
    EXPECT_EQ(font.GlyphNames[65], keep ? "A" : "CID:65");
    // The text does not depend on the key: even when the key is "CID:65" the code still reads as
    // A, so text extraction works though drawing goes by code.
    EXPECT_EQ(collection.CodeToUnicode(65), u"A");
    EXPECT_EQ(collection.CodeToUnicode(66), u"B");
    auto* outliner = dynamic_cast<TPDFTrueTypeRasterizer2*>(font.Rasterizer.get());
    ASSERT_NE(outliner, nullptr);
    // The outliner must agree with the record on this mode, as it decides how a "CID:n" key is
    // looked up in the cmap.
    EXPECT_TRUE(outliner->Symbolic());
    // The key of code 65 reaches the glyph at 0xF041 through the low byte of the code.
    EXPECT_EQ(DrawnCommands(*outliner, "CID:65"), 5u);
  }
}

// A symbolic TrueType font whose ToUnicode map covers some codes only: the codes it leaves out take the texts
// of their /Differences names, not of their codes.
TEST(FontLoader, SymbolicTrueTypeWithAToUnicodeThatCoversSomeCodes) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    test::TFontObjects objects;
    objects.AddStream(3, "<< >>", SymbolicProgram());
    objects.Add(2, "<< /Type /FontDescriptor /Flags 4 /FontFile2 3 0 R >>");
    // The map covers the single code 3, giving it U+0058, the letter X. The codespace spans all
    // one-byte codes, so codes 1, 2 and 65 are valid but have no mapping.
    objects.AddStream(4, "<< >>",
                      "/CIDInit /ProcSet findresource begin 1 begincodespacerange <00> <FF> endcodespacerange\n"
                      "1 beginbfrange <03> <03> <0058> endbfrange endcmap");
    TPDFFontCollection collection;
    collection.KeepSymbolicDifferences = keep;
    LoadText(collection, objects,
             "<< /Subtype /TrueType /BaseFont /ABCDEF+Sym /FontDescriptor 2 0 R /ToUnicode 4 0 R /Encoding << "
             "/BaseEncoding /WinAnsiEncoding /Differences [ 1 /R /uacute /c ] >> >>");
    // /Differences starts at 1, so 1 is R, 2 is uacute and 3 is c. Codes 1 and 2 read by these
    // names; plain codes would read as control characters.
    EXPECT_EQ(collection.CodeToUnicode(1), u"R");
    EXPECT_EQ(collection.CodeToUnicode(2), u"\u00FA");
    // Code 3 is both named c and mapped to X; the ToUnicode map wins. Code 65 has neither, and
    // reads as A.
    EXPECT_EQ(collection.CodeToUnicode(3), u"X");
    EXPECT_EQ(collection.CodeToUnicode(65), u"A");
  }
}

// A font flagged symbolic whose program has no symbol cmap but a Unicode one, under a named encoding: its codes
// are read through the encoding's glyph names (many producers flag every font symbolic). With a symbol cmap,
// or without a named encoding, the codes stay codes.
TEST(FontLoader, SymbolicTrueTypeWithANamedEncodingAndAUnicodeCmap) {
  const std::vector<std::string> glyphs = {test::SimpleGlyph({test::Square(0, 0, 100)}),
                                          test::SimpleGlyph({test::Square(0, 0, 700)})};
  // In a format 4 segment the glyph is the code plus the delta, so the delta 1 - 0x41 turns code
  // 0x41 into glyph 1.
  const std::string unicodeCmap = test::CmapFormat4({{0x41, 0x41, 1 - 0x41, {}}});
  struct TCase {
    const char* Label;
    std::vector<test::TCmapSubtable> Cmaps;
    const char* Encoding;
    // The expected key of code 65: "A" means that the code was read through the encoding's names,
    // "CID:65" that it stayed a code.
    const char* Name65;
  };
  // Three things must hold together for names to be used: a Unicode cmap, no (3,0) cmap beside it,
  // and an encoding that names a simple font's glyphs. Each case that expects "CID:65" breaks one
  // of them.
  const TCase cases[] = {
      {"(3,1) and WinAnsi", {{3, 1, unicodeCmap}}, "/Encoding /WinAnsiEncoding", "A"},
      {"(0,3) and MacRoman", {{0, 3, unicodeCmap}}, "/Encoding /MacRomanEncoding", "A"},
      {"(3,1) without an encoding", {{3, 1, unicodeCmap}}, "", "CID:65"},
      // A CMap's name names no encoding of a simple font: the font has none.
      {"(3,1) and Identity-H", {{3, 1, unicodeCmap}}, "/Encoding /Identity-H", "CID:65"},
      {"(3,1) and a base encoding Identity-H", {{3, 1, unicodeCmap}}, "/Encoding << /BaseEncoding /Identity-H >>",
       "CID:65"},
      {"(3,0) beside (3,1)", {{3, 0, test::CmapFormat6(0xF041, {1})}, {3, 1, unicodeCmap}}, "/Encoding /WinAnsiEncoding",
       "CID:65"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    test::TFontObjects objects;
    objects.AddStream(3, "<< >>", test::TestFont(glyphs, c.Cmaps).Build());
    objects.Add(2, "<< /Type /FontDescriptor /Flags 4 /FontFile2 3 0 R >>");
    TPDFFontCollection collection;
    TPDFFontCollectionData& font = LoadText(
        collection, objects,
        std::string("<< /Subtype /TrueType /BaseFont /Whole /FontDescriptor 2 0 R ") + c.Encoding + " >>");
    EXPECT_EQ(font.GlyphNames[65], c.Name65);
    auto* outliner = dynamic_cast<TPDFTrueTypeRasterizer2*>(font.Rasterizer.get());
    ASSERT_NE(outliner, nullptr);
    // The outliner is symbolic exactly where the key stayed a code. If the two came apart, a name
    // would be looked up as a code or a code as a name.
    EXPECT_EQ(outliner->Symbolic(), std::string_view(c.Name65) != "A");
    // Code 65 draws the square of glyph 1 either way.
    EXPECT_EQ(DrawnCommands(*outliner, font.GlyphNames[65]), 5u);
  }
}

// The kind of outliner follows the bytes of the program, not the key it hangs on: both fonts here
// say TrueType and FontFile2, and neither gets its outlines from an embedded glyf table.
TEST(FontLoader, EmbeddedTrueTypeWithCFFOutlinesAndEmptyPrograms) {
  // An OpenType program with CFF outlines gets the CFF outliner.
  test::TFontObjects objects;
  // The program is read from an installed font file, so this test needs the URW base 35 fonts on
  // the machine.
  objects.AddStream(3, "<< >>", test::ReadFileBytes("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"));
  objects.Add(2, "<< /Type /FontDescriptor /Flags 32 /FontFile2 3 0 R >>");
  TPDFFontCollection collection;
  TPDFFontCollectionData& font =
      LoadText(collection, objects, "<< /Subtype /TrueType /BaseFont /NimbusSans /FontDescriptor 2 0 R >>");
  auto* cff = dynamic_cast<TPDFType1Decoder*>(font.Rasterizer.get());
  ASSERT_NE(cff, nullptr);
  EXPECT_GT(DrawnCommands(*cff, "A"), 3u);

  // An empty program gives way to an installed face.
  test::TFontObjects emptyObjects;
  // The stream exists but holds no bytes, which differs from a descriptor without a FontFile2
  // entry; the loader has to treat both as a font without a program.
  emptyObjects.AddStream(3, "<< >>", "");
  emptyObjects.Add(2, "<< /Type /FontDescriptor /FontFile2 3 0 R >>");
  TPDFFontCollection emptyCollection;
  TPDFFontCollectionData& empty =
      LoadText(emptyCollection, emptyObjects, "<< /Subtype /TrueType /BaseFont /Foo /FontDescriptor 2 0 R >>");
  ASSERT_NE(empty.Rasterizer, nullptr);
  EXPECT_GT(DrawnCommands(*empty.Rasterizer, "A"), 3u);
}

// A font without a program is drawn by an installed face, and bold and italic are read from its
// name. The first value of the style pair is bold, the second italic.
TEST(FontLoader, InstalledFaceForAFontWithoutProgram) {
  struct TCase {
    const char* BaseFont;
    const char* Flags;
    TFontStyle Style;
  };
  // Flags 32 marks a nonsymbolic font and 96 adds the italic bit, 64, to it, so for Georgia-Italic
  // the name and the flags agree.
  const TCase cases[] = {{"ABCDEF+Arial-BoldMT", "32", {true, false}},
                         {"Georgia-Italic", "96", {false, true}},
                         {"Verdana", "32", {false, false}}};
  for (const TCase& c : cases) {
    test::TFontObjects objects;
    objects.Add(2, std::string("<< /Type /FontDescriptor /Flags ") + c.Flags + " >>");
    TPDFFontCollection collection;
    TPDFFontCollectionData& font = LoadText(
        collection, objects, std::string("<< /Subtype /TrueType /BaseFont /") + c.BaseFont +
                                 " /FontDescriptor 2 0 R /FirstChar 65 /LastChar 65 /Widths [ 123 ] >>");
    // FaceName keeps the name of the PDF font, subset prefix included; the name of the face that
    // really draws is in the rasterizer's font.
    EXPECT_EQ(font.FaceName, c.BaseFont);
    auto* outliner = dynamic_cast<TPDFTrueTypeRasterizer2*>(font.Rasterizer.get());
    ASSERT_NE(outliner, nullptr) << c.BaseFont;
    EXPECT_EQ(outliner->GetFont().Style, c.Style) << c.BaseFont;
    EXPECT_GT(DrawnCommands(*outliner, "B"), 3u) << c.BaseFont;
    // The face's own widths fill in where the font lists none.
    EXPECT_EQ(font.Widths['A'], 123);
    // 750 is the .notdef width that a code without a width of its own would otherwise keep. B lies
    // outside FirstChar and LastChar, so any other value must come from the face.
    EXPECT_NE(font.Widths['B'], 750);
  }
}

// Loads a Type 0 font with its descendant, first with predefined names for everything, then with
// streams in place of the names.
TEST(FontLoader, CompositeFonts) {
  test::TFontObjects objects;
  objects.Add(2, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo /CIDSystemInfo << /Registry (Adobe) "
                 "/Ordering (Identity) /Supplement 0 >> /W [ 1 [ 500 600 ] ] /CIDToGIDMap /Identity >>");
  TPDFFontCollection collection;
  TPDFFontCollectionData& font = LoadText(
      collection, objects, "<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H /DescendantFonts [ 2 0 R ] >>");
  // The descendant is merged into its parent's record: one record results, under the number of the
  // Type 0 font, 1, and not that of the CIDFont, 2.
  EXPECT_EQ(collection.Fonts.size(), 1u);
  EXPECT_EQ(font.ObjectNumber, 1);
  EXPECT_TRUE(font.IsComposite);
  EXPECT_EQ(font.EncodingName, "Identity-H");
  // Registry, ordering and supplement are joined with hyphens into one string.
  EXPECT_EQ(font.CIDSystemInfo, "Adobe-Identity-0");
  // Identity-H reads two bytes for each code, so one-byte splitting must be off.
  EXPECT_FALSE(font.OneByteCodes);
  // The name /Identity leaves the map empty, which stands for glyph number equal to CID. Code that
  // uses the map must not take empty for an error.
  EXPECT_TRUE(font.CIDToGIDMap.empty());
  ASSERT_NE(font.CIDWidths, nullptr);
  // The /W entry 1 [ 500 600 ] lists widths from CID 1 on, so CID 1 gets 500 and CID 2 gets 600.
  // CID 3 has no entry of its own and is left to "Default", which is 1000 when there is no /DW.
  EXPECT_EQ(CIDWidth(*font.CIDWidths, "CID:1"), 500);
  EXPECT_EQ(CIDWidth(*font.CIDWidths, "CID:2"), 600);
  EXPECT_EQ(CIDWidth(*font.CIDWidths, "Default"), 1000);
  EXPECT_EQ(font.CIDWidths->IndexOf("CID:3"), -1);
  EXPECT_EQ(collection.CodeToUnicode(0x263A), u"\u263A");

  // An embedded encoding CMap of one-byte codes, a ToUnicode map and a CIDToGIDMap stream.
  test::TFontObjects more;
  // The codespace range 00 to FF of the embedded CMap makes the codes one byte long.
  more.AddStream(4, "<< /Type /CMap >>", "1 begincodespacerange <00> <FF> endcodespacerange");
  // The ToUnicode codespace is two bytes wide, unlike the encoding's. It must not decide how
  // strings are split, yet its mapping <41> to U+0062 has to be found for the one-byte code. The
  // stream is compressed, so the filter has to be applied first.
  more.AddStream(5, "<< /Filter /FlateDecode >>",
                 FlateCompressText("1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                   "1 beginbfchar <41> <0062> endbfchar"));
  // The length is passed because the data starts with zero bytes, which would end a plain C
  // string. Glyph numbers take two bytes each, high byte first: CID 0 goes to glyph 0 and CID 1 to
  // glyph 5.
  more.AddStream(6, "<< >>", std::string("\0\0\0\5", 4));
  more.Add(2, "<< /Subtype /CIDFontType2 /BaseFont /Foo /DW 800 /CIDToGIDMap 6 0 R >>");
  TPDFFontCollection moreCollection;
  TPDFFontCollectionData& cmapFont = LoadText(
      moreCollection, more, "<< /Subtype /Type0 /Encoding 4 0 R /ToUnicode 5 0 R /DescendantFonts [ 2 0 R ] >>");
  EXPECT_TRUE(cmapFont.OneByteCodes);
  // An encoding given as a stream without a CMapName leaves the name empty.
  EXPECT_EQ(cmapFont.EncodingName, "");
  // With no CIDSystemInfo the three parts are empty and only the two hyphens that join them
  // remain.
  EXPECT_EQ(cmapFont.CIDSystemInfo, "--");
  EXPECT_EQ(cmapFont.CIDToGIDMap, std::string("\0\0\0\5", 4));
  EXPECT_EQ(CIDWidth(*cmapFont.CIDWidths, "Default"), 800);
  TParvixCodeList codes;
  moreCollection.SplitCodes("AB", codes);
  // Two bytes give two codes here; under a two-byte encoding the same string would be the single
  // code 0x4142.
  EXPECT_EQ(codes, (TParvixCodeList{0x41, 0x42}));
  EXPECT_EQ(moreCollection.CodeToUnicode(0x41), u"b");
  // A code that the map leaves out gives an empty text and not the code's own character. Simple
  // fonts differ: there the encoding fills in.
  EXPECT_EQ(moreCollection.CodeToUnicode(0x42), u"");
}

// This Japanese face has no program and no /W, so the loader supplies its own list of half-width
// CIDs and an installed face that covers Japanese.
TEST(FontLoader, HeiseiKakuGoStandsInWithBuiltInWidths) {
  test::TFontObjects objects;
  objects.Add(2, "<< /Subtype /CIDFontType0 /BaseFont /HeiseiKakuGo-W5,Bold /DW 900 /FontDescriptor << /Flags 4 >> "
                 "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> >>");
  TPDFFontCollection collection;
  TPDFFontCollectionData& font = LoadText(
      collection, objects, "<< /Subtype /Type0 /Encoding /UniJIS-UCS2-H /DescendantFonts [ 2 0 R ] >>");
  ASSERT_NE(font.CIDWidths, nullptr);
  // "Default" comes first in the list even when built-in widths are added after it, and its value
  // is still the font's own /DW, 900.
  EXPECT_EQ(font.CIDWidths->Get(0), "Default");
  EXPECT_EQ(CIDWidth(*font.CIDWidths, "Default"), 900);
  // CIDs 1 and 632 are the two ends of the built-in half-width run; 633 is the first CID past it
  // and has no entry.
  EXPECT_EQ(CIDWidth(*font.CIDWidths, "CID:1"), 500);
  EXPECT_EQ(CIDWidth(*font.CIDWidths, "CID:632"), 500);
  EXPECT_EQ(font.CIDWidths->IndexOf("CID:633"), -1);
  auto* outliner = dynamic_cast<TPDFSimpleTrueTypeRasterizer*>(font.Rasterizer.get());
  ASSERT_NE(outliner, nullptr);
  EXPECT_EQ(outliner->GetFont().Charset, kShiftJISCharset);
  // The descriptor's flags say nothing of weight, so the bold style comes from ",Bold" in the
  // descendant's BaseFont.
  EXPECT_EQ(outliner->GetFont().Style, (TFontStyle{true, false}));
  // Under UniJIS-UCS2-H a code is a UCS-2 value that the CMap turns into a CID, and Adobe-Japan1 gives that
  // CID's text: U+3042 is CID 843.
  EXPECT_EQ(collection.CodeToCID(0x3042), 843);
  EXPECT_EQ(collection.CodeToUnicode(0x3042), u"\u3042");
}

// Shows which encoding wins for an embedded Type 1 font: the one the PDF names, else the program's
// own array, with /Differences laid over either.
TEST(FontLoader, EmbeddedType1ProgramAndItsEncoding) {
  test::TType1Program program;
  // The program's array sets every code to .notdef and then code 65 to Aring. Since A and Aring
  // have different texts, code 65 tells which encoding was used.
  program.ClearText = test::Type1ClearText(
      "256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 65 /Aring put\nreadonly def");
  // The charstring sets side bearing 0 and advance 500, moves to the origin, draws one horizontal
  // and one vertical line of 300, and closes: a triangle, hence the four path commands that the
  // check below needs.
  program.Private = test::Type1Private({}, {{"Aring", test::T1({0, 500}) + test::Op(13) + test::T1({0, 0}) +
                                                          test::Op(21) + test::T1({300}) + test::Op(6) +
                                                          test::T1({300}) + test::Op(7) + test::Op(9) + test::Op(14)},
                                             {".notdef", test::T1({0, 0}) + test::Op(13) + test::Op(14)}});
  struct TCase {
    std::int32_t Flags;
    std::string Encoding;
    const char* Name65;
    // Code 66 is .notdef in the program's array, yet its name comes out as B: a .notdef there does
    // not wipe out the name the code already has.
    const char* Name66;
    std::u16string Text65;
  };
  // Without an encoding name the program's own encoding names the codes, under Differences; a name wins over
  // it also when the font is flagged symbolic, as subsets often are.
  const TCase cases[] = {{32, "", "Aring", "B", u"\u00C5"},
                         {32, "/Encoding /WinAnsiEncoding", "A", "B", u"A"},
                         {32, "/Encoding << /Differences [ 66 /C ] >>", "Aring", "C", u"\u00C5"},
                         {4, "", "Aring", "B", u"\u00C5"},
                         {4, "/Encoding /MacRomanEncoding", "A", "B", u"A"},
                         {4, "/Encoding << /BaseEncoding /MacRomanEncoding /Differences [ 66 /C ] >>", "A", "C", u"A"},
                         {4, "/Encoding << /Differences [ 66 /C ] >>", "Aring", "C", u"\u00C5"}};
  for (const TCase& c : cases) {
    test::TFontObjects objects;
    // The stream is built first and then copied into object 3 with its dictionary, so that the
    // entries that describe the program go along with the bytes.
    TPDFStream* file = test::FontFileStream(objects.Structure, program);
    objects.AddStream(3, file->Dictionary()->SaveToString(), file->RawData());
    objects.Add(2, "<< /Type /FontDescriptor /Flags " + std::to_string(c.Flags) + " /FontFile 3 0 R >>");
    TPDFFontCollection collection;
    TPDFFontCollectionData& font =
        LoadText(collection, objects, "<< /Subtype /Type1 /BaseFont /ABCDEF+Test " + c.Encoding + " /FontDescriptor 2 0 R >>");
    ASSERT_NE(dynamic_cast<TPDFType1Decoder*>(font.Rasterizer.get()), nullptr) << c.Encoding;
    EXPECT_EQ(font.GlyphNames[65], c.Name65) << c.Encoding;
    EXPECT_EQ(font.GlyphNames[66], c.Name66) << c.Encoding;
    EXPECT_EQ(collection.CodeToUnicode(65), c.Text65) << c.Encoding;
    // Drawing by "Aring" must work in every case, even where code 65 is named A: the encoding
    // changes which name a code has, not which glyphs the program holds.
    EXPECT_GT(DrawnCommands(*font.Rasterizer, "Aring"), 3u) << c.Encoding;
  }
}

// An embedded Type 1 font without Widths takes its program's advances, in thousandths of an em whatever the
// program's own units; codes whose glyph the program lacks keep MissingWidth.
TEST(FontLoader, EmbeddedType1ProgramWithoutWidthsTakesItsAdvances) {
  // Builds a triangle glyph whose advance, the second operand of the first command, is the only
  // thing that varies.
  const auto glyph = [](std::int32_t advance) {
    return test::T1({0, advance}) + test::Op(13) + test::T1({0, 0}) + test::Op(21) + test::T1({300}) + test::Op(6) +
           test::T1({300}) + test::Op(7) + test::Op(9) + test::Op(14);
  };
  // The scale is the matrix's first number times 1000. With 0.0005 the em has 2000 units, so an
  // advance of 600 becomes 300 and one of 800 becomes 400.
  const std::pair<const char*, double> cases[] = {{"0.001 0 0 0.001 0 0", 1}, {"0.0005 0 0 0.0005 0 0", 0.5}};
  for (const auto& [matrix, scale] : cases) {
    test::TType1Program program;
    program.ClearText = test::Type1ClearText("StandardEncoding", matrix);
    program.Private = test::Type1Private({}, {{"A", glyph(600)}, {"B", glyph(800)}});
    test::TFontObjects objects;
    TPDFStream* file = test::FontFileStream(objects.Structure, program);
    objects.AddStream(3, file->Dictionary()->SaveToString(), file->RawData());
    // The program has no glyph for C, so C must show the 250 given here.
    objects.Add(2, "<< /Type /FontDescriptor /Flags 4 /MissingWidth 250 /FontFile 3 0 R >>");
    TPDFFontCollection collection;
    // The font is called Symbol, a standard name with widths of its own; the embedded program's
    // advances must win over those too.
    TPDFFontCollectionData& font =
        LoadText(collection, objects, "<< /Subtype /Type1 /BaseFont /Symbol /FontDescriptor 2 0 R >>");
    EXPECT_DOUBLE_EQ(font.Widths['A'], 600 * scale) << matrix;
    EXPECT_DOUBLE_EQ(font.Widths['B'], 800 * scale) << matrix;
    EXPECT_DOUBLE_EQ(font.Widths['C'], 250) << matrix;
  }
}

// An embedded TrueType or CFF font without Widths takes its program's advances, in thousandths of an em: hmtx,
// or the charstrings' widths (from nominalWidthX, else defaultWidthX) in the FontMatrix's units.
TEST(FontLoader, EmbeddedTrueTypeAndCFFProgramsWithoutWidthsTakeTheirAdvances) {
  const std::vector<std::string> glyphs = {test::SimpleGlyph({test::Square(0, 0, 100)}),
                                           test::SimpleGlyph({test::Square(0, 0, 700)}),
                                           test::SimpleGlyph({test::Square(0, 0, 300)})};
  // One segment covers 0x41 and 0x42 with the delta 1 - 0x41, so A is glyph 1 and B is glyph 2.
  // The em is 2048 units.
  test::TSfntBuilder trueType = test::TestFont(glyphs, {{3, 1, test::CmapFormat4({{0x41, 0x42, 1 - 0x41, {}}})}},
                                               test::PostTableVersion(0x00030000), 2048);
  // Replaces the table before Build is called. The advances are listed by glyph: 1024 of 2048
  // units gives A 500, and 1536 gives B 750.
  trueType.Tables["hmtx"] = test::HmtxTable({2048, 1024, 1536});
  test::TCFFProgram cff;
  // The top dictionary sets a FontMatrix of 0.0005, so CFF units have to be halved to become
  // thousandths of an em.
  cff.TopDict = test::DictReal("0.0005") + test::DictInt(0) + test::DictInt(0) + test::DictReal("0.0005") +
                test::DictInt(0) + test::DictInt(0) + "\x0c\x07";
  cff.PrivateDict = test::DictInt(1200) + "\x14" + test::DictInt(1000) + "\x15";  // defaultWidthX, nominalWidthX
  // Glyph 1 has an extra number before its move, the width as a difference from nominalWidthX:
  // 1000 - 100 is 900, halved 450. Glyph 2 has none and takes defaultWidthX: 1200, halved 600.
  cff.CharStrings = {"\x0e", test::T2({-100, 0, 0}) + "\x15\x0e", "\x0e"};
  // A format byte of 0 is followed by one two-byte string number for each glyph after .notdef: 34
  // is A and 35 is B. The length is passed because of the zero bytes.
  cff.Charset = std::string("\x00\x00\x22\x00\x23", 5);  // A, B
  struct TCase {
    const char* Label;
    std::string Program;
    const char* Subtype;
    const char* FileKey;
    double A, B;
  };
  const TCase cases[] = {
      {"TrueType", trueType.Build(), "TrueType", "FontFile2", 500, 750},
      {"CFF", cff.Bytes(), "Type1", "FontFile3", 450, 600},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    test::TFontObjects objects;
    // A CFF program hangs on FontFile3, where the stream's Subtype tells its format. The
    // comparison goes through std::string so that it compares the text and not the pointers.
    objects.AddStream(3, c.FileKey == std::string("FontFile3") ? "<< /Subtype /Type1C >>" : "<< >>", c.Program);
    objects.Add(2, std::string("<< /Type /FontDescriptor /Flags 32 /MissingWidth 250 /") + c.FileKey + " 3 0 R >>");
    TPDFFontCollection collection;
    TPDFFontCollectionData& font = LoadText(collection, objects,
                                            std::string("<< /Subtype /") + c.Subtype +
                                                " /BaseFont /ABCDEF+Test /FontDescriptor 2 0 R /Encoding /WinAnsiEncoding >>");
    EXPECT_DOUBLE_EQ(font.Widths['A'], c.A);
    EXPECT_DOUBLE_EQ(font.Widths['B'], c.B);
  }
}

// With BuildOutliners left off, a font with an embedded CFF program still gets its outliner, and
// so does HeiseiKakuGo, which has no program. Embedded TrueType, Type 3 and standard fonts get
// none.
TEST(FontLoader, WithoutOutlinersOnlyCFFProgramsAreRead) {
  // The raw data is still compressed as it stands in the PDF, which is why object 3 below declares
  // FlateDecode. This step needs qpdf and the sample file.
  const std::string cff = test::RunCommand("qpdf --show-object=26 --raw-stream-data " +
                                           test::ShellQuote(test::TestDataPath("pdf/gs-manpage.pdf")))
                              .Output;
  // If the command gave nothing, the CFF case would fail for a reason that has nothing to do with
  // the loader, so the test stops here.
  ASSERT_FALSE(cff.empty());
  struct TCase {
    std::string Font;
    bool Outliner;
  };
  const TCase cases[] = {
      {"<< /Subtype /Type1 /BaseFont /Helvetica >>", false},
      {"<< /Subtype /Type1 /BaseFont /Foo /FontDescriptor << /FontFile3 3 0 R >> >>", true},
      {"<< /Subtype /TrueType /BaseFont /Foo /FontDescriptor << /FontFile2 4 0 R >> >>", false},
      {"<< /Subtype /Type3 /CharProcs << >> >>", false},
      {"<< /Subtype /Type1 /BaseFont /HeiseiKakuGo-W5 /FontDescriptor << >> >>", true},
  };
  for (const TCase& c : cases) {
    test::TFontObjects objects;
    objects.AddStream(3, "<< /Subtype /Type1C /Filter /FlateDecode >>", cff);
    objects.AddStream(4, "<< >>", SymbolicProgram());
    objects.Add(1, c.Font);
    TPDFFontCollection collection;
    // SelectFont is called directly because the Load helpers would turn BuildOutliners on.
    collection.SelectFont(objects.Ref(1));
    EXPECT_EQ(collection.Current->Rasterizer != nullptr, c.Outliner) << c.Font;
  }
}

TEST(FontLoader, ToUnicodeOfSimpleFontsAndCodesThatStandForThemselves) {
  test::TFontObjects objects;
  // The map uses three forms: a range that counts up from one value, a range with a list of
  // values, and a single code that gives two characters.
  objects.AddStream(5, "<< >>",
                    "/CIDInit /ProcSet findresource begin 1 begincodespacerange <00> <FF> endcodespacerange\n"
                    "2 beginbfrange <41> <42> <0391> <43> <43> [<03A9>] endbfrange\n"
                    "1 beginbfchar <44> <00660069> endbfchar endcmap");
  TPDFFontCollection collection;
  TPDFFontCollectionData& font = LoadText(
      collection, objects, "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 5 0 R >>");
  EXPECT_EQ(collection.CodeToUnicode(0x41), u"\u0391");
  // The range 41 to 42 starts at U+0391, so its second code gives U+0392.
  EXPECT_EQ(collection.CodeToUnicode(0x42), u"\u0392");
  EXPECT_EQ(collection.CodeToUnicode(0x43), u"\u03A9");
  EXPECT_EQ(collection.CodeToUnicode(0x44), u"fi");
  // Code 0x45 is not in the map, so its text comes from WinAnsiEncoding.
  EXPECT_EQ(collection.CodeToUnicode(0x45), u"E");
  // The ANSI texts are those of the glyph names, before ToUnicode.
  EXPECT_EQ(font.AnsiTexts[0x41], "A");

  // A Type 3 font whose glyph names mean nothing: every code stands for itself, but for the codes below 32,
  // which would stand for control characters: their glyphs, which have widths, read as the gaps they leave.
  test::TFontObjects type3;
  TPDFFontCollection type3Collection;
  std::string differences;
  // Names g0 to g255 cover every code, and none of them is a glyph name with a known character.
  for (int code = 0; code < 256; ++code) differences += "/g" + std::to_string(code) + " ";
  LoadText(type3Collection, type3,
           "<< /Subtype /Type3 /FontMatrix [ 0.001 0 0 0.001 0 0 ] /CharProcs << /g1 2 0 R >> /Encoding << "
           "/Differences [ 0 " + differences + "] >> >>");
  // 31 and 32 are the two sides of the limit: 31 reads as a blank because it is below 32, while 32
  // reads as a blank because it is one.
  for (const std::int32_t code : {0, 1, 31, 32, 65, 255}) {
    const std::u16string text = code < 32 ? u" " : std::u16string(1, static_cast<char16_t>(code));
    EXPECT_EQ(type3Collection.CodeToUnicode(code), text) << code;
    // CodeToUnicode and the table in the record have to agree, so the replacement must be made in
    // the table and not only on lookup.
    EXPECT_EQ(type3Collection.Current->UnicodeTexts[static_cast<std::size_t>(code)], text) << code;
  }
  EXPECT_NE(dynamic_cast<TPDFType3Rasterizer*>(type3Collection.Current->Rasterizer.get()), nullptr);
  // Only the texts are replaced. The names have to stay, since they are the keys under which the
  // glyph procedures are found.
  EXPECT_EQ(type3Collection.Current->GlyphNames[1], "g1");
}

// Each stream reached by a reference is read between a decrypt call and the matching encrypt call,
// so that the stream is left as it was found. The recorded calls show the order and that no stream
// is read twice.
TEST(FontLoader, StreamsReachedThroughReferencesAreReadBetweenTheCryptEvents) {
  test::TFontObjects objects;
  objects.AddStream(5, "<< >>", "1 begincodespacerange <00> <FF> endcodespacerange");
  objects.AddStream(6, "<< >>", "q Q");
  objects.Add(2, "<< /Type /FontDescriptor /FontFile3 7 0 R >>");
  objects.AddStream(7, "<< /Subtype /Type1C >>", "not a font");
  TPDFFontCollection collection;
  std::vector<std::string> calls;
  // Must be set before the font is loaded, as references are resolved through it during loading;
  // the count of lookups is checked further on.
  collection.OnLookup = objects.Lookup();
  // The handler is also given the reference, whose object number is what identifies the stream.
  collection.OnDecryptStream = [&calls](TPDFStream*, TPDFIndRef* reference) {
    calls.push_back("decrypt " + std::to_string(reference->ObjectNumber()));
  };
  collection.OnEncryptStream = [&calls](TPDFStream*, TPDFIndRef* reference) {
    calls.push_back("encrypt " + std::to_string(reference->ObjectNumber()));
  };
  LoadText(collection, objects,
           "<< /Subtype /Type3 /CharProcs << /a 6 0 R /b 8 0 R >> /ToUnicode 5 0 R /Encoding << /Differences [ 97 /a ] >> >>");
  // The glyph procedures are read before the ToUnicode map. Glyph b refers to object 8, which does
  // not exist, and causes no calls.
  EXPECT_EQ(calls, (std::vector<std::string>{"decrypt 6", "encrypt 6", "decrypt 5", "encrypt 5"}));
  auto* type3 = dynamic_cast<TPDFType3Rasterizer*>(collection.Current->Rasterizer.get());
  ASSERT_NE(type3, nullptr);
  // The content is kept in the rasterizer, so drawing a glyph later needs no further decryption.
  EXPECT_EQ(type3->GetCharProc("a"), "q Q");
  EXPECT_GT(objects.LookupCalls, 0);

  calls.clear();
  // ToUnicode is a plain dictionary here and not a stream, so it must cause no crypt calls; only
  // the program in object 7 does, although its bytes are no font.
  objects.Add(3, "<< /Subtype /Type1 /BaseFont /Foo /FontDescriptor 2 0 R /ToUnicode << >> >>");
  collection.SelectFont(objects.Ref(3));
  EXPECT_EQ(calls, (std::vector<std::string>{"decrypt 7", "encrypt 7"}));

  // A Type 1 program is read once, though the loader both tells its kind and outlines it.
  calls.clear();
  collection.BuildOutliners = true;
  // Length1 counts the clear text up to and including the line end after eexec: 24 bytes for the
  // first line and 18 for the second make 42. The 4 bytes of Length2 are "abcd".
  objects.AddStream(9, "<< /Length1 42 /Length2 4 /Length3 0 >>", "%!PS-AdobeFont-1.0: Foo\ncurrentfile eexec\nabcd");
  objects.Add(4, "<< /Type /FontDescriptor /FontFile 9 0 R >>");
  objects.Add(10, "<< /Subtype /Type1 /BaseFont /Foo /FontDescriptor 4 0 R >>");
  collection.SelectFont(objects.Ref(10));
  EXPECT_EQ(calls, (std::vector<std::string>{"decrypt 9", "encrypt 9"}));
}

// Object 1 is the font itself, so each "1 0 R" inside a font leads back to it, which would recurse
// without end if it were followed blindly. The others use wrong kinds, empty arrays, absent
// objects and numbers far outside the code range.
TEST(FontLoader, HostileDictionaries) {
  const char* const fonts[] = {
      "42",
      "<< /Subtype /Type0 /DescendantFonts 1 0 R >>",
      "<< /Subtype /Type0 /DescendantFonts [ 1 0 R ] /Encoding /Identity-H >>",
      "<< /Subtype /Type0 /DescendantFonts [ ] /Encoding /Identity-H >>",
      "<< /Subtype /Type0 /DescendantFonts [ 9 0 R 9 0 R ] >>",
      "<< /Subtype /Type0 /DescendantFonts [ << /Subtype /Type0 /DescendantFonts [ 1 0 R ] >> ] >>",
      "<< /Subtype /CIDFontType2 /W [ 0 65535 1 1 4294967296 2 -5 [ 1 2 ] ] /DW /x /CIDSystemInfo 7 >>",
      "<< /Subtype /TrueType /FontDescriptor << /Flags 4 /FontFile2 1 0 R >> /Encoding 1 0 R >>",
      "<< /Subtype /Type1 /BaseFont / /FontDescriptor 1 0 R /FirstChar 1e300 /LastChar -1e300 /Widths [ 1 ] >>",
      "<< /Subtype /Type3 /FontMatrix 1 0 R /CharProcs 1 0 R >>",
      "<< /Subtype /Type1 /Encoding << /Differences [ -5 /a 300 /b 255 /c /d ] >> /ToUnicode 1 0 R >>",
  };
  for (const char* text : fonts) {
    test::TFontObjects objects;
    objects.Add(1, text);
    TPDFFontCollection collection;
    collection.BuildOutliners = true;
    collection.SelectFont(objects.Ref(1));
    // Even a font object that is no dictionary, such as 42, yields a record, so callers can use
    // Current after SelectFont without a test for null.
    ASSERT_NE(collection.Current, nullptr) << text;
    EXPECT_EQ(collection.Current->ObjectNumber, 1) << text;
    // Current points into Fonts, which owns the records; the newest record is the last one.
    EXPECT_EQ(collection.Current, collection.Fonts.back().get()) << text;
    TParvixCodeList codes;
    collection.SplitCodes("ABC", codes);
    // The results do not matter: splitting and reading codes must merely come back from a record
    // filled out of a broken dictionary.
    collection.CodeToUnicode(0x41);
  }
}

// Groups number the standard fonts from 1 to 14, and 0 means no standard font. Names are compared
// with case, so "helvetica" gives 0, and the bare style words "Roman" and "Bold" count as Times.
TEST(FontLoader, StandardAliasGroups) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"Helvetica", 5}, {"Arial", 5},         {"ArialMT", 5},       {"Arial,Bold", 6},        {"Courier", 1},
      {"Times-Roman", 9}, {"TimesNewRoman,BoldItalic", 12},         {"Symbol", 13},           {"ZapfDingbats", 14},
      {"Bold", 10},     {"Roman", 9},         {"", 0},              {"Unknown", 0},           {"helvetica", 0}};
  for (const auto& [name, group] : cases) EXPECT_EQ(StandardAliasGroup(name), group) << name;
  // The order of styles is not the same in each family: bold italic is group 7 for Arial, the
  // third from its regular 5, but group 12 for Times, the fourth from 9. A style cannot be worked
  // out by adding a fixed offset.
  EXPECT_EQ(StandardGroupFace(7), "Arial,BoldItalic");
  // A number past the last group gives an empty name and not an error.
  EXPECT_EQ(StandardGroupFace(15), "");
  // Only Helvetica and Times have separate names by Adobe and by Windows that lead to different
  // faces, so Courier and Symbol are not counted as Adobe's below.
  for (const char* adobe : {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                            "Helvetica,Italic", "Times-Roman", "Times-Italic", "Times-BoldItalic"})
    EXPECT_TRUE(IsAdobeFace(adobe)) << adobe;
  for (const char* other : {"Arial", "Arial,Italic", "Arial-BoldItalicMT", "TimesNewRoman", "TimesNewRoman,Bold",
                            "TimesNewRomanPS-ItalicMT", "Times New Roman", "Courier", "Symbol", "Unknown"})
    EXPECT_FALSE(IsAdobeFace(other)) << other;
}

// Matches names against a fixed list, so the result does not depend on the fonts of the machine
// that runs the test.
TEST(FontLoader, MatchInstalledFont) {
  TParvixStringList installed;
  for (const char* face : {"Arial", "Arial Black", "Book Antiqua", "Courier New", "Garamond", "Georgia",
                           "Georgia Bold", "Times New Roman", "Verdana"})
    installed.Add(face);
  // Sorting is switched on once all the names are in.
  installed.SetSorted(true);
  struct TCase {
    const char* Face;
    std::int32_t Flags;
    const char* Name;
    TFontStyle Style;
  };
  // A prefix of six capitals and a plus is dropped, but "abcdef+" is not, so that name finds
  // nothing and ends at Arial. An installed "Georgia Bold" is taken before plain Georgia. For
  // unknown names the flags decide: 1 is fixed pitch, 2 serif, 0x40 italic, and with 3 serif wins
  // over fixed pitch.
  const TCase cases[] = {
      {"ABCDEF+Arial-BoldMT", 0, "Arial", {true, false}},
      {"Arial,Italic", 0, "Arial", {false, true}},
      {"Helvetica-BoldOblique", 0, "Arial", {true, true}},
      {"Courier", 0, "Courier New", {false, false}},
      {"TimesNewRomanPSMT", 0, "Times New Roman", {false, false}},
      {"Georgia-Bold", 0, "Georgia Bold", {true, false}},
      {"GaramondItalic", 0, "Garamond", {false, true}},
      {"BookAntiqua", 0, "Book Antiqua", {false, false}},
      {"Verdana+Subset", 0, "Verdana", {false, false}},
      {"abcdef+Verdana", 0, "Arial", {false, false}},
      {"ABCDEF+", 0x40, "Arial", {false, true}},
      {"Unknown-BoldOblique", 2, "Times New Roman", {true, true}},
      {"Unknown", 1, "Courier", {false, false}},
      {"Unknown", 3, "Times New Roman", {false, false}},
      {"Unknown,Bold", 0x40, "Arial", {true, true}},
      {"", 0, "Arial", {false, false}},
  };
  for (const TCase& c : cases) {
    TFont font;
    // IsAdobeFace is asked with the name as it stands in the PDF, before any prefix is dropped.
    MatchInstalledFont(c.Face, c.Flags, installed, IsAdobeFace(c.Face), font);
    EXPECT_EQ(font.Name, c.Name) << c.Face;
    EXPECT_EQ(font.Style, c.Style) << c.Face;
  }
}

// Without the Windows core fonts, the standard fonts and their aliases go to installed faces of the same
// family and metrics (URW's for Courier and Adobe's names, else Liberation first), never to the sans fallback;
// unknown names keep the flags'.
TEST(FontLoader, MatchInstalledFontWithoutWindowsFaces) {
  // Builds a sorted list of installed names, so that each case can pretend to run on a different
  // machine.
  const auto list = [](std::initializer_list<const char*> faces) {
    TParvixStringList installed;
    for (const char* face : faces) installed.Add(face);
    installed.SetSorted(true);
    return installed;
  };
  const TParvixStringList debian =
      list({"DejaVu Sans", "DejaVu Serif", "Liberation Mono", "Liberation Sans", "Liberation Serif", "Nimbus Mono PS",
            "Nimbus Roman", "Nimbus Sans", "Standard Symbols PS"});
  const TParvixStringList urw = list({"Nimbus Mono PS", "Nimbus Roman", "Nimbus Sans"});
  const TParvixStringList liberation = list({"Liberation Mono", "Liberation Sans", "Liberation Serif"});
  const TParvixStringList none;
  struct TCase {
    const char* Face;
    std::int32_t Flags;
    // A reference, so the lists above must be declared before the cases and outlive them.
    const TParvixStringList& Installed;
    const char* Name;
    TFontStyle Style;
  };
  // The same family can give different faces on one list: "Times-Roman" goes to Nimbus Roman and
  // "TimesNewRoman" to Liberation Serif. With one set missing, the other steps in. The flag
  // 0x40000 forces bold, so 0x40042 means bold, italic and serif together.
  const TCase cases[] = {
      // Adobe's Times by URW's clone, Windows' Times New Roman by Liberation's.
      {"Times-Roman", 0, debian, "Nimbus Roman", {false, false}},
      {"Times-Bold", 0, debian, "Nimbus Roman", {true, false}},
      {"Times-Italic", 0, debian, "Nimbus Roman", {false, true}},
      {"Times-BoldItalic", 0, debian, "Nimbus Roman", {true, true}},
      {"Times-Roman", 0, liberation, "Liberation Serif", {false, false}},
      {"TimesNewRoman,Bold", 0, debian, "Liberation Serif", {true, false}},
      {"TimesNewRomanPS-BoldItalicMT", 0, debian, "Liberation Serif", {true, true}},
      {"ABCDEF+TimesNewRomanPSMT", 0, debian, "Liberation Serif", {false, false}},
      {"Courier", 0, debian, "Nimbus Mono PS", {false, false}},
      {"Courier-Bold", 0, debian, "Nimbus Mono PS", {true, false}},
      {"Courier-BoldOblique", 0, debian, "Nimbus Mono PS", {true, true}},
      {"CourierNew,Italic", 0, debian, "Nimbus Mono PS", {false, true}},
      {"CourierNewPSMT", 0, debian, "Nimbus Mono PS", {false, false}},
      // Adobe's Helvetica by URW's clone (its obliques are not Arial's italics), Windows' Arial by Liberation's.
      {"Helvetica", 0, debian, "Nimbus Sans", {false, false}},
      {"Helvetica-Bold", 0, debian, "Nimbus Sans", {true, false}},
      {"Helvetica-Oblique", 0, debian, "Nimbus Sans", {false, true}},
      {"Helvetica-BoldOblique", 0, debian, "Nimbus Sans", {true, true}},
      {"Helvetica,Italic", 0, liberation, "Liberation Sans", {false, true}},
      {"Arial", 0, debian, "Liberation Sans", {false, false}},
      {"Arial,BoldItalic", 0, debian, "Liberation Sans", {true, true}},
      {"ABCDEF+Arial-ItalicMT", 0, debian, "Liberation Sans", {false, true}},
      // Symbol's clone has the mathematical glyphs that the text faces lack.
      {"Symbol", 4, debian, "Standard Symbols PS", {false, false}},
      {"Symbol", 4, liberation, "Liberation Serif", {false, false}},
      {"Times-Bold", 0, urw, "Nimbus Roman", {true, false}},
      {"Courier-Oblique", 0, urw, "Nimbus Mono PS", {false, true}},
      {"Arial,Bold", 0, urw, "Nimbus Sans", {true, false}},
      {"Courier-Bold", 0, liberation, "Liberation Mono", {true, false}},
      // The Windows faces by their family names, blanks and all, without flags that say serif or fixed.
      {"Times New Roman", 32, debian, "Liberation Serif", {false, false}},
      {"Times New Roman,Bold", 32, debian, "Liberation Serif", {true, false}},
      {"Courier New", 32, debian, "Nimbus Mono PS", {false, false}},
      // Nothing metric-compatible installed: the family's own name, for the system to substitute.
      {"Times-Roman", 0, none, "Times New Roman", {false, false}},
      {"Courier-Bold", 0, none, "Courier New", {true, false}},
      // Names that are no standard font still follow the descriptor's flags.
      {"Unknown", 2, debian, "Times New Roman", {false, false}},
      {"Unknown", 1, debian, "Courier", {false, false}},
      {"Unknown", 0x40000, debian, "Arial", {true, false}},
      {"Unknown", 0x40042, debian, "Times New Roman", {true, true}},
      {"DejaVuSerif", 0, debian, "DejaVu Serif", {false, false}},
  };
  for (const TCase& c : cases) {
    TFont font;
    MatchInstalledFont(c.Face, c.Flags, c.Installed, IsAdobeFace(c.Face), font);
    EXPECT_EQ(font.Name, c.Name) << c.Face;
    EXPECT_EQ(font.Style, c.Style) << c.Face;
  }
}

// Through the system's own faces: a font without program, described or not, is drawn by an installed face
// of its family whose advance widths are the standard font's, so glyphs fill the space the widths give them.
TEST(FontLoader, StandardFontsGetMetricCompatibleFaces) {
  // Unlike the two tests before, this one uses the fonts really installed, so a case accepts
  // either of the families with the right metrics.
  struct TCase {
    const char* BaseFont;
    // Empty for a font that has no descriptor at all; both forms have to lead to the same face and
    // widths.
    const char* Descriptor;  // entries of a descriptor without program, or none
    std::vector<std::string> Families;
    double WidthOfA;
  };
  const std::vector<std::string> serif = {"Liberation Serif", "Nimbus Roman"};
  const std::vector<std::string> mono = {"Nimbus Mono PS", "Liberation Mono"};
  const std::vector<std::string> sans = {"Liberation Sans", "Nimbus Sans"};
  const TCase cases[] = {
      {"Times-Roman", "", serif, 444},
      {"Times-Roman", "/Flags 32", serif, 444},
      {"Times-Bold", "", serif, 500},
      {"TimesNewRoman,Italic", "/Flags 98", serif, 500},
      {"Courier", "", mono, 600},
      {"Courier-Bold", "/Flags 35", mono, 600},
      {"CourierNew,BoldItalic", "", mono, 600},
      {"Helvetica-Bold", "", sans, 556},
      {"Helvetica", "/Flags 32", sans, 556},
      {"Helvetica-Oblique", "/Flags 96", sans, 556},
      {"Arial,Bold", "/Flags 32", sans, 556},
  };
  // Asking for a face that is not there gives another one under its own name, so a different
  // FaceName shows that Liberation is absent and the widths below could not be relied on.
  if (TInstalledFontFace("Liberation Serif", false, false).FaceName() != "Liberation Serif")
    GTEST_SKIP() << "fonts-liberation2 is not installed";
  for (const TCase& c : cases) {
    test::TFontObjects objects;
    std::string font = std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + c.BaseFont;
    if (*c.Descriptor) {
      objects.Add(2, std::string("<< /Type /FontDescriptor ") + c.Descriptor + " >>");
      font += " /FontDescriptor 2 0 R";
    }
    TPDFFontCollection collection;
    TPDFFontCollectionData& record = LoadText(collection, objects, font + " >>");
    ASSERT_NE(record.Rasterizer, nullptr) << c.BaseFont;
    EXPECT_GT(DrawnCommands(*record.Rasterizer, "a"), 3u) << c.BaseFont;
    TFont stand;
    // The flags are passed as 0 and not as the descriptor's, because a standard name has to find
    // its family without them.
    MatchInstalledFont(c.BaseFont, 0, InstalledFontNames(kDefaultCharset), IsAdobeFace(c.BaseFont), stand);
    // Asks for the face that the system really opened, which can differ from the name that the
    // match chose.
    const std::string family = stand.InstalledFace().FaceName();
    // The width check after this allows a difference of 1, because a face's units need not divide
    // evenly: 909 units of a 2048-unit em are 443.8 and not 444.
    EXPECT_NE(std::find(c.Families.begin(), c.Families.end(), family), c.Families.end()) << c.BaseFont << ": " << family;
    // Without Widths in the file, the stand-in's advances (TrueType or CFF) are the font's, in thousandths of
    // an em.
    EXPECT_NEAR(record.Widths['a'], c.WidthOfA, 1) << c.BaseFont;
  }
}

}  // namespace
}  // namespace pvx
