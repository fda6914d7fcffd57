#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/unique_id.h"

namespace pvx {
namespace {

TEST(NewUniqueID, GivesDistinctEightDigitLowerCaseHexIds) {
  std::set<std::string> ids;
  for (int i = 0; i < 100; ++i) {
    const std::string id = NewUniqueID();
    EXPECT_EQ(id.size(), 8u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    ids.insert(id);
  }
  // Ids made within the same clock tick differ too: they rest on the random source, not the time.
  EXPECT_EQ(ids.size(), 100u);
}

}  // namespace
}  // namespace pvx
