#include "recorder/audio/wave_format.h"

#include <gtest/gtest.h>

#include <vector>

#include "recorder/audio/audio_errors.h"

namespace pvx {
namespace {

TEST(TdeWaveFormat, StartsAsEightBitStereoPcmAndDefaultsKeepTheExtraBytes) {
  TdeWaveFormat format;
  EXPECT_EQ(format.FormatTag(), WAVE_FORMAT_PCM);
  EXPECT_EQ(format.Channels(), 2);
  EXPECT_EQ(format.SamplesPerSec(), 11025u);
  EXPECT_EQ(format.AvgBytesPerSec(), 22050u);
  EXPECT_EQ(format.BlockAlign(), 2);
  EXPECT_EQ(format.BitsPerSample(), 8);
  EXPECT_EQ(format.ExtraSize(), 0);
  const std::string bytes = format.WriteFormatBuffer();
  ASSERT_EQ(bytes.size(), 512u);
  EXPECT_EQ(bytes.find_first_not_of('\0', 18), std::string::npos);

  format.SetBitsPerSample(16);
  format.SetSamplesPerSec(48000);  // the writers store only what they are given
  format.SetExtraSize(12);
  format.ExtraBytes()[100] = 7;
  format.SetDefaults();
  EXPECT_EQ(format.BitsPerSample(), 8);
  EXPECT_EQ(format.SamplesPerSec(), 11025u);
  EXPECT_EQ(format.ExtraSize(), 0);
  EXPECT_EQ(format.ExtraBytes()[100], 7);
}

TEST(TdeWaveFormat, ComparesAndCopiesAllFiveHundredTwelveBytes) {
  TdeWaveFormat a;
  TdeWaveFormat b;
  EXPECT_TRUE(a.Equals(b));
  b.ExtraBytes()[493] = 1;  // far beyond the extra size of 0
  EXPECT_FALSE(a.Equals(b));
  b.AssignTo(a);
  EXPECT_TRUE(a.Equals(b));
  EXPECT_EQ(a.ExtraBytes()[493], 1);
}

TEST(TdeWaveFormat, RefusesAnExtraSizeBeyondTheBuffer) {
  TdeWaveFormat format;
  format.SetExtraSize(494);
  EXPECT_EQ(format.ExtraSize(), 494);
  try {
    format.SetExtraSize(495);
    FAIL() << "no exception";
  } catch (const EACMError& e) {
    EXPECT_STREQ(e.what(), "The wave format buffer is too small.");
  }
  EXPECT_EQ(format.ExtraSize(), 494);
}

TEST(TdeWaveFormat, StoredBufferReadsBackAndShortDataFillsOnlyItsStart) {
  TdeWaveFormat source;
  source.SetFormatTag(0x55);
  source.SetChannels(1);
  source.SetExtraSize(12);
  source.ExtraBytes()[11] = 0xAB;
  source.ExtraBytes()[300] = 0xCD;
  const std::string stored = source.WriteFormatBuffer();

  TdeWaveFormat restored;
  restored.ReadFormatBuffer({reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()});
  EXPECT_TRUE(restored.Equals(source));

  TdeWaveFormat partial;
  const std::vector<std::uint8_t> header(stored.begin(), stored.begin() + 4);
  partial.ReadFormatBuffer(header);
  EXPECT_EQ(partial.FormatTag(), 0x55);
  EXPECT_EQ(partial.Channels(), 1);
  EXPECT_EQ(partial.SamplesPerSec(), 11025u);
  partial.ReadFormatBuffer({});
  EXPECT_EQ(partial.FormatTag(), 0x55);
}

}  // namespace
}  // namespace pvx
