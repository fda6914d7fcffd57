// The font collection: its index, the splitting of shown strings into codes and the Unicode of codes.
#include <gtest/gtest.h>

#include "engine/fonts/font_collection.h"
#include "tests/engine/fonts/font_objects_test_support.h"

namespace pvx {
namespace {

// Runs a TPDFFontCollection over small font dictionaries built in memory and over records put
// together by hand. Loading a font, by reference or as a direct dictionary, adds a record to Fonts
// and makes it Current; SplitCodes and CodeToUnicode then answer for Current alone, so a font has
// to be current before either gives a result. Numbers stays sorted while Fonts changes with
// loading and dropping, and IndexOfNumber links the two. The tests compare record pointers to tell
// a record found again from one loaded anew.
const char* const kSimpleFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

TEST(FontCollection, SelectingAReferenceAgainGivesTheLoadedRecord) {
  test::TFontObjects objects;
  objects.Add(7, kSimpleFont);
  TPDFFontCollection collection;
  collection.SelectFont(objects.Ref(7));
  TPDFFontCollectionData* first = collection.Current;
  ASSERT_NE(first, nullptr);
  collection.SelectFont(objects.Ref(7));
  EXPECT_EQ(collection.Fonts.size(), 1u);
  EXPECT_EQ(collection.Current, first);
  EXPECT_EQ(first->ObjectNumber, 7);
  // A reference to nothing still gives a record, with the defaults.
  collection.SelectFont(objects.Ref(99));
  EXPECT_EQ(collection.Fonts.size(), 2u);
  EXPECT_EQ(collection.Current->FaceName, "Arial");
  EXPECT_EQ(collection.Current->Widths[65], 750);
  // A null reference adds no record, unlike the reference to a missing object above.
  collection.SelectFont(nullptr);
  EXPECT_EQ(collection.Fonts.size(), 2u);
}

TEST(FontCollection, FontsAreFoundByNumberWhateverTheOrderTheyCameIn) {
  test::TFontObjects objects;
  for (const int number : {20, 10, 30, 5}) objects.Add(number, kSimpleFont);
  TPDFFontCollection collection;
  for (const int number : {20, 10, 30, 5}) collection.SelectFont(objects.Ref(number));
  // Numbers is in ascending order although the fonts came as 20, 10, 30, 5.
  EXPECT_EQ(collection.Numbers, (std::vector<std::int32_t>{5, 10, 20, 30}));
  for (const int number : {20, 10, 30, 5}) {
    collection.SelectFontByNumber(number);
    EXPECT_EQ(collection.Current->ObjectNumber, number);
  }
  // A number never loaded leaves the current font as it is.
  collection.SelectFontByNumber(11);
  // 5 was the last number the loop selected, so it must still be current after the failed request
  // for 11.
  EXPECT_EQ(collection.Current->ObjectNumber, 5);
  EXPECT_EQ(collection.IndexOfNumber(11), -1);
  EXPECT_EQ(collection.IndexOfNumber(0), -1);
}

TEST(FontCollection, DirectFontsLoadOncePerDictionaryTextAndJoinTheIndexLater) {
  test::TFontObjects objects;
  objects.Add(3, kSimpleFont);
  TPDFFontCollection collection;
  const char* const courier = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>";
  TPDFDictionary* direct = objects.Dictionary(courier);
  collection.LoadDirectFont(direct);
  TPDFFontCollectionData* first = collection.Current;
  ASSERT_NE(first, nullptr);
  // The same dictionary again, and another object of the same text (a page parsed afresh), give that record.
  collection.LoadDirectFont(direct);
  collection.LoadDirectFont(objects.Dictionary(courier));
  ASSERT_EQ(collection.Fonts.size(), 1u);
  EXPECT_EQ(collection.Current, first);
  // Another text is another font.
  collection.LoadDirectFont(objects.Dictionary("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"));
  ASSERT_EQ(collection.Fonts.size(), 2u);
  EXPECT_NE(collection.Current, first);
  EXPECT_EQ(first->ObjectNumber, 0);
  EXPECT_EQ(collection.Current->ObjectNumber, 0);
  // Direct fonts carry number 0, yet while only direct fonts have been loaded the index does not
  // know them. The load by reference below brings them in.
  EXPECT_EQ(collection.IndexOfNumber(0), -1);
  collection.SelectFont(objects.Ref(3));
  EXPECT_EQ(collection.IndexOfNumber(0), 0);
  // The result is a position in Fonts: Courier is at 0, Times at 1 and object 3 at 2.
  EXPECT_EQ(collection.IndexOfNumber(3), 2);
  EXPECT_TRUE(collection.Fonts[2]->DirectText.empty());
  // With object 3 current and the index filled, the direct font is still found by its dictionary
  // and becomes current again.
  collection.LoadDirectFont(direct);
  EXPECT_EQ(collection.Current, first);
  collection.LoadDirectFont(nullptr);
  EXPECT_EQ(collection.Fonts.size(), 3u);
  EXPECT_EQ(collection.Current, first);
}

TEST(FontCollection, DroppingUnusedFontsKeepsWhatWasUsedSinceTheLastDrop) {
  test::TFontObjects objects;
  for (const int number : {1, 2, 3, 4}) objects.Add(number, kSimpleFont);
  TPDFFontCollection collection;
  // A first "page" loads three fonts: all of them are new, so none goes even above the limit.
  for (const int number : {3, 1, 2}) collection.SelectFont(objects.Ref(number));
  // Three fonts are above the limit of 1, but each was selected since the collection was made. The
  // call also ends that period of use, so the next drop counts only later selections.
  collection.DropUnusedFonts(1);
  ASSERT_EQ(collection.Fonts.size(), 3u);
  // The next uses font 2 only, by reference and again by number: 1 and 3 go, and font 2 stays current.
  collection.SelectFont(objects.Ref(2));
  TPDFFontCollectionData* kept = collection.Current;
  collection.SelectFontByNumber(2);
  collection.DropUnusedFonts(1);
  ASSERT_EQ(collection.Fonts.size(), 1u);
  EXPECT_EQ(collection.Current, kept);
  EXPECT_EQ(collection.Numbers, std::vector<std::int32_t>{2});
  EXPECT_EQ(collection.IndexOfNumber(1), -1);
  EXPECT_EQ(collection.IndexOfNumber(2), 0);
  // A dropped font loads again when selected; the index finds every font where it now is.
  collection.SelectFont(objects.Ref(3));
  collection.SelectFont(objects.Ref(1));
  EXPECT_EQ(collection.Fonts.size(), 3u);
  for (const int number : {1, 2, 3}) {
    collection.SelectFontByNumber(number);
    EXPECT_EQ(collection.Current->ObjectNumber, number);
  }
  // At or below the limit nothing goes, though nothing was used; the current font goes with its record.
  collection.DropUnusedFonts(3);
  // The first call ends the period in which the fonts were selected, so the second meets three
  // unused ones. They stay because 3 is not above the limit of 3.
  collection.DropUnusedFonts(3);
  EXPECT_EQ(collection.Fonts.size(), 3u);
  collection.SelectFont(objects.Ref(4));
  collection.DropUnusedFonts(5);
  collection.SelectFont(objects.Ref(2));
  collection.SelectFont(objects.Ref(4));
  // Four fonts are held and 2 and 4 were just selected, so 1 and 3 go. Two remain under a limit of
  // 1: the limit decides whether unused fonts are dropped, and does not cap the count. It also
  // shows that the earlier calls, which dropped nothing, still ended the period of use for 1 and
  // 3.
  collection.DropUnusedFonts(1);
  EXPECT_EQ(collection.Numbers, (std::vector<std::int32_t>{2, 4}));
  collection.SelectFont(objects.Ref(1));
  // The first call removes 2 and 4 but spares the newly loaded 1; the second finds 1 unused and
  // empties the collection, which must also clear Current.
  collection.DropUnusedFonts(0);
  collection.DropUnusedFonts(0);
  EXPECT_TRUE(collection.Fonts.empty());
  EXPECT_EQ(collection.Current, nullptr);
  // Direct fonts go the same way; one dropped loads again when its text is met again.
  TPDFDictionary* courier = objects.Dictionary("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  TPDFDictionary* times = objects.Dictionary("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
  collection.LoadDirectFont(courier);
  collection.DropUnusedFonts(0);
  collection.LoadDirectFont(times);
  TPDFFontCollectionData* timesRecord = collection.Current;
  collection.DropUnusedFonts(0);
  ASSERT_EQ(collection.Fonts.size(), 1u);
  EXPECT_EQ(collection.Fonts[0].get(), timesRecord);
  // Dropping Courier moved Times from position 1 to 0, and the index has to follow.
  EXPECT_EQ(collection.IndexOfNumber(0), 0);
  collection.LoadDirectFont(courier);
  EXPECT_EQ(collection.Fonts.size(), 2u);
  EXPECT_NE(collection.Current, timesRecord);
}

// A record of a composite font made by hand.
std::unique_ptr<TPDFFontCollectionData> CompositeRecord(bool oneByteCodes, TPDFCMap ranges, std::string encoding,
                                                        std::string systemInfo) {
  // Fields not set here keep their defaults. The caller moves the record into Fonts, which owns
  // it, and points Current at it.
  auto record = std::make_unique<TPDFFontCollectionData>();
  record->IsComposite = true;
  record->OneByteCodes = oneByteCodes;
  record->ToUnicodeRanges = std::move(ranges);
  record->EncodingName = std::move(encoding);
  record->CIDSystemInfo = std::move(systemInfo);
  return record;
}

TEST(FontCollection, SplitCodes) {
  const TPDFCMap someRanges = {{0x20, 0x7E, {0x41}}};
  struct TCase {
    const char* Label;
    bool OneByteCodes;
    TPDFCMap Ranges;
    std::string Encoding;
    std::string SystemInfo;
    std::string Text;
    TParvixCodeList Codes;
  };
  // Two-byte codes take the high byte first, so "AB" is 0x4142, and that code is kept although
  // someRanges ends at 0x7E. In the Shift-JIS case the length varies: 0x41 stands alone, while
  // 0x82 takes the next byte with it.
  const TCase cases[] = {
      {"one-byte codes", true, someRanges, "Identity-H", "", "AB", {0x41, 0x42}},
      {"two-byte codes", false, someRanges, "Identity-H", "", "AB", {0x4142}},
      {"odd last byte dropped", false, someRanges, "Identity-H", "", "ABC", {0x4142}},
      {"empty text", false, someRanges, "Identity-H", "", "", {}},
      {"predefined Identity-H", false, {}, "Identity-H", "Adobe-Identity-0", "\x01\x02\x03", {0x0102}},
      {"predefined name unknown", false, {}, "GBK-EUC-H", "Adobe-GB1-2", "AB", {}},
      {"predefined Shift-JIS", false, {}, "90ms-RKSJ-H", "Adobe-Japan1-2", "A\x82\xa0", {0x41, 0x82a0}},
      {"no ranges, no system info", false, {}, "", "", "AB", {0x4142}},
  };
  for (const TCase& c : cases) {
    TPDFFontCollection collection;
    collection.Fonts.push_back(CompositeRecord(c.OneByteCodes, c.Ranges, c.Encoding, c.SystemInfo));
    collection.Current = collection.Fonts.back().get();
    // The list starts with leftovers to show that SplitCodes replaces its content, even when the
    // result is empty.
    TParvixCodeList codes = {7, 7};
    collection.SplitCodes(c.Text, codes);
    EXPECT_EQ(codes, c.Codes) << c.Label;
  }
  TPDFFontCollection empty;
  TParvixCodeList codes = {7};
  // Without a current font the list is still cleared.
  empty.SplitCodes("AB", codes);
  EXPECT_TRUE(codes.empty());
}

TEST(FontCollection, CodeToUnicodeOfCompositeFonts) {
  struct TCase {
    const char* Label;
    // Each entry holds the first code, the last code and the text of the first. A code's distance
    // from the first is added to the last unit: 0x22 - 0x20 = 2, and 0x41 + 2 = 0x43, "C".
    TPDFCMap Ranges;
    std::string Encoding;
    std::string SystemInfo;
    std::int32_t Code;
    std::u16string Text;
  };
  // Where entries overlap, the later one wins even if it is the wider: 0x20 lies 0x10 into the
  // range from 0x10, so 0x61 + 0x10 = 0x71, "q". For a surrogate pair only the low half steps,
  // 0xDC4E to 0xDC4F. The sum is kept to 16 bits: 0xFFFF + 2 gives 0x0001.
  const TCase cases[] = {
      {"range with offset", {{0x20, 0x7E, {0x41}}}, "Identity-H", "Adobe-Identity-0", 0x22, u"C"},
      {"the last holding entry wins", {{0x10, 0x30, {0x61}}, {0x20, 0x20, {0x5A}}}, "", "", 0x20, u"Z"},
      {"a later range over an exact code", {{0x20, 0x20, {0x5A}}, {0x10, 0x30, {0x61}}}, "", "", 0x20, u"q"},
      {"several units step in their last", {{0x01, 0x03, {0xD835, 0xDC4E}}}, "", "", 0x02, u"\U0001D44F"},
      {"several units", {{0x05, 0x05, {0x66, 0x69}}}, "", "", 0x05, u"fi"},
      {"code in no range", {{0x20, 0x7E, {0x41}}}, "Identity-H", "Adobe-Identity-0", 0x90, u""},
      {"units wrap at 65536", {{0x00, 0x10, {0xFFFF}}}, "", "", 0x02, std::u16string(1, u'\x0001')},
      {"predefined identity", {}, "Identity-H", "Adobe-Identity-0", 0x3042, u"\u3042"},
      {"unknown registry", {}, "Identity-H", "Adobe-Foo-0", 0x3042, u""},
      {"nothing known", {}, "Identity-H", "", 0x41, u""},
      {"negative code", {{0x00, 0xFFFF, {0x41}}}, "", "", -1, u""},
  };
  for (const TCase& c : cases) {
    TPDFFontCollection collection;
    collection.Fonts.push_back(CompositeRecord(false, c.Ranges, c.Encoding, c.SystemInfo));
    collection.Current = collection.Fonts.back().get();
    EXPECT_EQ(collection.CodeToUnicode(c.Code), c.Text) << c.Label;
  }
}

TEST(FontCollection, CodeToUnicodeOfSimpleFonts) {
  test::TFontObjects objects;
  // A number in Differences sets the code for the names after it, one code each, so Eacute is 201
  // and fi is 202.
  objects.Add(1, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding "
                 "/Differences [ 200 /unknownglyph 201 /Eacute /fi ] >> >>");
  TPDFFontCollection collection;
  // No font is selected yet, so even a plain letter has no text.
  EXPECT_EQ(collection.CodeToUnicode(65), u"");
  collection.SelectFont(objects.Ref(1));
  // Code 200 has a name that gives no character and ends up with the one WinAnsi has there, while
  // 202 follows its Differences name instead of WinAnsi. Code 0 reads as a space, and codes
  // outside 0 to 255 give an empty text.
  const std::pair<std::int32_t, std::u16string> cases[] = {
      {65, u"A"}, {128, u"\u20AC"}, {200, u"\u00C8"}, {201, u"\u00C9"}, {202, u"\uFB01"}, {0, u" "},
      {256, u""}, {-5, u""}};
  for (const auto& [code, text] : cases) EXPECT_EQ(collection.CodeToUnicode(code), text) << code;
}

}  // namespace
}  // namespace pvx
