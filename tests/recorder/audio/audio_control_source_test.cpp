/*
 * Drives TdeAudioControlSource with raw byte blocks from a test producer and checks the peaks, the
 * per-side samples and the frame count it derives. Whatever the producer's Format, the samples
 * come out as 16-bit stereo at 48000. A Send converts, splits, measures and notifies before it
 * returns, so the tests read the results straight after it. Results describe the latest block
 * alone, while the resampler's state carries over from block to block of one format.
 */
#include "recorder/audio/audio_control_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "recorder/audio/audio_errors.h"
#include "tests/recorder/audio/audio_test_components.h"

namespace pvx {
namespace {

using test::TTestConsumer;
using test::TTestProducer;

// Reinterprets the samples as bytes in the machine's own order, two per sample. The length is
// passed explicitly, so zero bytes inside the samples do not end the string.
std::string Block(const std::vector<std::int16_t>& samples) {
  return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// A producer already at the meters' format, so that blocks reach the peaks unchanged.
struct LevelSourceTest : ::testing::Test {
  LevelSourceTest() {
    producer.Format = test::WaveFormat(WAVE_FORMAT_PCM, 2, 48000, 16);
    source.SetAudioSource(&producer);
    source.OnDataChanged = [this](TComponent* sender) {
      EXPECT_EQ(sender, &source);
      ++changes;
    };
  }
  // Declared before the source, so that the source is destroyed first, while the producer it
  // listens to still exists.
  TTestProducer producer;
  TdeAudioControlSource source{nullptr};
  int changes = 0;
};

// In the third case the left side holds -32767 and 100, giving 32767, and the right side holds 5
// and -32768, giving 5. The magnitude of -32768 would be 32768, one more than a 16-bit peak can
// hold.
TEST_F(LevelSourceTest, PeaksAreMagnitudesInWhichMinus32768NeverCounts) {
  const struct {
    std::vector<std::int16_t> frames;  // left, right, left, right ...
    std::int16_t left;
    std::int16_t right;
  } cases[] = {
      {{32767, 32767, 32767, 32767}, 32767, 32767},
      {{-32768, -32768, 0, 0}, 0, 0},
      {{-32767, 5, 100, -32768}, 32767, 5},
      {{100, -200, -300, 200}, 300, 200},
  };
  for (const auto& c : cases) {
    producer.Send(Block(c.frames));
    EXPECT_EQ(source.LeftPeak(), c.left);
    EXPECT_EQ(source.RightPeak(), c.right);
    // An assertion that ends the test, because the loop below reads that many samples from the
    // source's arrays.
    ASSERT_EQ(source.FrameCount(), std::int32_t(c.frames.size() / 2));
    for (std::size_t k = 0; k < c.frames.size() / 2; ++k) {
      EXPECT_EQ(source.LeftSamples()[k], c.frames[2 * k]);
      EXPECT_EQ(source.RightSamples()[k], c.frames[2 * k + 1]);
    }
  }
  // One notification for each of the four blocks, including the one whose peaks are both zero.
  EXPECT_EQ(changes, 4);
}

TEST_F(LevelSourceTest, PartialFramesAreIgnoredAndEmptyBlocksStillNotify) {
  producer.Send(Block({1000, -2000, 3000}));  // six bytes: one whole frame
  EXPECT_EQ(source.FrameCount(), 1);
  // The lone 3000 is a left sample without its right partner. Had it been counted, the left peak
  // would be 3000.
  EXPECT_EQ(source.LeftPeak(), 1000);
  EXPECT_EQ(source.RightPeak(), 2000);
  // Even joined to the two bytes left over above, this makes three bytes, still short of a
  // four-byte frame.
  producer.Send(std::string(1, '\x7F'));  // less than a sample: converts to nothing
  EXPECT_EQ(source.FrameCount(), 0);
  EXPECT_EQ(source.LeftPeak(), 0);
  EXPECT_EQ(source.RightPeak(), 0);
  // The block that yields no frames counts too: listeners are told that the peaks fell to zero
  // instead of going on showing the old ones.
  EXPECT_EQ(changes, 2);
}

TEST_F(LevelSourceTest, SampleArraysOnlyGrow) {
  // 2000 samples are 1000 stereo frames, and the capacity is counted in frames per side.
  producer.Send(Block(std::vector<std::int16_t>(2000, 7)));
  EXPECT_EQ(source.SampleCapacity(), 1000);
  const std::int16_t* left = source.LeftSamples();
  producer.Send(Block({1, 2}));
  EXPECT_EQ(source.SampleCapacity(), 1000);
  // The same pointer shows that a smaller block reuses the array. FrameCount, not SampleCapacity,
  // tells how many entries are current.
  EXPECT_EQ(source.LeftSamples(), left);
  EXPECT_EQ(source.FrameCount(), 1);
}

TEST_F(LevelSourceTest, FollowsAProducerThatChangesItsFormat) {
  // Eight-bit mono at 8000 samples a second: a constant 192 is 16384 on both sides once resampled.
  producer.Format = test::WaveFormat(WAVE_FORMAT_PCM, 1, 8000, 8);
  // 800 mono bytes last a tenth of a second, hence about 4800 frames at 48000. Eight-bit samples
  // centre on 128, so 192 becomes (192 - 128) * 256 = 16384.
  producer.Send(std::string(800, '\xC0'));
  EXPECT_NEAR(source.FrameCount(), 4800, 100);
  EXPECT_NEAR(source.LeftPeak(), 16384, 16384 / 10);  // the resampler rings at the block's edges
  EXPECT_EQ(source.LeftPeak(), source.RightPeak());
  // The middle of the block lies far from the ringing at its edges, so here the value must be
  // exact.
  EXPECT_EQ(source.LeftSamples()[source.FrameCount() / 2], 16384);

  producer.Format = test::WaveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32);
  // Left gets 0.25 and -0.5, that is 8192 and -16384, so its peak is 16384. Right gets -1.0 and
  // 0.0, which leaves it a peak of 0.
  const float frames[4] = {0.25f, -1.0f, -0.5f, 0.0f};
  producer.Send(std::string(reinterpret_cast<const char*>(frames), sizeof frames));
  EXPECT_EQ(source.FrameCount(), 2);
  EXPECT_EQ(source.LeftPeak(), 16384);
  EXPECT_EQ(source.RightPeak(), 0);  // -1.0 becomes -32768
  EXPECT_EQ(changes, 2);
}

// The blocks of one format pass through one resampler: converted, they join into one unbroken tone, as the
// sound card delivered it, without the resampler starting afresh at every block.
TEST_F(LevelSourceTest, BlocksOfOneFormatJoinIntoOneStream) {
  producer.Format = test::WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
  constexpr double kAmplitude = 16000;
  constexpr double kHz = 1000;
  std::vector<std::int16_t> joined;
  // Runs on across the blocks, so that the phase does not restart and the input itself has no jump
  // at a block boundary.
  std::size_t frame = 0;
  for (int block = 0; block < 10; ++block) {
    std::vector<std::int16_t> samples;
    for (int k = 0; k < 4410; ++k, ++frame) {
      const auto s = static_cast<std::int16_t>(std::lround(kAmplitude * std::sin(2 * M_PI * kHz * frame / 44100.0)));
      samples.insert(samples.end(), {s, s});
    }
    producer.Send(Block(samples));
    // The source overwrites its arrays with the next block, so the samples are copied out before
    // the next Send.
    joined.insert(joined.end(), source.LeftSamples(), source.LeftSamples() + source.FrameCount());
  }
  // Ten blocks of 4410 frames make one second of sound. The tolerance leaves room for frames the
  // resampler still holds.
  EXPECT_NEAR(double(joined.size()), 48000, 100);
  // Between two samples at 48000 Hz the tone moves by at most 2 pi f / 48000 of its amplitude.
  const double steepest = kAmplitude * 2 * M_PI * kHz / 48000;
  double largest = 0;
  for (std::size_t k = 64; k + 1 < joined.size(); ++k)  // past the resampler's start
    largest = std::max(largest, std::abs(double(joined[k + 1]) - joined[k]));
  // The steepest step is about 2094, so the limit is about 2304. The extra tenth allows for
  // rounding and resampling error.
  EXPECT_LT(largest, steepest * 1.1);
}

TEST_F(LevelSourceTest, AConversionFailureReachesTheProducerAndKeepsThePeaks) {
  producer.Send(Block({300, 400}));
  producer.Format = test::WaveFormat(0x55, 2, 44100, 16);
  // The exception passes through the producer's Send. The peaks of the previous block stay
  // readable and OnDataChanged does not fire for the failed one.
  EXPECT_THROW(producer.Send(Block({1, 1})), EACMConversionError);
  EXPECT_EQ(source.LeftPeak(), 300);
  EXPECT_EQ(source.RightPeak(), 400);
  EXPECT_EQ(changes, 1);
}

TEST_F(LevelSourceTest, HandsTheConvertedBlockToItsOwnObservers) {
  std::vector<std::string> log;
  TTestConsumer meter("m", &log);
  meter.Observer->SetSubject(&source);
  EXPECT_EQ(Supports<IdeAudioSubject>(&source)->GetFormat()->SamplesPerSec(), 11025u);  // until the first block
  producer.Send(Block({5, 6}));
  // The consumer logs its name, a colon and the bytes received. The producer already sends the
  // output format, so the bytes match the input.
  EXPECT_EQ(log, (std::vector<std::string>{"m:" + Block({5, 6})}));
  EXPECT_EQ(Supports<IdeAudioSubject>(&source)->GetFormat()->SamplesPerSec(), 48000u);

  meter.OnReceived = [] { throw EACMError("meter broke"); };
  // With no OnObserverError handler set, an observer's exception travels through the source back
  // to the caller of Send.
  EXPECT_THROW(producer.Send(Block({1, 2})), EACMError);
  std::string reported;
  // The handler decides through its last parameter: setting it to false ends the error here, so
  // the next Send returns normally.
  source.OnObserverError = [&](IdeAudioSubject*, IdeAudioObserver*, const std::exception& e, bool& raise) {
    reported = e.what();
    raise = false;
  };
  EXPECT_NO_THROW(producer.Send(Block({1, 2})));
  EXPECT_EQ(reported, "meter broke");
}

TEST_F(LevelSourceTest, RefusesToListenToItself) {
  try {
    source.SetAudioSource(&source);
    FAIL() << "no exception";
  } catch (const EACMError& e) {
    EXPECT_STREQ(e.what(), "Component cannot observe itself.");
  }
  // The refusal comes before the old connection is dropped, so the source still listens to its
  // former producer.
  EXPECT_EQ(source.AudioSource(), &producer);
}

}  // namespace
}  // namespace pvx
