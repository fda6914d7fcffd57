#include "engine/core/ascii_filters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "tests/support/ghostscript_filter.h"

namespace pvx {
namespace {

using namespace std::string_literals;

std::string RandomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// Random bytes with runs of zero bytes, some of them aligned to whole four-byte groups.
std::string BytesWithZeroRuns(std::size_t count, std::uint32_t seed) {
  std::string bytes = RandomBytes(count, seed);
  for (std::size_t i = 0; i + 12 < bytes.size(); i += 37) bytes.replace(i, 4 + i % 9, 4 + i % 9, '\0');
  return bytes;
}

std::string WithoutWhiteSpace(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; });
  return text;
}

struct TTextCase {
  std::string input;
  std::string expected;
};

TEST(ASCII85Decode, DecodesGroupsMarkersAndPartialGroups) {
  const TTextCase cases[] = {
      {"FCfN8~>", "test"},
      {"87cURDZ~>", "Hello"},
      {"z~>", "\0\0\0\0"s},
      {"!!~>", "\0"s},
      {"<~87cURDZ~>", "Hello"},
      {" 87c\r\nUR\tDZ ~>\n", "Hello"},
      {"9jqo^BlbD-BleB1DJ+*+F(f,q~>", "Man is distinguished"},
      {"FCfN8zFCfN8~>", "test\0\0\0\0test"s},
      {"FCfN8F~>", "test"},
      {"s8W-!~>", "\xFF\xFF\xFF\xFF"},
      {"s8W-\"~>", "\0\0\0\0"s},
      {"uuuuu87cURDZ~>", "\0\0\0\0Hello"s},
      {"~>", ""},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(ASCII85DecodeText(c.input), c.expected);
  }
}

TEST(ASCII85Decode, TextWithoutTheEndMarkerGivesEmptyBytes) {
  for (const char* text : {"FCfN8", "87cURDZ~", "87cURDZ>", "<~87cURDZ", ""}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ASCII85DecodeText(text), "");
  }
}

TEST(ASCII85Encode, WritesGroupsZerosAndTheEndMarker) {
  const TTextCase cases[] = {
      {"", "~>"},
      {"\0\0\0\0"s, "z~>"},
      {"\0"s, "!!~>"},
      {"test", "FCfN8~>"},
      {"Hello", "87cURDZ~>"},
      {"\xFF\xFF\xFF\xFF", "s8W-!~>"},
      {"Man is distinguished", "9jqo^BlbD-BleB1DJ+*+F(f,q~>"},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(ASCII85EncodeText(c.input), c.expected);
  }
}

TEST(ASCII85Encode, BreaksLinesAfterSeventyCharacters) {
  std::string bytes(400, 'x');
  const std::string text = ASCII85EncodeText(bytes);
  std::size_t start = 0;
  int lines = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    EXPECT_EQ(end - start, 75u) << "fifteen groups pass seventy characters";
    start = end + 2;
    ++lines;
  }
  EXPECT_EQ(lines, 6);
  EXPECT_EQ(text.size() - start, 52u) << "the last ten groups and the end marker, without a line break";
  EXPECT_EQ(ASCII85DecodeText(text), bytes);
}

TEST(ASCII85Encode, RoundTripsAnyLength) {
  for (std::size_t length = 0; length <= 13; ++length) {
    SCOPED_TRACE(length);
    const std::string bytes = RandomBytes(length, static_cast<std::uint32_t>(length));
    EXPECT_EQ(ASCII85DecodeText(ASCII85EncodeText(bytes)), bytes);
  }
  const std::string large = BytesWithZeroRuns(200003, 99);
  const std::string text = ASCII85EncodeText(large);
  EXPECT_NE(text.find('z'), std::string::npos);
  EXPECT_EQ(ASCII85DecodeText(text), large);
}

TEST(ASCII85Encode, StreamEncodesTheWholeSourceFromItsStart) {
  const std::string bytes = BytesWithZeroRuns(100000, 5);
  TMemoryStream source(bytes);
  source.Seek(0, TSeekOrigin::End);
  TMemoryStream target("prefix:");
  target.Seek(0, TSeekOrigin::End);
  ASCII85EncodeStream(source, target);
  EXPECT_EQ(target.Data(), "prefix:" + ASCII85EncodeText(bytes));
}

TEST(ASCII85Encode, AgreesWithGhostscript) {
  const std::string bytes = BytesWithZeroRuns(5003, 11);
  const std::optional<std::string> reference = test::GhostscriptEncode(bytes, "/ASCII85Encode filter");
  if (!reference) GTEST_SKIP() << "Ghostscript is not available";
  EXPECT_EQ(WithoutWhiteSpace(ASCII85EncodeText(bytes)), WithoutWhiteSpace(*reference));
  EXPECT_EQ(ASCII85DecodeText(*reference), bytes);
}

TEST(ASCIIHexDecode, DecodesBracketedHexText) {
  const TTextCase cases[] = {
      {"<4a4B 4>", "\x4A\x4B\x40"},
      {"<>", ""},
      {"<4>", "\x40"},
      {"<\n41\r\n42\t43>", "ABC"},
      {"<ZZ41>", "\0\x41"s},
      {"<4G41>", "\0\x41"s},
      {"<4-1>", "\x41"},
      {"<ff00FF>", "\xFF\0\xFF"s},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(ASCIIHexDecodeText(c.input), c.expected);
  }
}

TEST(ASCIIHexDecode, TextWithoutBothBracketsGivesEmptyBytes) {
  for (const char* text : {"4a4b", "<4a4b", "4a4b>", "<", ">", "", " <41>"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ASCIIHexDecodeText(text), "");
  }
}

}  // namespace
}  // namespace pvx
