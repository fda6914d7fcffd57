/*
 * Checks how TdeAudioConvertor turns blocks of one wave format into another through a chain of
 * stages. Activation builds the chain from the two formats and the real-time request, and Convert
 * then pushes bytes through it and leaves the result in OutputData and OutputSize. A result is
 * passed to OnAudioConverted and to observers. The formats may change while the convertor is
 * active, but a new output format takes effect at the next activation. Attached to a producer, the
 * convertor takes over its format and activates itself.
 */
#include "recorder/audio/audio_convertor.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <numbers>

#include "recorder/audio/audio_errors.h"
#include "tests/recorder/audio/audio_test_components.h"

namespace pvx {
namespace {

TdeWaveFormat Pcm(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  return test::WaveFormat(WAVE_FORMAT_PCM, channels, rate, bits);
}
TdeWaveFormat Float(std::uint16_t channels, std::uint32_t rate) {
  return test::WaveFormat(WAVE_FORMAT_IEEE_FLOAT, channels, rate, 32);
}

// Gives tag/channels/rate/bits, so that a chain can be compared and printed as text: 1/2/44100/16
// is 16-bit stereo PCM at 44100, and a leading 3 means floating point.
std::string Describe(const TdeWaveFormat& f) {
  return std::to_string(f.FormatTag()) + "/" + std::to_string(f.Channels()) + "/" + std::to_string(f.SamplesPerSec()) +
         "/" + std::to_string(f.BitsPerSample());
}

// A chain lists the formats from input to output, with a 16-bit PCM format in between where one
// step is not enough. Float stereo at 44100 to float mono at 48000 goes to 16-bit PCM first, then
// changes rate and channels together, then returns to float. Equal formats still make a chain of
// two. The rows that change the rate fail when real time is requested.
TEST(TdeAudioConvertor, BuildsTheShortestChainThroughSuggestedPcmFormats) {
  const struct {
    TdeWaveFormat in;
    TdeWaveFormat out;
    bool realTime;
    std::vector<std::string> chain;  // empty: conversion not possible
  } cases[] = {
      {Pcm(2, 44100, 16), Pcm(2, 44100, 16), true, {"1/2/44100/16", "1/2/44100/16"}},
      {Pcm(2, 44100, 16), Pcm(2, 48000, 16), false, {"1/2/44100/16", "1/2/48000/16"}},
      {Pcm(2, 44100, 16), Pcm(2, 48000, 16), true, {}},
      // The suggested intermediate equals the input and is left out; the output decodes to 16-bit PCM.
      {Pcm(1, 44100, 8), Float(1, 48000), false, {"1/1/44100/8", "1/1/48000/16", "3/1/48000/32"}},
      {Float(2, 44100), Pcm(2, 48000, 16), false, {"3/2/44100/32", "1/2/44100/16", "1/2/48000/16"}},
      {Float(2, 44100), Float(1, 48000), false, {"3/2/44100/32", "1/2/44100/16", "1/1/48000/16", "3/1/48000/32"}},
      {Float(2, 44100), Pcm(2, 48000, 16), true, {}},
      {test::WaveFormat(0x55, 2, 44100, 16), Pcm(2, 48000, 16), false, {}},
  };
  for (const auto& c : cases) {
    TdeAudioConvertor convertor(nullptr);
    convertor.SetFormatIn(c.in);
    convertor.SetFormatOut(c.out);
    convertor.SetRequestRealTime(c.realTime);
    SCOPED_TRACE(Describe(c.in) + " -> " + Describe(c.out));
    if (c.chain.empty()) {
      const std::string message = test::ErrorMessageOf([&] { convertor.SetActive(true); });
      // Either text counts as a refusal, as the table does not say which step of the search gives
      // up.
      EXPECT_TRUE(message == "Conversion not possible." || message == "The requested operation cannot be performed.")
          << message;
      // A failed activation must leave the convertor inactive, not half open.
      EXPECT_FALSE(convertor.Active());
      continue;
    }
    convertor.SetActive(true);
    std::vector<std::string> chain;
    for (const auto& f : convertor.ChainFormats()) chain.push_back(Describe(f));
    EXPECT_EQ(chain, c.chain);
    // A stage joins two neighbouring formats, so there is one stage fewer than there are formats.
    EXPECT_EQ(convertor.StageCount(), c.chain.size() - 1);
  }
}

TEST(TdeAudioConvertor, ConvertsThroughTheWholeChainAndHandsTheBlockOn) {
  TdeAudioConvertor convertor(nullptr);
  convertor.SetFormatIn(Float(1, 44100));
  convertor.SetFormatOut(Pcm(2, 48000, 16));
  std::vector<float> sine(4410);
  for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = 0.5f * float(std::sin(2 * std::numbers::pi * 441 * double(i) / 44100));
  std::vector<std::string> log;
  test::TTestConsumer listener("l", &log);
  listener.Observer->SetSubject(&convertor);
  int converted = 0;
  convertor.OnAudioConverted = [&](TComponent* sender, const void* data, std::int32_t size, bool&) {
    EXPECT_EQ(sender, &convertor);
    EXPECT_EQ(data, convertor.OutputData());
    EXPECT_EQ(size, convertor.OutputSize());
    ++converted;
  };
  convertor.SetActive(true);
  // The first stage turns float into 16-bit PCM, the second changes the rate and doubles the
  // channel.
  ASSERT_EQ(convertor.StageCount(), 2u);
  // The size is in bytes: 4410 floats make 17640. They last a tenth of a second, which is 4800
  // frames at the output rate.
  convertor.Convert(sine.data(), std::int32_t(sine.size() * sizeof(float)));
  ASSERT_NE(convertor.OutputData(), nullptr);
  // An output frame is four bytes, two channels of two bytes.
  const std::int32_t frames = convertor.OutputSize() / 4;
  EXPECT_NEAR(frames, 4800, 40);  // the resampler keeps a few frames back
  std::vector<std::int16_t> out(std::size_t(frames) * 2);
  std::memcpy(out.data(), convertor.OutputData(), out.size() * 2);
  int peak = 0;
  for (std::int32_t k = 0; k < frames; ++k) {
    ASSERT_EQ(out[2 * k], out[2 * k + 1]);  // mono copied to both sides
    peak = std::max(peak, std::abs(int(out[2 * k])));
  }
  // The sine's amplitude of 0.5 is 0.5 * 32768 = 16384 in 16-bit samples.
  EXPECT_NEAR(peak, 16384, 60);
  EXPECT_EQ(converted, 1);
  ASSERT_EQ(log.size(), 1u);
  // The logged entry is the two characters "l:" followed by the converted bytes.
  EXPECT_EQ(log[0].size(), 2 + std::size_t(convertor.OutputSize()));
}

TEST(TdeAudioConvertor, HoldsPartialFramesAndReportsNothingUntilAFrameIsComplete) {
  TdeAudioConvertor convertor(nullptr);
  convertor.SetFormatIn(Pcm(1, 8000, 16));
  convertor.SetFormatOut(Pcm(1, 8000, 8));
  int notified = 0;
  convertor.OnAudioConverted = [&](TComponent*, const void*, std::int32_t, bool&) { ++notified; };
  convertor.SetActive(true);
  // In little-endian order the bytes are 00 10 00 E0. The three calls split them as 00, then 10
  // 00, then E0, so the last two calls each complete one sample.
  const std::int16_t samples[2] = {0x1000, -0x2000};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples);
  convertor.Convert(bytes, 1);  // half a sample: no output, no notification
  EXPECT_EQ(convertor.OutputData(), nullptr);
  EXPECT_EQ(convertor.OutputSize(), 0);
  EXPECT_EQ(notified, 0);
  convertor.Convert(bytes + 1, 2);
  ASSERT_EQ(convertor.OutputSize(), 1);
  // 0x1000 is 4096. Divided by 256 and moved to the unsigned centre it gives 16 + 128 = 144, or
  // 0x90.
  EXPECT_EQ(static_cast<const std::uint8_t*>(convertor.OutputData())[0], 0x90);
  convertor.Convert(bytes + 3, 1);
  ASSERT_EQ(convertor.OutputSize(), 1);
  // -0x2000 is -8192, which gives -32 + 128 = 96, or 0x60. The byte held back from the previous
  // call was its low half.
  EXPECT_EQ(static_cast<const std::uint8_t*>(convertor.OutputData())[0], 0x60);
  EXPECT_EQ(notified, 2);
}

TEST(TdeAudioConvertor, TheFirstBlockFixesTheInputRoom) {
  TdeAudioConvertor convertor(nullptr);
  convertor.SetFormatIn(Pcm(2, 44100, 16));
  convertor.SetFormatOut(Pcm(2, 44100, 16));
  convertor.SetActive(true);
  // Larger than the biggest size passed below, so that even the refused call of 1201 bytes names
  // memory that exists.
  const std::vector<std::uint8_t> block(1300, 0);
  convertor.Convert(block.data(), 400);
  convertor.Convert(block.data(), 1200);  // exactly three times the first block still fits
  EXPECT_EQ(convertor.OutputSize(), 1200);
  EXPECT_EQ(test::ErrorMessageOf([&] { convertor.Convert(block.data(), 1201); }),
            "Audio is too large to fit into conversion buffer");
  // A negative size is refused as a conversion error as well.
  EXPECT_THROW(convertor.Convert(block.data(), -1), EACMConversionError);
}

TEST(TdeAudioConvertor, ConversionLeavesTheFloatingPointStateAsItFoundIt) {
  TdeAudioConvertor convertor(nullptr);
  convertor.SetFormatIn(Float(2, 44100));
  convertor.SetFormatOut(Pcm(1, 48000, 16));
  convertor.SetActive(true);
  std::vector<float> noise(8820);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = float(std::sin(double(i) * 0.37)) * 1.7f;  // clips too
  // Cleared after the noise is computed, because the sines and the narrowing to float set flags of
  // their own.
  std::feclearexcept(FE_ALL_EXCEPT);
  convertor.Convert(noise.data(), std::int32_t(noise.size() * sizeof(float)));
  EXPECT_GT(convertor.OutputSize(), 0);
  // The clipping and rounding inside Convert would normally leave flags such as inexact behind.
  // None may reach the caller.
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

TEST(TdeAudioConvertor, RefusesWhatItsStateForbids) {
  TdeAudioConvertor convertor(nullptr);
  const std::uint8_t byte = 0;
  EXPECT_EQ(test::ErrorMessageOf([&] { convertor.Convert(&byte, 1); }), "Cannot perform this action while not active.");
  // The default formats are enough to activate, with a stereo output as the check on the chain
  // below shows.
  convertor.SetActive(true);
  EXPECT_EQ(test::ErrorMessageOf([&] { convertor.SetRequestRealTime(true); }), "Cannot perform this action while active.");
  EXPECT_FALSE(convertor.RequestRealTime());
  convertor.SetFormatOut(Pcm(1, 11025, 16));  // allowed, used at the next activation
  // The running chain still ends in stereo although the output format is now mono.
  EXPECT_EQ(convertor.ChainFormats().back().Channels(), 2);
  convertor.SetActive(false);
  // Deactivation drops both the chain and the last output, so a pointer taken from OutputData must
  // not be used beyond it.
  EXPECT_TRUE(convertor.ChainFormats().empty());
  EXPECT_EQ(convertor.OutputData(), nullptr);
  convertor.SetActive(true);
  EXPECT_EQ(convertor.ChainFormats().back().Channels(), 1);
}

TEST(TdeAudioConvertor, FollowsTheFormatOfTheProducerItListensTo) {
  test::TTestProducer producer;
  producer.Format = Pcm(1, 8000, 16);
  TdeAudioConvertor convertor(nullptr);
  convertor.SetFormatOut(Pcm(1, 8000, 16));
  convertor.SetAudioSource(&producer);
  EXPECT_EQ(convertor.AudioSource(), &producer);
  std::vector<std::int16_t> results;
  convertor.OnAudioConverted = [&](TComponent*, const void* data, std::int32_t size, bool&) {
    for (std::int32_t i = 0; i < size / 2; ++i) {
      std::int16_t s;
      std::memcpy(&s, static_cast<const std::uint8_t*>(data) + 2 * i, 2);
      results.push_back(s);
    }
  };
  // The length is given because the first byte is zero and would end a plain literal. The two
  // bytes are the sample 0x1000.
  producer.Send(std::string("\x00\x10", 2));
  // Nobody called SetActive: the first block activated the convertor.
  EXPECT_TRUE(convertor.Active());
  producer.Format = Pcm(1, 8000, 8);
  // The new format needs a new chain, built when this block arrives. 0xFF becomes (255 - 128) *
  // 256 = 32512.
  producer.Send(std::string("\xFF", 1));
  EXPECT_TRUE(convertor.FormatIn().Equals(producer.Format));
  EXPECT_EQ(results, (std::vector<std::int16_t>{0x1000, 32512}));
  // Compares addresses: observers are given the convertor's own output format, not a copy.
  EXPECT_EQ(Supports<IdeAudioSubject>(&convertor)->GetFormat(), &convertor.FormatOut());
}

}  // namespace
}  // namespace pvx
