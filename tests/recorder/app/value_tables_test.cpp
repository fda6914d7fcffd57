/*
 * Checks the functions that turn an index or mode into a sample rate, bit depth, bit rate or
 * channel count, inside and outside their range. The index lookups share one signature, so a
 * single loop runs them all against rows of expected values.
 */
#include "recorder/app/value_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pvx::recorder {
namespace {

struct Table {
  const char* name;
  std::int32_t (*lookup)(std::int32_t);
  std::vector<std::int32_t> values;  // from index 0
  std::int32_t fallback;
};

TEST(ValueTablesTest, EveryIndexAndTheFallbackAroundIt) {
  const Table tables[] = {
      {"SampleRateOf", SampleRateOf, {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000}, 44100},
      {"BitsPerSampleOf", BitsPerSampleOf, {8, 16, 24, 32}, 16},
      {"Mp3CBRBitRateOf", Mp3CBRBitRateOf, {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}, 192},
      {"Mp3ABRBitRateOf", Mp3ABRBitRateOf, {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}, 192},
      {"Mp3VBRMinBitRateOf", Mp3VBRMinBitRateOf, {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256}, 192},
      {"Mp3VBRMaxBitRateOf", Mp3VBRMaxBitRateOf, {40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}, 192},
      {"OggABRBitRateOf", OggABRBitRateOf, {64, 96, 128, 160, 192, 256, 350}, 192},
  };
  for (const Table& table : tables) {
    const auto size = static_cast<std::int32_t>(table.values.size());
    for (std::int32_t i = 0; i < size; ++i) EXPECT_EQ(table.lookup(i), table.values[i]) << table.name << " " << i;
    // The first index past the end is size itself: 4 for BitsPerSampleOf, which must give 16. The
    // minimum is written as a subtraction because 2147483648 does not fit an int, and the braced
    // list needs one common type.
    for (const std::int32_t outside : {-1, size, size + 1, 255, -2147483647 - 1, 2147483647})
      EXPECT_EQ(table.lookup(outside), table.fallback) << table.name << " " << outside;
  }
}

TEST(ValueTablesTest, ChannelsOfTheModes) {
  struct Case {
    std::int32_t mode;
    std::int32_t channels;     // WAV and OGG
    std::int32_t mp3Channels;  // MP3
  };
  // Mode 1 is mono only for WAV and OGG, mode 3 only for MP3; unknown modes give 2.
  const Case cases[] = {{0, 2, 2}, {1, 1, 2}, {2, 2, 2}, {3, 2, 1}, {4, 2, 2}, {-1, 2, 2}, {255, 2, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(ModeToChannels(c.mode), c.channels) << c.mode;
    EXPECT_EQ(Mp3ModeToChannels(c.mode), c.mp3Channels) << c.mode;
  }
}

}  // namespace
}  // namespace pvx::recorder
