// The content-stream text extractor on content written here: spacing and line guesses, the string lines of
// mode 2, fonts, colours, inline images and content that breaks off.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "engine/fonts/content_text_extractor.h"
#include "tests/engine/fonts/font_objects_test_support.h"

namespace pvx {
namespace {

// Resources with Helvetica as F1 (and, case apart, Courier as f1), a composite font with a ToUnicode map as
// C1, and a font written directly as D1.
class TExtractorPage {
public:
  TExtractorPage() {
    objects.Add(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    objects.Add(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    objects.AddStream(12, "<< >>",
                      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                      "1 beginbfrange <0041> <005A> <0061> endbfrange");
    objects.Add(13, "<< /Subtype /Type0 /BaseFont /Comp /Encoding /Identity-H /ToUnicode 12 0 R "
                    "/DescendantFonts [ << /Subtype /CIDFontType2 /BaseFont /Comp >> ] >>");
    // A font whose blank has no width, as some producers write it.
    std::string widths = "0";
    for (int code = 33; code <= 126; ++code) widths += " 500";
    objects.Add(15, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 /Widths [ " +
                        widths + " ] >>");
    // A composite font whose CIDs have widths of their own: a 500, b and c 250, the others 1000.
    objects.Add(16, "<< /Subtype /Type0 /BaseFont /Comp /Encoding /Identity-H /ToUnicode 12 0 R "
                    "/DescendantFonts [ << /Subtype /CIDFontType2 /BaseFont /Comp /DW 1000 "
                    "/W [ 65 [ 500 ] 66 67 250 ] >> ] >>");
    objects.Add(14, "<< /F1 10 0 R /f1 11 0 R /C1 13 0 R /D1 << /Subtype /Type1 /BaseFont /Times-Roman >> /Z1 15 0 R "
                    "/C2 16 0 R >>");
    // Forms: one on the page's fonts, one with fonts of its own, one that shows itself, and an image.
    objects.AddStream(20, "<< /Type /XObject /Subtype /Form /BBox [ 0 0 100 100 ] >>", "BT /F1 12 Tf (inside) Tj ET");
    objects.AddStream(21, "<< /Subtype /Form /Resources << /Font << /G1 11 0 R >> /XObject << /X1 20 0 R >> >> >>",
                      "BT /G1 12 Tf (own) Tj ET /X1 Do");
    objects.AddStream(22, "<< /Subtype /Form >>", "BT /F1 12 Tf (again) Tj ET /X3 Do");
    objects.AddStream(23, "<< /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>", "BT (no) Tj ET");
    resources = objects.Dictionary("<< /Font 14 0 R /XObject << /X1 20 0 R /X2 21 0 R /X3 22 0 R /I1 23 0 R >> >>");
  }

  std::u16string Extract(std::string_view content, std::int32_t mode) {
    TPDFExtractor extractor(*resources, collection);
    std::u16string text = u"old";
    extractor.ExtractText(content, mode, text);
    return text;
  }

  test::TFontObjects objects;
  TPDFDictionary* resources;
  TPDFFontCollection collection;
};

struct TExtractionCase {
  const char* Label;
  const char* Content;
  std::u16string Expected;
};

void ExpectExtracted(std::span<const TExtractionCase> cases, std::int32_t mode) {
  for (const TExtractionCase& c : cases) {
    TExtractorPage page;
    EXPECT_EQ(page.Extract(c.Content, mode), c.Expected) << c.Label;
  }
}

TEST(ContentTextExtractor, RunningText) {
  const TExtractionCase cases[] = {
      {"a line down by Td: a blank and one line break",
       "BT /F1 12 Tf 100 700 Td (A) Tj 0 -14 Td (B) Tj ET", u"\r\n\r\nA \r\nB"},
      {"21 down by Td: still one line break", "BT /F1 12 Tf 100 700 Td (A) Tj 8.004 -21 Td (B) Tj ET",
       u"\r\n\r\nA\r\nB"},
      {"21 up by Td: an empty line", "BT /F1 12 Tf 100 100 Td (A) Tj 8.004 21 Td (B) Tj ET", u"\r\n\r\nA\r\n\r\nB"},
      {"21 down by Tm: an empty line", "BT /F1 12 Tf 1 0 0 1 72 700 Tm (A) Tj 1 0 0 1 80.004 679 Tm (B) Tj ET",
       u"\r\n\r\nA\r\n\r\nB"},
      {"a scale taken from Tm", "BT /F1 1 Tf 12 0 0 12 72 700 Tm (A) Tj 0 -1.2 Td (B) Tj ET", u"\r\n\r\nA \r\nB"},
      {"TD sets the leading for T*",
       "BT /F1 12 Tf 72 700 Td (A) Tj 0 -14 TD (B) Tj T* (C) Tj ET", u"\r\n\r\nA\r\nB\r\nC"},
      {"kerning and word spaces in TJ", "BT /F1 12 Tf [(Hel) -300 (lo) -100 (W) 50 (orld)] TJ ET", u"Hel loWorld"},
      {"letter spacing wider than a blank", "BT /F1 12 Tf 5 Tc [(abc)] TJ ET", u"a b c"},
      {"quote shows after a line break", "BT /F1 12 Tf (a) Tj (b) ' 1 2 (c) \" ET", u"a\r\nb\r\nc"},
      {"three line breaks are one, four are two", "BT /F1 12 Tf (a) Tj T* T* T* (b) Tj T* T* T* T* (c) Tj ET",
       u"a\r\nb\r\n\r\nc"},
      {"a blank line between two line breaks goes", "BT /F1 12 Tf (a) Tj T* ( ) Tj T* (b) Tj ET", u"a\r\nb"},
      {"a code without text is a blank", "BT /F1 12 Tf (a\\000b) Tj ET", u"a b"},
      {"composite font through ToUnicode", "BT /C1 12 Tf <00410042> Tj [<0043> -500 <0044>] TJ ET", u"abc d"},
      {"a font written directly is skipped", "BT /D1 12 Tf (Hi) Tj ET", u"Hi"},
      {"unknown font: the standard encoding", "BT /F9 12 Tf (Hi) Tj ET", u"Hi"},
      {"inline image data skipped to the first EI",
       "BT /F1 12 Tf BI /W 1 /H 1 ID (x) Tj abcEIdef (y) Tj EI (z) Tj ET", u"yz"},
      {"an unterminated string ends the scan", "BT /F1 12 Tf (ok) Tj (abc Tj", u"ok"},
      {"an unterminated array ends the scan", "BT /F1 12 Tf (ok) Tj [(abc) Tj", u"ok"},
      {"the last character is an operator", "BT /F1 12 Tf (a) '", u"\r\na"},
      {"graphics only", "q 1 0 0 1 0 0 cm 0 0 m 10 10 l S Q", u""},
      {"operands missing", "Tf Tm Td TD TL Tw Tc rg g Tj TJ '", u"\r\n"},
      {"rotated text keeps its guesses", "BT /F1 12 Tf -1 0 0 -1 300 300 Tm (A) Tj (B) Tj ET", u"\r\n\r\nAB"},
      // Spacing is in text space units: the word goes on exactly where "by def" with its word spacing ends.
      {"word spacing counts in text space units", "BT /F1 10 Tf 3 Tw (by def) Tj 30.24 0 Td (ault) Tj ET",
       u"by default"},
      {"character spacing counts in text space units", "BT /F1 10 Tf 1 Tc (wo) Tj 14.78 0 Td (rd) Tj ET", u"word"},
      {"a step back over the spacing after the last letter",
       "BT /F1 10 Tf 2.5 Tc (,p) Tj 0 Tc 10.84 0 Td (rint) Tj ET", u", print"},
      {"a blank without width: kerning keeps words whole",
       "BT /Z1 10 Tf [(C) -20 (+) -20 (+) -400 (Anno) -15 (tations)] TJ ET", u"C++ Annotations"},
      {"a blank without width: slight letter spacing keeps words whole",
       "BT /Z1 10 Tf 0.5 Tc [(Anno) -15 (tations)] TJ ET", u"Annotations"},
  };
  ExpectExtracted(cases, 0);
}

// The advance of a composite font's string is that of its CIDs (two bytes each here), from the font's widths
// and its default width, so a string placed after it joins or parts as the distance says.
TEST(ContentTextExtractor, CompositeFontsAdvanceByTheirCIDs) {
  const TExtractionCase cases[] = {
      {"right after two CIDs of widths 500 and 250", "BT /C2 10 Tf <00410042> Tj 7.5 0 Td <0043> Tj ET", u"abc"},
      {"a blank's width after them", "BT /C2 10 Tf <00410042> Tj 10 0 Td <0043> Tj ET", u"ab c"},
      {"the default width", "BT /C2 10 Tf <0044> Tj 10 0 Td <0041> Tj 12 0 Td <0041> Tj ET", u"da a"},
      {"absolute positions",
       "BT /C2 10 Tf 1 0 0 1 50 50 Tm <0041> Tj 1 0 0 1 55 50 Tm <0042> Tj 1 0 0 1 60 50 Tm <0043> Tj ET",
       u"\r\n\r\nab c"},
      {"letter spacing", "BT /C2 10 Tf 0.5 Tc <00410042> Tj 8.5 0 Td <0043> Tj ET", u"abc"},
      // Half of a CJK punctuation's em is blank, and a typesetter sets what follows back into it.
      {"a step back of a fifth of an em into the CID's box parts words",
       "BT /C2 10 Tf <0044> Tj /F1 10 Tf 8 0 Td (x) Tj ET", u"d x"},
      {"a smaller step back is kerning", "BT /C2 10 Tf <0044> Tj /F1 10 Tf 9 0 Td (x) Tj ET", u"dx"},
      {"the same in an array", "BT /C2 10 Tf [<0044> 250 <0041> 100 <0044>] TJ ET", u"d ad"},
      {"a simple font's step back stays kerning", "BT /F1 10 Tf (D) Tj 4 0 Td (x) Tj ET", u"Dx"},
  };
  ExpectExtracted(cases, 0);
}

TEST(ContentTextExtractor, TextOfFormXObjects) {
  const TExtractionCase cases[] = {
      {"a form's text where the form is shown", "BT /F1 12 Tf (before) Tj ET /X1 Do BT (after) Tj ET",
       u"before\r\ninside\r\nafter"},
      {"a form with fonts of its own, then the page's font again",
       "BT /F1 12 Tf (a) Tj ET /X2 Do BT (b) Tj ET", u"a\r\nown\r\ninside\r\nb"},
      {"a form that shows itself is read once", "/X3 Do", u"again\r\n"},
      {"images and unknown names show nothing", "/I1 Do /X9 Do BT /F1 12 Tf (x) Tj ET", u"x"},
  };
  ExpectExtracted(cases, 0);
  // A form without resources of its own reads those of the content that shows it: here X2's, without F1.
  TExtractorPage page;
  EXPECT_EQ(page.Extract("/X2 Do", 2),
            u"0,0,#000000,12,\"Courier\",\"own\"\r\n0,0,#000000,12,\"\",\"inside\"\r\n");
}

// A page reads form content up to its budget of bytes: a form of a mebibyte shown forty times is read as
// often as the budget holds it whole, and each extraction starts with the whole budget again.
TEST(ContentTextExtractor, FormsShareThePagesBudgetOfBytes) {
  TExtractorPage page;
  constexpr std::size_t kFormSize = 1 << 20;
  std::string content = "BT /F1 12 Tf (x) Tj ET";
  content.resize(kFormSize, ' ');
  page.objects.AddStream(24, "<< /Subtype /Form >>", content);
  TPDFDictionary* resources = page.objects.Dictionary("<< /Font 14 0 R /XObject << /B 24 0 R >> >>");
  std::string shows;
  for (int i = 0; i < 40; ++i) shows += "/B Do ";
  TPDFExtractor extractor(*resources, page.collection);
  for (int run = 0; run < 2; ++run) {
    std::u16string text;
    extractor.ExtractText(shows, 0, text);
    EXPECT_EQ(static_cast<std::int64_t>(std::count(text.begin(), text.end(), u'x')),
              kMaxFormBytesPerPage / static_cast<std::int64_t>(kFormSize));
  }
}

TEST(ContentTextExtractor, StringLines) {
  const TExtractionCase cases[] = {
      {"one line per shown string", "BT /F1 12 Tf 72 700 Td (Hello) Tj 0 -14 Td [(Wor) 20 (ld)] TJ ET",
       u"72,700,#000000,12,\"Helvetica\",\"Hello\"\r\n72,686,#000000,12,\"Helvetica\",\"World\"\r\n"},
      {"colour digits read blue, green, red", "1 0 0 rg BT /F1 10.5 Tf (a) Tj 0.5 g (b) Tj ET",
       u"0,0,#0000FF,10.5,\"Helvetica\",\"a\"\r\n5.84,0,#808080,10.5,\"Helvetica\",\"b\"\r\n"},
      {"names compare case-sensitively", "BT /f1 12 Tf (a) Tj /F1 12 Tf (b) Tj ET",
       u"0,0,#000000,12,\"Courier\",\"a\"\r\n7.2,0,#000000,12,\"Helvetica\",\"b\"\r\n"},
      {"quotes escaped", "BT /F1 12 Tf (say \"hi\") Tj (x) Tj ET",
       u"0,0,#000000,12,\"Helvetica\",\"say \\\"hi\\\"\"\r\n39.86,0,#000000,12,\"Helvetica\",\"x\"\r\n"},
      {"the quote operators show on the next line",
       "BT /F1 12 Tf 14 TL 72 700 Td (a) ' 3 1 (b) \" (c) Tj ET",
       u"72,686,#000000,12,\"Helvetica\",\"a\"\r\n72,672,#000000,12,\"Helvetica\",\"b\"\r\n"
       u"79.67,672,#000000,12,\"Helvetica\",\"c\"\r\n"},
      {"positioning writes nothing", "BT /F1 12 Tf 1 0 0 1 5 5 Tm 3 4 Td T* ET", u""},
  };
  ExpectExtracted(cases, 2);
}

TEST(ContentTextExtractor, OtherModesGiveNoText) {
  TExtractorPage page;
  for (const std::int32_t mode : {-1, 1, 3, 8, 9}) EXPECT_EQ(page.Extract("BT /F1 12 Tf (a) Tj ET", mode), u"") << mode;
}

// A comment runs from "%" to the end of its line, whatever it holds; in a string "%" is a letter.
TEST(ContentTextExtractor, CommentsHoldNothing) {
  const TExtractionCase cases[] = {
      {"an unbalanced parenthesis in a comment", "BT /F1 12 Tf % (note\n(after) Tj ET", u"after"},
      {"an operator right before a comment", "BT /F1 12 Tf (one) Tj%shown\r(two) Tj ET", u"onetwo"},
      {"an operator in a comment", "BT /F1 12 Tf (one) % Tj\n(two) Tj ET", u"two"},
      {"a percent sign in a string", "BT /F1 12 Tf (100%) Tj ET", u"100%"},
  };
  ExpectExtracted(cases, 0);
}

TEST(ContentTextExtractor, FontsOfTheCollection) {
  TExtractorPage page;
  page.Extract("BT /F1 12 Tf (a) Tj /C1 9 Tf <0041> Tj /F1 12 Tf ET", 0);
  // Each font is loaded once, and the collection keeps the last one current.
  EXPECT_EQ(page.collection.Fonts.size(), 2u);
  EXPECT_EQ(page.collection.Current->FaceName, "Helvetica");
  // A font written directly loads once for the collection, though each page's extractor meets it anew.
  for (int pageRun = 0; pageRun < 2; ++pageRun) page.Extract("BT /D1 12 Tf (a) Tj /D1 9 Tf (b) Tj ET", 0);
  EXPECT_EQ(page.collection.Fonts.size(), 3u);
  TPDFExtractor extractor(*page.resources, page.collection);
  EXPECT_EQ(extractor.FindBaseFontName("C1"), "Comp");
  EXPECT_EQ(extractor.FindBaseFontName("D1"), "Times-Roman");
  EXPECT_EQ(extractor.FindBaseFontName("X"), "");
  EXPECT_EQ(extractor.BaseFontCacheKeys.Count(), 3);
  // A page whose resources have no fonts shows text by the standard encoding, not by the last page's font.
  TPDFDictionary* bare = page.objects.Dictionary("<< >>");
  TPDFExtractor other(*bare, page.collection);
  page.collection.SelectFont(page.objects.Ref(13));
  std::u16string text;
  other.ExtractText("BT /C1 12 Tf <4142> Tj ET", 0, text);
  EXPECT_EQ(text, u"AB");
}

TEST(ContentTextExtractor, ResourcesThroughTheLookupEvent) {
  test::TFontObjects objects;
  objects.Add(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  objects.Add(14, "<< /F1 10 0 R >>");
  objects.Structure.OnLookup = nullptr;
  TPDFDictionary* resources = objects.Dictionary("<< /Font 14 0 R >>");
  TPDFFontCollection collection;
  collection.OnLookup = objects.Lookup();
  TPDFExtractor extractor(*resources, collection);
  std::u16string text;
  extractor.ExtractText("BT /F1 12 Tf (x) Tj ET", 2, text);
  // Unresolved without the event: no font name, and the text by the standard encoding.
  EXPECT_EQ(text, u"0,0,#000000,12,\"\",\"x\"\r\n");
  EXPECT_TRUE(collection.Fonts.empty());
  extractor.OnLookup = objects.Lookup();
  extractor.ExtractText("BT /F1 12 Tf (x) Tj ET", 2, text);
  EXPECT_EQ(text, u"0,0,#000000,12,\"\",\"x\"\r\n");  // the name was cached before the event was set
  EXPECT_EQ(collection.Fonts.size(), 1u);
  TPDFExtractor fresh(*resources, collection);
  fresh.OnLookup = objects.Lookup();
  fresh.ExtractText("BT /F1 12 Tf (x) Tj ET", 2, text);
  EXPECT_EQ(text, u"0,0,#000000,12,\"Helvetica\",\"x\"\r\n");
}

TEST(ContentTextExtractor, HostileContent) {
  std::string deep(100000, '(');
  std::string brackets(50000, '[');
  std::string numbers;
  for (int i = 0; i < 2000; ++i) numbers += "1e308 -1e308 nan ";
  const std::string contents[] = {
      deep,
      brackets + "(a) TJ",
      "BT /F1 1e308 Tf " + numbers + "Td 1e308 TL T* T* (a) Tj 1e308 0 0 1e308 1e308 1e308 Tm (b) Tj ET",
      std::string("BT /F1 12 Tf (a\\") ,
      std::string("\0\0\0<<<>>>]]]))) ID", 18),
      "BT /F1 -12 Tf 1 0 0 1 0 0 Tm 0 0 Td (ab) Tj ET",
      "<00" + std::string(100000, 'F') + "> Tj",
  };
  for (const std::string& content : contents) {
    TExtractorPage page;
    for (const std::int32_t mode : {0, 2}) {
      TPDFExtractor extractor(*page.resources, page.collection);
      std::u16string text;
      extractor.ExtractText(content, mode, text);
      EXPECT_LT(text.size(), 200000u);
    }
  }
}

}  // namespace
}  // namespace pvx
