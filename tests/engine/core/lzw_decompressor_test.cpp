#include "engine/core/lzw_decompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/support/ghostscript_filter.h"

namespace pvx {
namespace {

constexpr int kClear = 256;
constexpr int kEndOfData = 257;

class TBitWriter {
public:
  void Put(int code, int width) {
    for (int bit = width - 1; bit >= 0; --bit) {
      fByte = (fByte << 1) | ((code >> bit) & 1);
      if (++fBits == 8) {
        fBytes.push_back(static_cast<char>(fByte));
        fByte = 0;
        fBits = 0;
      }
    }
  }
  std::string Finish() {
    if (fBits > 0) fBytes.push_back(static_cast<char>(fByte << (8 - fBits)));
    fByte = 0;
    fBits = 0;
    return fBytes;
  }

private:
  std::string fBytes;
  unsigned fByte = 0;
  int fBits = 0;
};

std::string NineBitCodes(std::initializer_list<int> codes) {
  TBitWriter writer;
  for (const int code : codes) writer.Put(code, 9);
  return writer.Finish();
}

struct TEncoded {
  std::string data;
  int widest = 9;
  int clears = 0;
};

// A straightforward LZW encoder: Clear first, codes of 9 to 12 bits, end of data last. A full table either
// starts over with a Clear code or stays as it is for the rest of the data.
TEncoded LZWEncode(std::string_view input, bool earlyChange, bool clearWhenFull) {
  TEncoded result;
  TBitWriter writer;
  std::unordered_map<std::uint32_t, int> table;
  int width = 9;
  int nextCode = 258;
  const auto switchCode = [earlyChange](int w) { return (1 << w) - (earlyChange ? 2 : 1); };
  // The decoder defines each entry one code later than the encoder, so it widens one code later too.
  const auto widenAfter = [&](int entry) {
    if (entry - 1 == switchCode(width) && width < 12) ++width;
    result.widest = std::max(result.widest, width);
  };
  writer.Put(kClear, width);
  int current = -1;
  for (const unsigned char c : input) {
    if (current < 0) {
      current = c;
      continue;
    }
    const std::uint32_t key = static_cast<std::uint32_t>(current) << 8 | c;
    if (const auto found = table.find(key); found != table.end()) {
      current = found->second;
      continue;
    }
    writer.Put(current, width);
    if (nextCode < 4096) {
      table.emplace(key, nextCode);
      widenAfter(nextCode++);
      if (nextCode == 4096 && clearWhenFull) {
        writer.Put(kClear, width);
        table.clear();
        width = 9;
        nextCode = 258;
        ++result.clears;
      }
    }
    current = c;
  }
  if (current >= 0) {
    writer.Put(current, width);
    widenAfter(nextCode);
  }
  writer.Put(kEndOfData, width);
  result.data = writer.Finish();
  return result;
}

std::string RandomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

std::string RepetitiveText(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; text.size() < count; ++i)
    text += "BT /F1 12 Tf " + std::to_string(i % 613) + " 700 Td (word " + std::to_string(i * 7 % 101) + ") Tj ET\n";
  text.resize(count);
  return text;
}

std::string Decode(std::string_view data, bool earlyChange) {
  TPDFLZWDecompressor decoder;
  decoder.SetEarlyChange(earlyChange);
  std::string decoded = "stale";
  decoder.Decode(data, decoded);
  return decoded;
}

TEST(LZWDecompressor, StartsWithoutEarlyChangeAtNineBits) {
  const TPDFLZWDecompressor decoder;
  EXPECT_FALSE(decoder.EarlyChange());
  EXPECT_EQ(decoder.InitialCodeWidth(), 9);
}

TEST(LZWDecompressor, DecodesHandMadeCodeSequences) {
  struct TCase {
    const char* name;
    std::string data;
    std::string expected;
  };
  const TCase cases[] = {
      {"a code defined by the previous ones", NineBitCodes({kClear, 65, 66, 258, kEndOfData}), "ABAB"},
      {"the code being defined", NineBitCodes({kClear, 65, 258, kEndOfData}), "AAA"},
      {"a Clear forgets the table", NineBitCodes({kClear, 65, 66, kClear, 67, 258, kEndOfData}), "ABCCC"},
      {"no leading Clear", NineBitCodes({65, 66, kEndOfData}), "AB"},
      {"two Clears in a row", NineBitCodes({kClear, kClear, 65, kEndOfData}), "A"},
      {"no end-of-data code: padding bits are no code", NineBitCodes({kClear, 65, 66}), "AB"},
      {"codes after end of data are ignored", NineBitCodes({kClear, 65, kEndOfData, 66}), "A"},
      {"end of data first", NineBitCodes({kEndOfData, 65}), ""},
      {"a code beyond the next free one ends the data", NineBitCodes({kClear, 65, 300, 66, kEndOfData}), "A"},
      {"a first code that is no byte ends the data", NineBitCodes({kClear, 258, 65, kEndOfData}), ""},
      {"a first code after Clear that is no byte", NineBitCodes({kClear, 65, kClear, 259, kEndOfData}), "A"},
      {"empty data", "", ""},
      {"fewer bits than one code", "\x80", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.data, false), c.expected);
    EXPECT_EQ(Decode(c.data, true), c.expected);
  }
}

TEST(LZWDecompressor, RoundTripsThroughGrowingCodesAndFullTables) {
  struct TCase {
    const char* name;
    std::string input;
    bool fillsTable;
  };
  const TCase cases[] = {
      {"repetitive text", RepetitiveText(600000), true},
      {"random bytes", RandomBytes(60000, 3), true},
      {"one long run", std::string(1 << 20, 'a'), false},
      {"two long runs", std::string(100000, 'x').replace(0, 50000, 50000, 'y'), false},
      {"one byte", "q", false},
      {"nothing", "", false},
  };
  for (const TCase& c : cases) {
    for (const bool earlyChange : {false, true}) {
      for (const bool clearWhenFull : {true, false}) {
        SCOPED_TRACE(testing::Message() << c.name << ", EarlyChange " << earlyChange << ", Clear when full "
                                        << clearWhenFull);
        const TEncoded encoded = LZWEncode(c.input, earlyChange, clearWhenFull);
        if (c.fillsTable) {
          EXPECT_EQ(encoded.widest, 12);
          if (clearWhenFull) {
            EXPECT_GT(encoded.clears, 1);
          }
        }
        const std::string decoded = Decode(encoded.data, earlyChange);
        ASSERT_EQ(decoded.size(), c.input.size());
        EXPECT_TRUE(decoded == c.input);
      }
    }
  }
}

TEST(LZWDecompressor, EarlyChangeMustMatchTheEncoder) {
  const std::string input = RepetitiveText(20000);
  EXPECT_NE(Decode(LZWEncode(input, true, true).data, false), input);
  EXPECT_NE(Decode(LZWEncode(input, false, true).data, true), input);
}

TEST(LZWDecompressor, DecodesWhatGhostscriptEncoded) {
  const std::string input = RepetitiveText(150000) + RandomBytes(30000, 17) + std::string(70000, '\0');
  for (const int earlyChange : {0, 1}) {
    SCOPED_TRACE(earlyChange);
    const std::optional<std::string> encoded =
        test::GhostscriptEncode(input, "<< /EarlyChange " + std::to_string(earlyChange) + " >> /LZWEncode filter");
    if (!encoded) GTEST_SKIP() << "Ghostscript is not available";
    const std::string decoded = Decode(*encoded, earlyChange == 1);
    ASSERT_EQ(decoded.size(), input.size());
    EXPECT_TRUE(decoded == input);
  }
}

TEST(LZWDecompressor, OutputStopsAtTheLimit) {
  const std::string bomb = LZWEncode(std::string(4 << 20, '\0'), true, true).data;
  TPDFLZWDecompressor decoder;
  decoder.SetEarlyChange(true);
  std::string decoded;
  for (const std::int64_t limit : {std::int64_t{1}, std::int64_t{1000}, std::int64_t{3} << 20}) {
    SCOPED_TRACE(limit);
    decoder.Decode(bomb, decoded, limit);
    EXPECT_EQ(decoded, std::string(static_cast<std::size_t>(limit), '\0'));
  }
  decoder.Decode(bomb, decoded, std::int64_t{5} << 20);
  EXPECT_EQ(decoded.size(), std::size_t{4} << 20);
}

TEST(LZWDecompressor, InitialWidthOutsideTheByteCodesGivesEmptyBytes) {
  const std::string data = NineBitCodes({kClear, 65, 66, kEndOfData});
  TPDFLZWDecompressor decoder;
  std::string decoded;
  for (const std::int32_t width : {-1, 0, 1, 10, 12, 33}) {
    SCOPED_TRACE(width);
    decoder.SetInitialCodeWidth(width);
    decoder.Decode(data, decoded);
    EXPECT_EQ(decoded, "");
  }
  decoder.SetInitialCodeWidth(9);
  decoder.Decode(data, decoded);
  EXPECT_EQ(decoded, "AB");
}

TEST(LZWDecompressor, DecodeWithParmsUndoesThePredictor) {
  const auto parms = [](std::int32_t predictor, std::int32_t colors, std::int32_t columns) {
    TPDFLZWParms result;
    result.Predictor = predictor;
    result.Colors = colors;
    result.BitsPerComponent = 8;
    result.Columns = columns;
    return result;
  };
  struct TCase {
    const char* name;
    TPDFLZWParms parms;
    std::string filtered;
    std::string expected;
  };
  const TCase cases[] = {
      {"TIFF over RGB rows", parms(2, 3, 2), "\x10\x20\x30\x01\x02\x03\x05\x05\x05\x01\x01\x01",
       "\x10\x20\x30\x11\x22\x33\x05\x05\x05\x06\x06\x06"},
      {"PNG Up", parms(12, 1, 3), "\x02\x01\x02\x03\x02\x01\x01\x01", "\x01\x02\x03\x02\x03\x04"},
      {"no predictor", parms(1, 1, 0), "\x05\x06\x07", "\x05\x06\x07"},
      {"TIFF with no columns", parms(2, 3, 0), "\x10\x20\x30", ""},
      {"TIFF with no colours", parms(2, 0, 4), "\x10\x20\x30", ""},
      {"PNG with no columns", parms(12, 1, 0), "\x02\x01\x02", ""},
  };
  TPDFLZWDecompressor decoder;
  decoder.SetEarlyChange(true);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string decoded;
    decoder.DecodeWithParms(LZWEncode(c.filtered, true, true).data, c.parms, decoded);
    EXPECT_EQ(decoded, c.expected);
  }
}

}  // namespace
}  // namespace pvx
