#include "engine/fonts/glyph_keys.h"

#include <gtest/gtest.h>

namespace pvx {
namespace {

TEST(GlyphKeys, FormsAndNumbers) {
  EXPECT_EQ(GIDGlyphKey(0), "GID:0");
  EXPECT_EQ(CIDGlyphKey(65535), "CID:65535");
  EXPECT_EQ(UnicodeGlyphKey(0x3b1), "U+03B1");
  EXPECT_EQ(UnicodeGlyphKey(0xFFFF), "U+FFFF");

  struct TCase {
    const char* Key;
    bool GID, CID, Unicode;
    std::int32_t Number;
  };
  const TCase cases[] = {
      {"GID:17", true, false, false, 17},
      {"CID:65", false, true, false, 65},
      {"GID:x", true, false, false, 0},   // not a number
      {"GID:", true, false, false, 0},    //
      {"gid:5", false, false, false, 5},  // prefixes compare case-sensitively
      {"A", false, false, false, 0},
      {"U+0041", false, false, true, 41},          // whatever follows the first four characters
      {"CID:99999999999", false, true, false, 0},  // beyond 32 bits
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key);
    EXPECT_EQ(IsGIDGlyphKey(c.Key), c.GID);
    EXPECT_EQ(IsCIDGlyphKey(c.Key), c.CID);
    EXPECT_EQ(IsUnicodeGlyphKey(c.Key), c.Unicode);
    EXPECT_EQ(GlyphKeyNumber(c.Key), c.Number);
  }
  EXPECT_EQ(UnicodeGlyphKeyValue("U+00e9"), 0xE9);
  EXPECT_EQ(UnicodeGlyphKeyValue("U+FFFF"), 0xFFFF);
  EXPECT_EQ(UnicodeGlyphKeyValue("U+zz"), 0);
  EXPECT_EQ(UnicodeGlyphKeyValue("U+"), 0);
}

}  // namespace
}  // namespace pvx
