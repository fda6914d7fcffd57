#include "engine/core/number_lists.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace pvx {
namespace {

TEST(TParvixIntegerList, AddGetSortIndexOf) {
  TParvixIntegerList list;
  EXPECT_EQ(list.IndexOf(5), -1);
  EXPECT_EQ(list.Get(0), 0);
  for (std::int32_t value : {30, -7, 10, 30, std::numeric_limits<std::int32_t>::min(), 2000000000})
    list.Add(value);
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.Get(1), -7);
  EXPECT_EQ(list.IndexOf(30), 0);
  EXPECT_EQ(list.Get(-1), 0);
  EXPECT_EQ(list.Get(6), 0);

  // Values far apart in sign must not overflow the ordering.
  list.Sort();
  const std::int32_t sorted[] = {std::numeric_limits<std::int32_t>::min(), -7, 10, 30, 30, 2000000000};
  for (std::int32_t i = 0; i < 6; ++i) EXPECT_EQ(list.Get(i), sorted[i]) << i;
  EXPECT_EQ(list.IndexOf(30), 3);
  EXPECT_EQ(list.Add(1), 6);
}

TEST(TSortedNumberList, NextAfterGivesTheFollowingNumber) {
  TSortedNumberList empty;
  EXPECT_EQ(empty.NextAfter(5), 0);

  TSortedNumberList list;
  for (std::int64_t value : std::initializer_list<std::int64_t>{400, 100, 300, 200, 5000000000}) list.Add(value);
  list.Sort();
  struct TCase {
    std::int64_t value;
    std::int64_t next;
  };
  const TCase cases[] = {
      {300, 400}, {400, 5000000000}, {5000000000, 5000000000}, {6000000000, 5000000000},
      {0, 100},   {99, 100},         {100, 200},               {250, 300},
      {-1, 100},
  };
  for (const TCase& c : cases) EXPECT_EQ(list.NextAfter(c.value), c.next) << c.value;

  TSortedNumberList one;
  one.Add(42);
  one.Sort();
  EXPECT_EQ(one.NextAfter(42), 42);
  EXPECT_EQ(one.NextAfter(1), 42);
}

TEST(TPVXSortedUniqueIntegerList, AddsEachNumberOnce) {
  TPVXSortedUniqueIntegerList set;
  EXPECT_FALSE(set.Contains(70000));
  EXPECT_TRUE(set.Add(70000));
  EXPECT_FALSE(set.Add(70000));
  EXPECT_TRUE(set.Contains(70000));
  EXPECT_FALSE(set.Contains(70001));
  EXPECT_FALSE(set.Contains(69999));

  // Page edges and the largest number.
  for (std::int32_t n : {0, 65535, 65536, 131071, std::numeric_limits<std::int32_t>::max()}) {
    EXPECT_TRUE(set.Add(n)) << n;
    EXPECT_TRUE(set.Contains(n)) << n;
  }
  EXPECT_FALSE(set.Contains(1));
  EXPECT_FALSE(set.Contains(65537));

  EXPECT_FALSE(set.Add(-1));
  EXPECT_FALSE(set.Contains(-1));
  EXPECT_FALSE(set.Contains(std::numeric_limits<std::int32_t>::min()));

  set.Clear();
  EXPECT_FALSE(set.Contains(70000));
  EXPECT_TRUE(set.Add(70000));
}

}  // namespace
}  // namespace pvx
