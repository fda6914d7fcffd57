#include "engine/core/pdf_font.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/core/standard_font_tables.h"

namespace pvx {
namespace {

// A structure whose references resolve to the objects kept by number, and which gives new indirect objects the
// next free numbers, as a document does.
class TFontObjects {
public:
  TFontObjects() {
    S.OnLookup = [this](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
      const auto found = Objects.find(number);
      return found == Objects.end() ? nullptr : found->second;
    };
    S.OnMakeIndirect = [this](TPDFObject*, std::int32_t& number, TPDFObject* object, std::int32_t& generation) {
      number = NextNumber++;
      generation = 0;
      Objects[number] = object;
    };
  }
  TPDFIndRef* Add(std::int32_t number, const std::string& text) {
    Objects[number] = S.ParseObject(text);
    return S.NewIndRef(number, 0);
  }
  TPDFIndRef* AddStream(std::int32_t number, const std::string& data) {
    Objects[number] = S.NewStreamFrom(data, S.NewDictionary());
    return S.NewIndRef(number, 0);
  }

  TPDFStructure S;
  std::map<std::int32_t, TPDFObject*> Objects;
  std::int32_t NextNumber = 100;
};

TEST(TPDFFont, AddsAStandardLatinFont) {
  TFontObjects objects;
  TPDFFont font(&objects.S, "ParvixF00000001");
  font.AddStandardFont("Helvetica", 5);
  ASSERT_NE(font.FontDictionary(), nullptr);
  EXPECT_EQ(font.FontDictionary()->SaveToString(),
            "<<\n/Type /Font\n/Subtype /Type1\n/BaseFont /Helvetica\n/Encoding /WinAnsiEncoding\n>>\n");
  ASSERT_NE(font.Reference(), nullptr);
  EXPECT_EQ(font.Reference()->ObjectNumber(), 100);
  EXPECT_EQ(objects.Objects[100], font.FontDictionary());
  EXPECT_EQ(font.Kind(), TPDFFontKind::Standard);
  EXPECT_EQ(font.ResourceName(), "ParvixF00000001");
  EXPECT_EQ(font.FontFamily(), "Helvetica");
  EXPECT_EQ(font.FirstChar(), 24);
  EXPECT_EQ(font.LastChar(), 255);
  ASSERT_EQ(font.Widths().size(), 232u);
  EXPECT_EQ(font.Widths()[160 - 24], 278);
  EXPECT_EQ(font.Widths()[32 - 24], 278);
  EXPECT_EQ(font.Widths(), StandardFontWidths(kLatinWinAnsi, 5));
  EXPECT_EQ(font.Ascent(), 718);
  EXPECT_EQ(font.Descent(), -207);
  EXPECT_EQ(font.BoundingBox().Left, -166);
  EXPECT_EQ(font.BoundingBox().Bottom, -225);
  EXPECT_EQ(font.BoundingBox().Right, 1000);
  EXPECT_EQ(font.BoundingBox().Top, 931);
  // The character map gives the WinAnsi code of each character.
  const TParvixCMap& map = font.CharacterMap();
  EXPECT_EQ(map.LookupCID(2, 0x20AC), 128);
  EXPECT_EQ(map.LookupCID(2, 'A'), 'A');
  EXPECT_EQ(map.LookupCID(2, 0x00E9), 0xE9);
  EXPECT_FALSE(map.HasCode(2, 0x0141));
  ASSERT_EQ(map.CodeSpaceRanges().size(), 1u);
  EXPECT_EQ(map.CodeSpaceRanges()[0].Low, 32u);
  EXPECT_EQ(map.CodeSpaceRanges()[0].High, 255u);
}

TEST(TPDFFont, AddsTheSymbolicStandardFonts) {
  TFontObjects objects;
  TPDFFont symbol(&objects.S, "S");
  symbol.AddStandardFont("Symbol", 13);
  EXPECT_EQ(symbol.FontDictionary()->GetValue("Encoding"), nullptr);
  EXPECT_EQ(symbol.FirstChar(), 32);
  EXPECT_EQ(symbol.LastChar(), 254);
  ASSERT_EQ(symbol.Widths().size(), 223u);
  EXPECT_EQ(symbol.Widths()[0], 250);
  EXPECT_EQ(symbol.CharacterMap().LookupCID(2, 0x2206), 68);  // Delta
  EXPECT_EQ(symbol.CharacterMap().LookupCID(2, 0x20AC), 160);
  EXPECT_EQ(symbol.Ascent(), 699);
  EXPECT_EQ(symbol.BoundingBox().Top, 1010);

  TPDFFont dingbats(&objects.S, "D");
  dingbats.AddStandardFont("ZapfDingbats", 14);
  EXPECT_EQ(dingbats.Widths(), TPDFFont::GetSymbolicWidths(14));
  EXPECT_EQ(dingbats.CharacterMap().LookupCID(2, 0x41), 0x41);
  EXPECT_FALSE(dingbats.CharacterMap().HasCode(2, 0xFF));
  EXPECT_EQ(dingbats.Reference()->ObjectNumber(), 101);

  // Without a way to register it the font stays a direct dictionary.
  TPDFStructure bare;
  TPDFFont direct(&bare, "X");
  direct.AddStandardFont("Courier", 1);
  EXPECT_EQ(direct.Reference(), nullptr);
  EXPECT_EQ(direct.Kind(), TPDFFontKind::Standard);
  EXPECT_EQ(direct.Widths()[65 - 24], 600);
}

TEST(TPDFFont, WrapsFontDictionaries) {
  struct TCase {
    const char* Name;
    std::string Font;
    TPDFFontKind Kind;
    std::int32_t FirstChar, LastChar, Ascent;
  };
  const TCase cases[] = {
      {"an alias of a standard font", "<< /Type /Font /Subtype /Type1 /BaseFont /Arial,Bold >>", TPDFFontKind::Standard,
       24, 255, 718},
      {"a Type 1 font without a name", "<< /Type /Font /Subtype /Type1 >>", TPDFFontKind::Type1, 0, 0, 0},
      {"a subset of a standard font", "<< /Subtype /Type1 /BaseFont /ABCDEF+Helvetica >>", TPDFFontKind::Type1, 0, 0,
       0},
      {"a standard font with a descriptor",
       "<< /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 33 /FontDescriptor << /Ascent 0 >> >>",
       TPDFFontKind::Type1, 32, 33, 718},
      {"a TrueType font", "<< /Subtype /TrueType /BaseFont /Arial /FontDescriptor << /Ascent 905 >> >>",
       TPDFFontKind::TrueType, 0, 0, 905},
      {"an embedded TrueType font", "<< /Subtype /TrueType /FontDescriptor << /FontFile2 7 0 R /Ascent 800.5 >> >>",
       TPDFFontKind::EmbeddedTrueType, 0, 0, 800},
      {"a Type 3 font", "<< /Subtype /Type3 /FirstChar 1.6 /LastChar 2 >>", TPDFFontKind::Type3, 2, 2, 0},
      {"an unknown subtype", "<< /Subtype /MMType1 >>", TPDFFontKind::Unknown, 0, 0, 0},
      {"codes beyond a byte", "<< /Subtype /TrueType /FirstChar -5 /LastChar 100000 /Widths [ 1 2 3 ] >>",
       TPDFFontKind::TrueType, 0, 255, 0},
  };
  for (const TCase& c : cases) {
    TFontObjects objects;
    TPDFIndRef* ref = objects.Add(5, c.Font);
    TPDFFont font(&objects.S, "F");
    font.LoadFromObject(ref);
    EXPECT_EQ(font.Reference(), ref) << c.Name;
    EXPECT_EQ(font.FontDictionary(), objects.Objects[5]) << c.Name;
    EXPECT_EQ(font.Kind(), c.Kind) << c.Name;
    EXPECT_EQ(font.FirstChar(), c.FirstChar) << c.Name;
    EXPECT_EQ(font.LastChar(), c.LastChar) << c.Name;
    EXPECT_EQ(font.Ascent(), c.Ascent) << c.Name;
  }
}

TEST(TPDFFont, ReadsWidthsAndDescriptors) {
  TFontObjects objects;
  TPDFFont font(&objects.S, "F");
  font.LoadFromObject(
      objects.Add(5,
                  "<< /Subtype /Type1 /BaseFont /Arial,Bold /FirstChar 65 /LastChar 68 /Widths [ 500 (x) 600.4 ] "
                  "/FontDescriptor << /Descent 0 /FontFamily (Arial) /FontBBox [ -10 -20.6 1000 900 ] >> >>"));
  EXPECT_EQ(font.Kind(), TPDFFontKind::Type1);
  EXPECT_EQ(font.Widths(), (std::vector<std::int32_t>{500, 0, 600, 0}));
  EXPECT_EQ(font.Descent(), -207);  // from the alias group of Helvetica-Bold
  EXPECT_EQ(font.DescriptorFamily(), "Arial");
  EXPECT_EQ(font.BoundingBox().Left, -10);
  EXPECT_EQ(font.BoundingBox().Bottom, -21);
  EXPECT_EQ(font.BoundingBox().Right, 1000);
  EXPECT_EQ(font.BoundingBox().Top, 900);

  // A standard font's own /Widths replace the standard ones where they are given.
  TPDFFont standard(&objects.S, "G");
  standard.LoadFromObject(objects.Add(6, "<< /Subtype /Type1 /BaseFont /Courier /Widths [ 1 2 ] >>"));
  EXPECT_EQ(standard.Widths()[0], 1);
  EXPECT_EQ(standard.Widths()[1], 2);
  EXPECT_EQ(standard.Widths()[65 - 24], 600);

  TPDFFont inverted(&objects.S, "H");
  inverted.LoadFromObject(objects.Add(7, "<< /Subtype /TrueType /FirstChar 10 /LastChar 5 /Widths [ 1 ] >>"));
  EXPECT_TRUE(inverted.Widths().empty());

  TPDFFont notAFont(&objects.S, "I");
  notAFont.LoadFromObject(objects.Add(8, "[ /Font ]"));
  EXPECT_EQ(notAFont.FontDictionary(), nullptr);
  EXPECT_EQ(notAFont.Kind(), TPDFFontKind::Unknown);
  notAFont.LoadFromObject(nullptr);
  EXPECT_EQ(notAFont.Reference(), nullptr);
}

TEST(TPDFFont, ReadsEncodings) {
  TFontObjects objects;
  TPDFFont font(&objects.S, "F");
  font.LoadFromObject(objects.Add(5,
                                  "<< /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /BaseEncoding "
                                  "/WinAnsiEncoding /Differences [ 300 /A 65 /Euro /notaglyph ] >> >>"));
  const TParvixCMap& map = font.CharacterMap();
  EXPECT_EQ(map.LookupCID(2, 0x20AC), 65);  // the lower code comes first
  EXPECT_FALSE(map.HasCode(2, 'A'));
  EXPECT_FALSE(map.HasCode(2, 'B'));
  EXPECT_EQ(map.LookupCID(2, 'C'), 'C');

  TPDFFont mac(&objects.S, "G");
  mac.LoadFromObject(objects.Add(6, "<< /Subtype /TrueType /Encoding /MacRomanEncoding >>"));
  EXPECT_EQ(mac.CharacterMap().LookupCID(2, 0x00E9), 142);

  TPDFFont plain(&objects.S, "H");
  plain.SetEncoding("", pdf_cast<TPDFArray>(objects.S.ParseObject("[ 1 /space 300 /A ]")));
  ASSERT_EQ(plain.CharacterMap().CodeSpaceRanges().size(), 1u);
  EXPECT_EQ(plain.CharacterMap().CodeSpaceRanges()[0].Low, 1u);
  EXPECT_EQ(plain.CharacterMap().CodeSpaceRanges()[0].High, 255u);
  EXPECT_EQ(plain.CharacterMap().LookupCID(2, ' '), 1);
}

TEST(TPDFFont, ReadsCompositeFonts) {
  TFontObjects objects;
  objects.AddStream(9,
                    "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange "
                    "1 beginbfchar <0003> <0041> endbfchar endcmap");
  objects.Add(8,
              "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /W [ 1 [ 500 600 ] 10 20 300 ] "
              "/FontDescriptor << /FontFile2 3 0 R >> >>");
  TPDFFont font(&objects.S, "F");
  font.LoadFromObject(
      objects.Add(7,
                  "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans-Identity-H /Encoding /Identity-H "
                  "/DescendantFonts [ 8 0 R ] /ToUnicode 9 0 R >>"));
  EXPECT_EQ(font.Kind(), TPDFFontKind::CIDFontType2);
  EXPECT_EQ(font.FontDictionary(), objects.Objects[8]);
  EXPECT_EQ(font.FontFamily(), "DejaVuSans");
  EXPECT_EQ(font.CharacterMap().LookupText(2, 3), u"A");
  EXPECT_EQ(font.FirstChar(), 1);
  EXPECT_EQ(font.LastChar(), 20);
  ASSERT_EQ(font.Widths().size(), 21u);
  EXPECT_EQ(font.Widths()[1], 500);
  EXPECT_EQ(font.Widths()[2], 600);
  EXPECT_EQ(font.Widths()[3], 0);
  for (std::size_t cid = 10; cid <= 20; ++cid) EXPECT_EQ(font.Widths()[cid], 300);
}

TEST(TPDFFont, ClampsCIDWidths) {
  std::string repeated;
  for (int i = 0; i < 2000; ++i) repeated += "0 99999999 1 ";
  struct TCase {
    const char* Name;
    std::string W;
    std::int32_t FirstChar, LastChar;
    std::size_t Size;
  };
  const TCase cases[] = {
      {"a range past the last CID", "[ 0 99999999 5 ]", 0, 65535, 65536},
      {"a list past the last CID", "[ 65534 [ 1 2 3 4 ] ]", 65534, 65535, 65536},
      {"a negative CID is skipped", "[ -5 [ 1 2 ] 3 [ 7 ] -9 -1 4 ]", 3, 3, 4},
      {"an inverted range", "[ 9 3 100 2 [ 8 ] ]", 2, 2, 3},
      {"a cut entry ends the reading", "[ 1 [ 5 ] 7 8 ]", 1, 1, 2},
      {"a first item that is no number", "[ /A 1 [ 5 ] ]", -1, -1, 0},
      {"ranges that overlap without end", "[ " + repeated + "]", 0, 65535, 65536},
      {"a width beyond 32 bits", "[ 0 [ 99999999999 ] ]", 0, 0, 1},
  };
  for (const TCase& c : cases) {
    TFontObjects objects;
    objects.Add(8, "<< /Subtype /CIDFontType0 /W " + c.W + " >>");
    TPDFFont font(&objects.S, "F");
    font.LoadFromObject(objects.Add(7, "<< /Subtype /Type0 /DescendantFonts [ 8 0 R ] >>"));
    EXPECT_EQ(font.Kind(), TPDFFontKind::CIDFontType0) << c.Name;
    EXPECT_EQ(font.FirstChar(), c.FirstChar) << c.Name;
    EXPECT_EQ(font.LastChar(), c.LastChar) << c.Name;
    EXPECT_EQ(font.Widths().size(), c.Size) << c.Name;
  }
}

}  // namespace
}  // namespace pvx
