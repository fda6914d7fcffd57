#include "platform/crypto/random_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace pvx {
namespace {

TEST(RandomBytes, GivesTheCountAsked) {
  for (const std::size_t count : {0, 1, 16, 32, 100000}) EXPECT_EQ(RandomBytes(count).size(), count);
}

TEST(RandomBytes, DrawsDifferAndCoverEveryByteValue) {
  EXPECT_NE(RandomBytes(16), RandomBytes(16));
  // 100000 uniform bytes miss one of the 256 values with a chance of about 256 * e^-390.
  std::array<int, 256> seen{};
  for (const unsigned char c : RandomBytes(100000)) ++seen[c];
  for (std::size_t value = 0; value < seen.size(); ++value) EXPECT_GT(seen[value], 0) << value;
}

}  // namespace
}  // namespace pvx
