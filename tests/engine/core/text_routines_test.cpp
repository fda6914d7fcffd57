#include "engine/core/text_routines.h"

#include <gtest/gtest.h>

namespace pvx {
namespace {

TEST(TextRoutines, PositionsAndPieces) {
  EXPECT_EQ(TextPos("lo", "hello lo"), 4);
  EXPECT_EQ(TextPos("h", "hello"), 1);
  EXPECT_EQ(TextPos("x", "hello"), 0);
  EXPECT_EQ(TextPos("", "hello"), 0);
  EXPECT_EQ(TextPos("hello!", "hello"), 0);
  EXPECT_EQ(TextPos(std::string_view("\0b", 2), std::string_view("a\0b", 3)), 2);

  const struct {
    std::int32_t start, count;
    const char* expected;
  } mids[] = {{1, 3, "abc"}, {2, 2, "bc"}, {4, 10, "def"}, {6, 1, "f"}, {7, 1, ""},
              {0, 2, "ab"},  {-5, 1, "a"}, {2, 0, ""},     {2, -1, ""}, {2147483647, 2147483647, ""}};
  for (const auto& m : mids) EXPECT_EQ(MidString("abcdef", m.start, m.count), m.expected) << m.start << "," << m.count;
}

TEST(TextRoutines, TrimmingAndUpperCase) {
  EXPECT_EQ(TrimText(" \t\r\n\x01 a b \x1f\x20"), "a b");
  EXPECT_EQ(TrimText("\x7f" "a\xa0"), "\x7f" "a\xa0");
  EXPECT_EQ(TrimText("   "), "");
  EXPECT_EQ(TrimSpacesW(u"  a\tb  "), u"a\tb");
  EXPECT_EQ(TrimSpacesW(u"\t a \u00a0"), u"\t a \u00a0");
  EXPECT_EQ(TrimSpacesW(u"    "), u"");
  EXPECT_EQ(UpperCaseText("azAZ09 {}\xe9\xff"), "AZAZ09 {}\xe9\xff");
}

TEST(TextRoutines, CopyIsAFreshByteForByteCopy) {
  const std::string texts[] = {"", "abc", std::string("a\0b\xff\0", 5), std::string(1000, 'x')};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    std::string copy = CopyText(text);
    EXPECT_EQ(copy, text);
    EXPECT_EQ(copy.size(), text.size());
    if (!text.empty()) {
      EXPECT_NE(static_cast<const void*>(copy.data()), static_cast<const void*>(text.data()));
      // Changing the copy leaves the original as it was.
      copy[0] = '#';
      EXPECT_NE(copy, text);
    }
  }
  // A view into a longer text copies only the bytes it covers.
  const std::string whole = "head|body|tail";
  EXPECT_EQ(CopyText(std::string_view(whole).substr(5, 4)), "body");
}

TEST(TextRoutines, ReplaceWithFlags) {
  const struct {
    const char* text;
    const char* oldText;
    const char* newText;
    std::uint32_t flags;
    const char* expected;
  } cases[] = {
      {"a-b-c", "-", "+", kReplaceAll, "a+b+c"},
      {"a-b-c", "-", "+", 0, "a+b-c"},
      {"aaa", "a", "aa", kReplaceAll, "aaaaaa"},
      {"aaaa", "aa", "b", kReplaceAll, "bb"},
      {"Hello hello", "HELLO", "bye", kReplaceAll, "Hello hello"},
      {"Hello hello", "HELLO", "bye", kReplaceAll | kReplaceIgnoreCase, "bye bye"},
      {"Hello hello", "hELLo", "bye", kReplaceIgnoreCase, "bye hello"},
      {"abc", "", "x", kReplaceAll, "abc"},
      {"abc", "abcd", "x", kReplaceAll, "abc"},
      {"abc", "b", "", kReplaceAll, "ac"},
      {"", "a", "b", kReplaceAll, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.oldText);
    EXPECT_EQ(ReplaceText(c.text, c.oldText, c.newText, c.flags), c.expected);
    // The wide form behaves the same on the same ASCII texts.
    const auto wide = [](const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); };
    EXPECT_EQ(WideReplaceText(wide(c.text), wide(c.oldText), wide(c.newText), c.flags), wide(c.expected));
  }
  // Case folding is ASCII only: other letters keep their case, and pieces keep the text's own case.
  EXPECT_EQ(WideReplaceText(u"\u00e9A\u00c9a", u"\u00c9A", u"-", kReplaceAll | kReplaceIgnoreCase), u"\u00e9A-");
}

TEST(TextRoutines, WideInsertAndPosition) {
  const struct {
    std::int32_t position;
    const char16_t* expected;
  } inserts[] = {{1, u"XYabc"}, {2, u"aXYbc"}, {4, u"abcXY"}, {9, u"abcXY"}, {0, u"XYabc"}, {-3, u"XYabc"}};
  for (const auto& i : inserts) {
    std::u16string text = u"abc";
    WideInsertText(u"XY", text, i.position);
    EXPECT_EQ(text, i.expected) << i.position;
  }
  EXPECT_EQ(WidePosText(u"c", u"abcabc"), 3);
  EXPECT_EQ(WidePosText(u"C", u"abcabc"), 0);
  EXPECT_EQ(WidePosText(u"", u"abc"), 1);
  EXPECT_EQ(WidePosText(u"\U0001F600", u"a\U0001F600"), 2);
}

TEST(TextRoutines, OrdinalComparison) {
  const struct {
    const char* a;
    const char* b;
    int sensitive, insensitive;
  } cases[] = {
      {"abc", "abc", 0, 0},  {"abc", "ABC", 1, 0},   {"a", "b", -1, -1},     {"B", "a", -1, 1},
      {"ab", "abc", -1, -1}, {"abc", "ab", 1, 1},    {"", "", 0, 0},         {"", "a", -1, -1},
      {"_", "a", -1, 1},     {"_", "A", 1, 1},       {"\xe9", "z", 1, 1},    {"\xc9", "\xe9", -1, -1},
  };
  const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(CompareCaseSensitive(c.a, c.b)), c.sensitive) << c.a << " " << c.b;
    EXPECT_EQ(sign(CompareIgnoreCase(c.a, c.b)), c.insensitive) << c.a << " " << c.b;
    EXPECT_EQ(sign(CompareIgnoreCase(c.b, c.a)), -c.insensitive) << c.b << " " << c.a;
  }
}

}  // namespace
}  // namespace pvx
