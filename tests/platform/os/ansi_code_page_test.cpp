#include <gtest/gtest.h>

#include "platform/os/ansi_code_page.h"

namespace pvx {
namespace {

TEST(AnsiCodePageTest, MapsWindows1252BothWays) {
  const struct {
    std::u16string wide;
    std::string bytes;
  } cases[] = {
      {u"abc", "abc"}, {u"\u00E9", "\xE9"}, {u"\u20AC", "\x80"}, {u"\u2122\u0178", "\x99\x9F"}, {u"\u008D", "\x8D"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideToAnsi(c.wide), c.bytes);
    EXPECT_EQ(AnsiToWide(c.bytes), c.wide);
  }
  EXPECT_EQ(WideToAnsi(u"\u4E2D\U0001F600"), "???");  // a surrogate pair is two units
}

}  // namespace
}  // namespace pvx
