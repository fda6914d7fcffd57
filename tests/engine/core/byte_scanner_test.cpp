#include "engine/core/byte_scanner.h"

#include <gtest/gtest.h>

#include <string>

namespace pvx {
namespace {

const TPVXByteArray kWhiteSpace = {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20};

TEST(TPVXBuffer, ReadsAndMovesThePosition) {
  TPVXBuffer buffer;
  buffer.SetString("abc");
  EXPECT_EQ(buffer.FindByte('c'), 2);
  EXPECT_EQ(buffer.Position(), 0);
  EXPECT_EQ(buffer.ReadString(10), "abc");
  EXPECT_EQ(buffer.Position(), 3);
  EXPECT_TRUE(buffer.ReadBytes(1).empty());
  EXPECT_EQ(buffer.ReadString(1), "");

  buffer.SetPosition(1);
  EXPECT_TRUE(buffer.ReadBytes(-1).empty());
  EXPECT_EQ(buffer.ReadString(-5), "");
  EXPECT_EQ(buffer.ReadString(0), "");
  EXPECT_EQ(buffer.Position(), 1);
  EXPECT_EQ(buffer.ReadBytes(1), (TPVXByteArray{'b'}));
  EXPECT_EQ(buffer.Position(), 2);

  // Bytes above 127 come back unchanged.
  buffer.SetString(std::string("\xFF\x00\x80", 3));
  EXPECT_EQ(buffer.ReadBytes(3), (TPVXByteArray{0xFF, 0x00, 0x80}));
}

TEST(TPVXBuffer, IgnoresPositionsOutsideTheSource) {
  TPVXBuffer buffer;
  buffer.SetString("abc");
  buffer.SetPosition(3);
  EXPECT_EQ(buffer.Position(), 3);
  buffer.SetPosition(4);
  EXPECT_EQ(buffer.Position(), 3);
  buffer.SetPosition(-1);
  EXPECT_EQ(buffer.Position(), 3);
  buffer.SetPosition(0);
  EXPECT_EQ(buffer.Position(), 0);

  buffer.SetPosition(2);
  buffer.SetString("xy");
  EXPECT_EQ(buffer.Position(), 0);
  EXPECT_EQ(buffer.Length(), 2);

  buffer.Clear();
  EXPECT_EQ(buffer.Length(), 0);
  EXPECT_EQ(buffer.Position(), 0);
  buffer.SetPosition(1);
  EXPECT_EQ(buffer.Position(), 0);
  EXPECT_EQ(buffer.FindByte('x'), -1);
  EXPECT_EQ(buffer.FindFirstOf({'x'}), -1);
  EXPECT_EQ(buffer.FindFirstNotOf({'x'}), -1);
  EXPECT_TRUE(buffer.ReadBytes(4).empty());
}

TEST(TPVXBuffer, SearchesCountFromThePositionAndLeaveIt) {
  // A delimiter far beyond the first kilobyte, with the same byte before the position.
  std::string source = "/" + std::string(10, ' ') + std::string(5000, 'x') + "/ end";
  TPVXBuffer buffer;
  buffer.SetString(source);
  buffer.SetPosition(11);
  struct TCase {
    const char* what;
    std::int64_t found;
    std::int64_t expected;
  };
  const TCase cases[] = {
      {"FindByte '/'", buffer.FindByte('/'), 5000},
      {"FindByte 'e'", buffer.FindByte('e'), 5002},
      {"FindByte '?'", buffer.FindByte('?'), -1},
      {"FindByte 'x'", buffer.FindByte('x'), 0},
      {"FindFirstOf delimiters", buffer.FindFirstOf({'(', '/', '<'}), 5000},
      {"FindFirstOf white space", buffer.FindFirstOf(kWhiteSpace), 5001},
      {"FindFirstOf empty set", buffer.FindFirstOf({}), -1},
      {"FindFirstNotOf 'x'", buffer.FindFirstNotOf({'x'}), 5000},
      {"FindFirstNotOf empty set", buffer.FindFirstNotOf({}), 0},
      {"FindFirstNotOf all present", buffer.FindFirstNotOf({'x', '/', ' ', 'e', 'n', 'd'}), -1},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.found, c.expected) << c.what;
  EXPECT_EQ(buffer.Position(), 11);

  buffer.SetPosition(buffer.Length());
  EXPECT_EQ(buffer.FindByte('d'), -1);
  EXPECT_EQ(buffer.FindFirstNotOf({}), -1);
}

TEST(TPVXBuffer, FindFirstNotOfOverOnlyWhiteSpaceFindsNothing) {
  TPVXBuffer buffer;
  buffer.SetString(std::string(" \t\r\n\f\0 ", 7) + std::string(3000, ' '));
  EXPECT_EQ(buffer.FindFirstNotOf(kWhiteSpace), -1);
  EXPECT_EQ(buffer.FindFirstOf({0x00}), 5);
  EXPECT_EQ(buffer.FindByte(0x00), 5);
}

}  // namespace
}  // namespace pvx
