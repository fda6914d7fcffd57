#include "engine/core/page_range.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace pvx {
namespace {

enum TFlag : unsigned { kFailOutOfRange = 1, kStrict = 2, kFailOnDuplicate = 4, kAllowDuplicates = 8, kSort = 16 };

struct TCase {
  const char* text;
  std::int32_t first, last;
  unsigned flags;
  TParvixPageList expected;
  bool parsed;
};

bool Parse(const TCase& c, TParvixPageList& list) {
  return ParsePageRange(c.text, c.first, c.last, (c.flags & kFailOutOfRange) != 0, (c.flags & kStrict) != 0,
                        (c.flags & kFailOnDuplicate) != 0, (c.flags & kAllowDuplicates) != 0, (c.flags & kSort) != 0,
                        list);
}

TEST(ParsePageRange, PagesRangesAndFlags) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const TCase cases[] = {
      {"1,3,5-7", 1, 10, 0, {1, 3, 5, 6, 7}, true},
      {"7-5", 1, 10, 0, {7, 6, 5}, true},
      {"3, 1", 1, 10, 0, {3, 1}, true},
      {"3, 1", 1, 10, kSort, {1, 3}, true},
      {"2,2", 1, 10, 0, {2}, true},
      {"2,2", 1, 10, kAllowDuplicates, {2, 2}, true},
      {"2,2", 1, 10, kFailOnDuplicate, {}, false},
      {"2,2", 1, 10, kFailOnDuplicate | kAllowDuplicates, {}, false},
      {"1-3,2-4", 1, 10, 0, {1, 2, 3, 4}, true},
      {"1-3,2-4", 1, 10, kAllowDuplicates | kSort, {1, 2, 2, 3, 3, 4}, true},
      {"1,12", 1, 10, 0, {1}, true},
      {"1,12", 1, 10, kFailOutOfRange, {}, false},
      {"0", 1, 10, kFailOutOfRange, {}, false},
      {"1a", 1, 10, 0, {1}, true},
      {"1a", 1, 10, kStrict, {}, false},
      {"1 - 3", 1, 10, kStrict, {}, false},
      {"", 1, 10, 0, {}, false},
      {"abc", 1, 10, 0, {}, false},
      {",,", 1, 10, 0, {}, true},
      // Parts that are no numbers are skipped.
      {"-3,4-,5--7,1-2-3,8", 1, 10, 0, {8}, true},
      {"2147483648,3,99999999999-1", 1, 10, 0, {3}, true},
      // Long written ranges are cut to the allowed pages without stepping through the rest.
      {"8-2000000000", 1, 10, 0, {8, 9, 10}, true},
      {"2000000000-9", 1, 10, 0, {10, 9}, true},
      {"0-2147483647", 1, 3, 0, {1, 2, 3}, true},
      {"2147483647-0", 1, 3, 0, {3, 2, 1}, true},
      {"5-2000000000", 1, 10, kFailOutOfRange, {}, false},
      {"2000000000-3000000", 1, 10, 0, {}, true},
      {"2147483646-2147483647", 1, kMax, 0, {2147483646, 2147483647}, true},
      {"1,2147483647", 1, kMax, kSort, {1, 2147483647}, true},
      {"3", 5, 4, 0, {}, true},
      {"3", 5, 4, kFailOutOfRange, {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" flags " + std::to_string(c.flags));
    TParvixPageList list = {99, 98};
    EXPECT_EQ(Parse(c, list), c.parsed);
    EXPECT_EQ(list, c.expected);
  }
}

TEST(ParsePageRange, LongListsOfRepeatsStayManageable) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += std::to_string(i % 1000 + 1) + ",";
  text += "1-1000";
  TParvixPageList list;
  ASSERT_TRUE(ParsePageRange(text, 1, 1000, false, true, false, false, false, list));
  ASSERT_EQ(list.size(), 1000u);
  for (std::int32_t i = 0; i < 1000; ++i) EXPECT_EQ(list[static_cast<std::size_t>(i)], i + 1);
  EXPECT_FALSE(ParsePageRange(text, 1, 1000, false, true, true, false, false, list));
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(ParsePageRange(text, 1, 1000, false, true, false, true, false, list));
  EXPECT_EQ(list.size(), 21000u);
}

}  // namespace
}  // namespace pvx
