#include "engine/core/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pvx {
namespace {

std::vector<std::string> Items(const TParvixStringList& list) {
  std::vector<std::string> items;
  for (std::int32_t i = 0; i < list.Count(); ++i) items.push_back(list.Get(i));
  return items;
}

using TItems = std::vector<std::string>;

TEST(TParvixStringList, SetTextSplitsLines) {
  struct TCase {
    std::string text;
    TItems items;
  };
  const TCase cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\n", {"a"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR: the CR starts a new, empty line
      {"\r\n", {""}},
      {"a\r\rb", {"a", "", "b"}},
      {std::string("a\0b", 3), {"a"}},  // a NUL ends the text
      {std::string("\0b", 2), {""}},
  };
  for (const TCase& c : cases) {
    TParvixStringList list;
    list.Add("stale");
    list.SetText(c.text);
    EXPECT_EQ(Items(list), c.items) << "text of " << c.text.size() << " bytes: " << c.text;
  }
}

TEST(TParvixStringList, GetTextAndSaveToStreamEndEveryLine) {
  TParvixStringList list;
  EXPECT_EQ(list.GetText(), "");
  list.Add("a");
  list.Add("b");
  EXPECT_EQ(list.GetText(), "a\r\nb\r\n");
  TMemoryStream stream;
  list.SaveToStream(stream);
  EXPECT_EQ(stream.Data(), "a\r\nb\r\n");

  TParvixStringList copy;
  copy.SetText(list.GetText());
  EXPECT_EQ(Items(copy), Items(list));
}

TEST(TParvixStringList, UnsortedKeepsInsertionOrderAndIgnoresBadIndexes) {
  TObject first, second;
  TParvixStringList list;
  EXPECT_EQ(list.Add("b"), 0);
  EXPECT_EQ(list.AddObject("a", &first), 1);
  EXPECT_EQ(list.Add("b"), 2);  // duplicates are kept
  list.InsertObject(0, "z", &second);
  list.Insert(list.Count(), "end");
  list.Insert(-1, "bad");
  list.Insert(list.Count() + 1, "bad");
  EXPECT_EQ(Items(list), (TItems{"z", "b", "a", "b", "end"}));
  EXPECT_EQ(list.GetObject(0), &second);
  EXPECT_EQ(list.GetObject(2), &first);
  EXPECT_EQ(list.GetObject(1), nullptr);
  EXPECT_EQ(list.GetObject(-1), nullptr);
  EXPECT_EQ(list.GetObject(5), nullptr);
  EXPECT_EQ(list.Get(5), "");
  EXPECT_EQ(list.Get(-1), "");

  list.Put(1, "B");
  list.Put(9, "x");
  list.PutObject(4, &first);
  list.PutObject(-3, &second);
  EXPECT_EQ(list.IndexOfObject(&first), 2);
  EXPECT_EQ(list.IndexOfObject(nullptr), 1);
  EXPECT_EQ(list.IndexOfObject(&second), 0);

  list.Delete(0);
  list.Delete(-1);
  list.Delete(list.Count());
  EXPECT_EQ(Items(list), (TItems{"B", "a", "b", "end"}));
  EXPECT_EQ(list.GetObject(3), &first);

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.IndexOf("a"), -1);
}

TEST(TParvixStringList, ComparesOrdinallyFoldingOnlyAsciiCase) {
  TParvixStringList plain;
  TParvixCaseSensitiveStringList sensitive;
  EXPECT_FALSE(plain.CaseSensitive());
  EXPECT_TRUE(sensitive.CaseSensitive());
  struct TCase {
    const char* a;
    const char* b;
    int plainSign;
    int sensitiveSign;
  };
  const TCase cases[] = {
      {"abc", "ABC", 0, 1},
      {"Font", "font", 0, -1},
      {"a", "b", -1, -1},
      {"B", "a", 1, -1},
      {"ab", "abc", -1, -1},
      {"", "", 0, 0},
      {"_", "a", -1, -1},  // '_' lies between the cases, so folding must happen before comparing
      {"_", "A", -1, 1},
      {"\xC9", "\xE9", -1, -1},  // bytes above 127 are not folded
      {"\x80", "z", 1, 1},       // and count as unsigned
  };
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const TCase& c : cases) {
    EXPECT_EQ(sign(plain.CompareStrings(c.a, c.b)), c.plainSign) << c.a << " / " << c.b;
    EXPECT_EQ(sign(plain.CompareStrings(c.b, c.a)), -c.plainSign) << c.b << " / " << c.a;
    EXPECT_EQ(sign(sensitive.CompareStrings(c.a, c.b)), c.sensitiveSign) << c.a << " / " << c.b;
  }

  plain.Add("ABC");
  sensitive.Add("ABC");
  EXPECT_EQ(plain.IndexOf("abc"), 0);
  EXPECT_EQ(sensitive.IndexOf("abc"), -1);
  EXPECT_EQ(sensitive.IndexOf("ABC"), 0);
}

TEST(TParvixStringList, SortedListInsertsInOrderAndKeepsOneOfEqualStrings) {
  TObject first, second;
  TParvixStringList list;
  list.SetSorted(true);
  for (const char* text : {"m", "c", "x", "a", "q"}) list.Add(text);
  EXPECT_EQ(Items(list), (TItems{"a", "c", "m", "q", "x"}));

  const std::int32_t index = list.AddObject("Font", &first);
  EXPECT_EQ(list.AddObject("Font", &second), index);
  EXPECT_EQ(list.AddObject("FONT", &second), index);
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.GetObject(index), &first);
  EXPECT_EQ(list.IndexOf("font"), index);
  EXPECT_EQ(list.IndexOf("b"), -1);

  std::int32_t position = -1;
  EXPECT_FALSE(list.Find("b", position));
  EXPECT_EQ(position, 1);
  EXPECT_FALSE(list.Find("zz", position));
  EXPECT_EQ(position, list.Count());
  EXPECT_FALSE(list.Find("", position));
  EXPECT_EQ(position, 0);
  EXPECT_TRUE(list.Find("X", position));
  EXPECT_EQ(list.Get(position), "x");

  TParvixCaseSensitiveStringList sensitive;
  sensitive.SetSorted(true);
  sensitive.Add("Font");
  sensitive.Add("font");
  EXPECT_EQ(Items(sensitive), (TItems{"Font", "font"}));
}

TEST(TParvixStringList, FindReportsAnEqualItemAmongDuplicates) {
  // Duplicates reach a sorted list through Insert and Put, which do not re-sort.
  TParvixStringList list;
  for (const char* text : {"a", "b", "b", "b", "c"}) list.Add(text);
  list.SetSorted(true);
  std::int32_t index = -1;
  EXPECT_TRUE(list.Find("b", index));
  EXPECT_EQ(list.Get(index), "b");
  EXPECT_FALSE(list.Find("bb", index));
  EXPECT_EQ(index, 4);
}

TEST(TParvixStringList, SortMovesObjectsWithStringsAndSetSortedOnlySortsWhenSwitchedOn) {
  TObject objects[4];
  TParvixStringList list;
  const char* texts[] = {"delta", "Alpha", "charlie", "bravo"};
  for (int i = 0; i < 4; ++i) list.AddObject(texts[i], &objects[i]);
  list.SetSorted(true);
  EXPECT_TRUE(list.Sorted());
  EXPECT_EQ(Items(list), (TItems{"Alpha", "bravo", "charlie", "delta"}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.GetObject(list.IndexOf(texts[i])), &objects[i]) << texts[i];

  list.SetSorted(false);
  list.Add("aardvark");
  EXPECT_EQ(list.Get(4), "aardvark");
  list.Sort();
  EXPECT_FALSE(list.Sorted());
  EXPECT_EQ(list.Get(0), "aardvark");
}

TEST(TParvixStringList, NameValueLookup) {
  TParvixStringList list;
  list.Add("novalue");
  list.Add("size=12");
  list.Add("Size=13");
  list.Add("font=Helvetica=Bold");
  list.Add("=anonymous");
  EXPECT_EQ(list.IndexOfName("Size"), 1);
  EXPECT_EQ(list.GetValue("Size"), "12");
  EXPECT_EQ(list.GetValue("font"), "Helvetica=Bold");
  EXPECT_EQ(list.GetValue(""), "anonymous");
  EXPECT_EQ(list.IndexOfName("novalue"), -1);
  EXPECT_EQ(list.IndexOfName("siz"), -1);
  EXPECT_EQ(list.GetValue("missing"), "");

  TParvixCaseSensitiveStringList sensitive;
  sensitive.Add("size=12");
  sensitive.Add("Size=13");
  EXPECT_EQ(sensitive.GetValue("Size"), "13");
}

TEST(TParvixStringList, AddStringsCopiesItemsWithObjects) {
  TObject object;
  TParvixStringList source;
  source.Add("b");
  source.AddObject("a", &object);
  source.Add("b");

  TParvixStringList sorted;
  sorted.SetSorted(true);
  sorted.AddStrings(source);
  EXPECT_EQ(Items(sorted), (TItems{"a", "b"}));
  EXPECT_EQ(sorted.GetObject(0), &object);

  source.AddStrings(source);
  EXPECT_EQ(Items(source), (TItems{"b", "a", "b", "b", "a", "b"}));
  EXPECT_EQ(source.GetObject(4), &object);
}

}  // namespace
}  // namespace pvx
