/*
 * Checks which wave format pairs the conversion calls accept, which format they suggest, and the
 * exact or near samples they produce. Small builders make consistent format headers and turn typed
 * samples into bytes and back. The sample tests send whole signals through one helper that opens a
 * stream, sizes the output, prepares a header, converts, unprepares and closes, in that order. The
 * other tests call the functions directly to reach refusals and header rules. The tests share no
 * state, and the resampling test needs the sox command on the machine.
 */
#include "platform/audio/audio_compression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "tests/support/test_support.h"

namespace pvx {
namespace {

// Derives the frame size and byte rate from the other fields, so the header is consistent: 2
// channels of 16 bits at 44100 Hz give a block of 4 and 176400 bytes per second. Tests of
// inconsistent headers must therefore fill the struct by hand.
TWaveFormatEx Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  const auto block = std::uint16_t(channels * bits / 8);
  return TWaveFormatEx{tag, channels, rate, rate * block, block, bits, 0};
}
TWaveFormatEx Pcm(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  return Format(WAVE_FORMAT_PCM, channels, rate, bits);
}
TWaveFormatEx Float(std::uint16_t channels, std::uint32_t rate) {
  return Format(WAVE_FORMAT_IEEE_FLOAT, channels, rate, 32);
}

template <class T>
std::vector<std::uint8_t> Bytes(const std::vector<T>& samples) {
  std::vector<std::uint8_t> bytes(samples.size() * sizeof(T));
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}
template <class T>
std::vector<T> Samples(const std::vector<std::uint8_t>& bytes) {
  // Integer division drops trailing bytes that do not fill a sample.
  std::vector<T> samples(bytes.size() / sizeof(T));
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(T));
  return samples;
}

// Converts a whole signal through one non-real-time stream, draining it at the end.
std::vector<std::uint8_t> ConvertAll(const TWaveFormatEx& src, const TWaveFormatEx& dst, std::vector<std::uint8_t> in) {
  HACMSTREAM stream = nullptr;
  EXPECT_EQ(acmStreamOpen(&stream, &src, &dst, ACM_STREAMOPENF_NONREALTIME), MMSYSERR_NOERROR);
  // EXPECT does not stop the test, so a failed open has to leave here before the handle is used.
  // The caller then gets an empty result, which its own comparison reports.
  if (!stream) return {};
  std::uint32_t room = 0;
  EXPECT_EQ(acmStreamSize(stream, std::uint32_t(in.size()), &room, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
  // The allowance is 256 frames, so 512 bytes for 16-bit mono output.
  room += 256 * dst.nBlockAlign;  // what the resampler holds back comes out at the end
  std::vector<std::uint8_t> out(room);
  TAcmStreamHeader header{};
  header.cbStruct = sizeof header;
  header.pbSrc = in.data();
  header.cbSrcLength = std::uint32_t(in.size());
  header.pbDst = out.data();
  header.cbDstLength = room;
  EXPECT_EQ(acmStreamPrepareHeader(stream, &header), MMSYSERR_NOERROR);
  // The whole signal goes in with one call, so the same call also carries the end flag that drains
  // the stream.
  EXPECT_EQ(acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_END),
            MMSYSERR_NOERROR);
  // Only whole source frames count as used; the division and multiplication round the input length
  // down to a multiple of the block.
  EXPECT_EQ(header.cbSrcLengthUsed, in.size() / src.nBlockAlign * src.nBlockAlign);
  EXPECT_TRUE(header.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
  // Cuts off the unused room. Its zero bytes would otherwise read as extra samples and break the
  // comparisons of size and value.
  out.resize(header.cbDstLengthUsed);
  EXPECT_EQ(acmStreamUnprepareHeader(stream, &header), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamClose(stream), MMSYSERR_NOERROR);
  return out;
}

TEST(AudioCompression, AnswersWhichConversionsArePossible) {
  // Each row is a source, a destination, whether real-time conversion is asked for, and the
  // answer. The two hand-written headers each break one derived field: stereo 16-bit needs a block
  // of 4 where one says 2, and a byte rate of 176400 where the other says 1000.
  const struct {
    TWaveFormatEx src;
    TWaveFormatEx dst;
    bool realTime;
    MMRESULT expected;
  } cases[] = {
      {Pcm(2, 44100, 16), Pcm(2, 48000, 16), false, MMSYSERR_NOERROR},
      {Pcm(2, 44100, 16), Pcm(2, 48000, 16), true, ACMERR_NOTPOSSIBLE},  // rate changes are not real-time
      {Pcm(1, 8000, 8), Pcm(2, 8000, 16), true, MMSYSERR_NOERROR},
      {Float(2, 44100), Pcm(2, 44100, 16), true, MMSYSERR_NOERROR},
      {Pcm(1, 44100, 8), Float(1, 44100), true, MMSYSERR_NOERROR},
      {Float(2, 44100), Pcm(2, 48000, 16), false, ACMERR_NOTPOSSIBLE},  // a codec keeps its rate
      {Float(2, 44100), Pcm(1, 44100, 16), false, ACMERR_NOTPOSSIBLE},  // and its channels
      {Float(2, 44100), Float(2, 44100), true, MMSYSERR_NOERROR},
      {Float(2, 44100), Float(2, 48000), false, ACMERR_NOTPOSSIBLE},
      {Pcm(2, 44100, 24), Pcm(2, 44100, 16), false, ACMERR_NOTPOSSIBLE},
      {Pcm(3, 44100, 16), Pcm(2, 44100, 16), false, ACMERR_NOTPOSSIBLE},
      {Format(0x55, 2, 44100, 16), Pcm(2, 44100, 16), false, ACMERR_NOTPOSSIBLE},
      {TWaveFormatEx{1, 2, 44100, 176400, 2, 16, 0}, Pcm(2, 44100, 16), false, ACMERR_NOTPOSSIBLE},  // bad block
      {TWaveFormatEx{1, 2, 44100, 1000, 4, 16, 0}, Pcm(2, 44100, 16), false, ACMERR_NOTPOSSIBLE},  // bad rate
      {Pcm(2, 0, 16), Pcm(2, 44100, 16), false, ACMERR_NOTPOSSIBLE},
  };
  for (const auto& c : cases) {
    // A query only answers whether the conversion is possible, which is why the call below may
    // pass a null stream pointer.
    const std::uint32_t flags = ACM_STREAMOPENF_QUERY | (c.realTime ? 0 : ACM_STREAMOPENF_NONREALTIME);
    EXPECT_EQ(acmStreamOpen(nullptr, &c.src, &c.dst, flags), c.expected)
        << c.src.wFormatTag << "/" << c.src.nSamplesPerSec << " -> " << c.dst.wFormatTag << "/" << c.dst.nSamplesPerSec;
  }
  HACMSTREAM stream = nullptr;
  const TWaveFormatEx pcm = Pcm(2, 44100, 16);
  // Without the query flag a null stream pointer is an error, even for a pair of formats that can
  // be converted.
  EXPECT_EQ(acmStreamOpen(nullptr, &pcm, &pcm, 0), MMSYSERR_INVALPARAM);
  // A refused flag must also leave the caller's handle as it was, which the next check confirms.
  EXPECT_EQ(acmStreamOpen(&stream, &pcm, &pcm, 0x100), MMSYSERR_INVALFLAG);
  EXPECT_EQ(stream, nullptr);
}

TEST(AudioCompression, SuggestsThePcmFormatAFormatDecodesTo) {
  struct TSuggestCase {
    TWaveFormatEx src;
    // The tag asked for in the destination; the rest of the suggested header has to come from the
    // source.
    std::uint16_t tag;
    MMRESULT expected;
    TWaveFormatEx result;
  };
  const TSuggestCase cases[] = {
      {Pcm(2, 44100, 16), WAVE_FORMAT_PCM, MMSYSERR_NOERROR, Pcm(2, 44100, 16)},
      {Pcm(1, 8000, 8), WAVE_FORMAT_PCM, MMSYSERR_NOERROR, Pcm(1, 8000, 8)},
      {Float(2, 48000), WAVE_FORMAT_PCM, MMSYSERR_NOERROR, Pcm(2, 48000, 16)},
      {Pcm(1, 22050, 16), WAVE_FORMAT_IEEE_FLOAT, MMSYSERR_NOERROR, Float(1, 22050)},
      {Format(0x55, 2, 44100, 16), WAVE_FORMAT_PCM, ACMERR_NOTPOSSIBLE, {}},
      {Pcm(2, 44100, 16), 0x55, ACMERR_NOTPOSSIBLE, {}},
  };
  for (const auto& c : cases) {
    std::uint8_t block[512];
    // The buffer is larger than the header and filled with a marker byte, so that a write past the
    // header shows up.
    std::memset(block, 0xEE, sizeof block);
    // Only the tag is set and the other fields are zero, so the values compared below must have
    // been filled in by the call.
    TWaveFormatEx seed{};
    seed.wFormatTag = c.tag;
    std::memcpy(block, &seed, sizeof seed);
    auto* dst = reinterpret_cast<TWaveFormatEx*>(block);
    EXPECT_EQ(acmFormatSuggest(&c.src, dst, sizeof block, ACM_FORMATSUGGESTF_WFORMATTAG), c.expected);
    if (c.expected == MMSYSERR_NOERROR) {
      EXPECT_EQ(std::memcmp(block, &c.result, sizeof c.result), 0) << c.src.wFormatTag << "->" << c.tag;
      EXPECT_EQ(block[sizeof c.result], 0xEE);  // only the header is written
    }
  }
  TWaveFormatEx small{};
  const TWaveFormatEx pcm = Pcm(2, 44100, 16);
  // Ten bytes are too few for the header, so the stated size is refused although the struct behind
  // it is large enough.
  EXPECT_EQ(acmFormatSuggest(&pcm, &small, 10, ACM_FORMATSUGGESTF_WFORMATTAG), MMSYSERR_INVALPARAM);
}

// The expected values follow from simple scaling. From 8 to 16 bits it is (byte - 128) * 256, so 1
// gives -127 * 256 = -32512 and 255 gives 32512, short of full scale.
TEST(AudioCompression, ConvertsSampleFormatsAndChannelsToKnownValues) {
  // Edges of each depth: silence, full scale both ways, and float beyond full scale clipped.
  EXPECT_EQ(Samples<std::int16_t>(ConvertAll(Pcm(1, 8000, 8), Pcm(1, 8000, 16), {0, 1, 128, 129, 255})),
            (std::vector<std::int16_t>{-32768, -32512, 0, 256, 32512}));
  // Going down keeps the high byte and adds 128, without rounding to nearest: 255 still gives 128,
  // 256 gives 129 and -256 gives 127.
  EXPECT_EQ(ConvertAll(Pcm(1, 8000, 16), Pcm(1, 8000, 8), Bytes<std::int16_t>({-32768, -256, 0, 255, 256, 32767})),
            (std::vector<std::uint8_t>{0, 127, 128, 128, 129, 255}));
  // Floats scale by 32768, so 0.5 gives 16384. 1.0 would give 32768, one more than 16 bits hold,
  // and is clipped to 32767, while -1.0 fits exactly.
  EXPECT_EQ(Samples<std::int16_t>(ConvertAll(Float(1, 8000), Pcm(1, 8000, 16),
                                             Bytes<float>({0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -7.0f}))),
            (std::vector<std::int16_t>{0, 16384, -16384, 32767, -32768, 32767, -32768}));
  EXPECT_EQ(Samples<float>(ConvertAll(Pcm(1, 8000, 16), Float(1, 8000), Bytes<std::int16_t>({0, 16384, -32768}))),
            (std::vector<float>{0.0f, 0.5f, -1.0f}));
  // Mono is copied to both channels at full level; stereo is averaged.
  EXPECT_EQ(Samples<std::int16_t>(ConvertAll(Pcm(1, 8000, 16), Pcm(2, 8000, 16), Bytes<std::int16_t>({1000, -32768}))),
            (std::vector<std::int16_t>{1000, 1000, -32768, -32768}));
  // The sum needs more than 16 bits: 32767 + 32767 is 65534, and its half is 32767 again. The last
  // pair sums to -1 and must give 0, so halving rounds toward zero; an arithmetic shift would give
  // -1.
  EXPECT_EQ(Samples<std::int16_t>(ConvertAll(Pcm(2, 8000, 16), Pcm(1, 8000, 16),
                                             Bytes<std::int16_t>({1000, 3000, 32767, 32767, -32768, 32767}))),
            (std::vector<std::int16_t>{2000, 32767, 0}));
}

TEST(AudioCompression, ResamplingKeepsDirectCurrentAndMatchesSoxOnASine) {
  // Half a second of DC comes out at the new rate at the same level, within the filter's ripple.
  const std::vector<std::int16_t> dc(22050, 12345);
  const auto dcOut = Samples<std::int16_t>(ConvertAll(Pcm(1, 44100, 16), Pcm(1, 48000, 16), Bytes(dc)));
  // 22050 samples * 48000 / 44100 = 24000.
  EXPECT_NEAR(double(dcOut.size()), 24000.0, 2.0);
  // Skips 100 samples at each end, where the filter reaches past the signal. Adding to i rather
  // than subtracting from the size avoids unsigned wraparound when the output is short.
  for (std::size_t i = 100; i + 100 < dcOut.size(); ++i) ASSERT_NEAR(dcOut[i], 12345, 8) << i;  // filter ripple

  // A 1 kHz sine against sox's own resampler.
  std::vector<std::int16_t> sine(44100);
  for (std::size_t i = 0; i < sine.size(); ++i)
    sine[i] = std::int16_t(std::lround(16000 * std::sin(2 * std::numbers::pi * 1000 * double(i) / 44100)));
  const auto ours = Samples<std::int16_t>(ConvertAll(Pcm(1, 44100, 16), Pcm(1, 48000, 16), Bytes(sine)));
  test::TTempDir dir;
  test::WriteFileBytes(dir.File("in.raw"), std::string(reinterpret_cast<const char*>(sine.data()), sine.size() * 2));
  // Raw files have no header, so rate, encoding, width and channels are spelled out for both
  // sides. Error output is joined to the normal output so that a failure message can show it.
  const auto sox = test::RunCommand("sox -t raw -r 44100 -e signed -b 16 -c 1 " + test::ShellQuote(dir.File("in.raw")) +
                                    " -t raw -r 48000 -e signed -b 16 -c 1 " + test::ShellQuote(dir.File("out.raw")) +
                                    " 2>&1");
  ASSERT_EQ(sox.Status, 0) << sox.Output;
  const std::string soxBytes = test::ReadFileBytes(dir.File("out.raw"));
  std::vector<std::int16_t> oracle(soxBytes.size() / 2);
  std::memcpy(oracle.data(), soxBytes.data(), oracle.size() * 2);
  ASSERT_NEAR(double(ours.size()), double(oracle.size()), 4.0);
  int worst = 0;
  // Samples are compared index by index, so this checks delay as well as level. At 48000 Hz a
  // shift of one sample changes this sine by up to about 16000 * 2 * pi / 48 = 2094, far above the
  // limit of 80.
  for (std::size_t i = 200; i + 200 < std::min(ours.size(), oracle.size()); ++i)
    worst = std::max(worst, std::abs(ours[i] - oracle[i]));
  EXPECT_LT(worst, 80) << "largest difference from sox in the steady part";
}

TEST(AudioCompression, HeadersMustBePreparedAndKeepTheirPreparedLengths) {
  const TWaveFormatEx pcm = Pcm(2, 44100, 16);
  HACMSTREAM stream = nullptr;
  // Opening and preparing use ASSERT because the later steps need a working stream and a prepared
  // header.
  ASSERT_EQ(acmStreamOpen(&stream, &pcm, &pcm, 0), MMSYSERR_NOERROR);
  std::uint32_t size = 0;
  EXPECT_EQ(acmStreamSize(stream, 3, &size, ACM_STREAMSIZEF_SOURCE), ACMERR_NOTPOSSIBLE);  // less than a frame
  // A frame is 4 bytes, so 4001 rounds down to 1000 frames. Source and destination formats are
  // equal, so the output needs the same 4000 bytes.
  EXPECT_EQ(acmStreamSize(stream, 4001, &size, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
  EXPECT_EQ(size, 4000u);
  std::vector<std::uint8_t> in(4000, 1), out(4000);
  TAcmStreamHeader header{};
  header.cbStruct = sizeof header;
  header.pbSrc = in.data();
  // Prepared with half of the buffer, so that the length can be raised later without leaving real
  // memory.
  header.cbSrcLength = 2000;
  header.pbDst = out.data();
  header.cbDstLength = 4000;
  EXPECT_EQ(acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN), ACMERR_UNPREPARED);
  EXPECT_EQ(acmStreamUnprepareHeader(stream, &header), ACMERR_UNPREPARED);
  ASSERT_EQ(acmStreamPrepareHeader(stream, &header), MMSYSERR_NOERROR);
  // The buffer does hold 4000 bytes, but the header was prepared for 2000, and the prepared length
  // is the limit.
  header.cbSrcLength = 4000;
  EXPECT_EQ(acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_INVALPARAM);
  // A length below the prepared one is allowed: 1999 / 4 gives 499 whole frames, or 1996 bytes.
  header.cbSrcLength = 1999;  // a trailing partial frame stays unused
  EXPECT_EQ(acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
  EXPECT_EQ(header.cbSrcLengthUsed, 1996u);
  EXPECT_EQ(header.cbDstLengthUsed, 1996u);
  EXPECT_EQ(acmStreamReset(stream), MMSYSERR_NOERROR);
  // Unpreparing succeeds although the source length now differs from the prepared one, and it
  // comes before the stream is closed.
  EXPECT_EQ(acmStreamUnprepareHeader(stream, &header), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamClose(stream), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamClose(nullptr), MMSYSERR_INVALHANDLE);
}

}  // namespace
}  // namespace pvx
