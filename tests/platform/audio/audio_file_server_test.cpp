#include "platform/audio/audio_file_server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/audio/audio_file_reader.h"
#include "platform/audio/audio_information_server.h"
#include "platform/audio/lame_encoder_settings.h"
#include "platform/os/file_names.h"
#include "tests/platform/audio/audio_test_signals.h"
#include "tests/platform/audio/killed_recording.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::TTempDir;

std::u16string Wide(const std::string& path) { return PathToWide(path); }

// Writes samples in blocks of 200 ms, the way the recorder feeds the server.
void WriteInBlocks(TAudioFile2& file, const std::vector<std::int16_t>& samples) {
  const std::size_t step = static_cast<std::size_t>(PcmBytesForMs(file.SampleRate(), file.Channels(), 200)) / 2;
  for (std::size_t at = 0; at < samples.size(); at += step) {
    const std::size_t n = std::min(step, samples.size() - at);
    ASSERT_TRUE(file.WriteBlock(SamplesToBlock({samples.data() + at, n})));
  }
}

std::vector<std::int16_t> ReadAll(TAudioFile2& file) {
  std::vector<std::int16_t> samples;
  const int bytes = static_cast<int>(PcmBytesForMs(file.SampleRate(), file.Channels(), 200));
  for (int guard = 0; guard < 100000; ++guard) {
    const TAudioBlock block = file.ReadBlock(bytes);
    if (block.empty()) break;
    const auto view = BlockSamples(block);
    samples.insert(samples.end(), view.begin(), view.end());
  }
  return samples;
}

std::size_t EntryCount(const TTempDir& dir) {
  const std::filesystem::directory_iterator entries(dir.Path());
  return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Byte-exact files for one small signal per sample width, including the pad byte of odd data.
TEST(RiffWaveOutput, WritesExactBytes) {
  struct TCase {
    int Rate, Channels, Bits;
    std::vector<std::int16_t> Samples;
    std::vector<std::uint8_t> Expected;
  };
  const std::vector<TCase> cases = {
      {8000, 2, 16, {1, -2, 32767, -32768},
       {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0,
        0x40, 0x1F, 0, 0, 0x00, 0x7D, 0, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a', 8, 0, 0, 0,
        0x01, 0x00, 0xFE, 0xFF, 0xFF, 0x7F, 0x00, 0x80}},
      {11025, 1, 8, {0, 32767, -32768},
       {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
        0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 3, 0, 0, 0,
        0x80, 0xFF, 0x00, 0x00}},
      {48000, 1, 24, {-1, 256},
       {'R', 'I', 'F', 'F', 42, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
        0x80, 0xBB, 0, 0, 0x80, 0x32, 0x02, 0, 3, 0, 24, 0, 'd', 'a', 't', 'a', 6, 0, 0, 0,
        0x00, 0xFF, 0xFF, 0x00, 0x00, 0x01}},
      {8000, 1, 32, {-32768},
       {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
        0x40, 0x1F, 0, 0, 0x00, 0x7D, 0, 0, 4, 0, 32, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0,
        0x00, 0x00, 0x00, 0x80}},
  };
  TTempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bits);
    TAudioFile2 file;
    ASSERT_TRUE(file.SetWaveFormat(c.Rate, c.Channels, c.Bits));
    const std::string path = dir.File("exact" + std::to_string(c.Bits) + ".wav");
    ASSERT_TRUE(file.CreateOutput(Wide(path), TAudioFile2::kFormatWav));
    // Split the data inside a sample to show that a partial frame waits for the next block.
    const TAudioBlock all = SamplesToBlock(c.Samples);
    ASSERT_TRUE(file.WriteBlock(TAudioBlock(all.begin(), all.begin() + 1)));
    ASSERT_TRUE(file.WriteBlock(TAudioBlock(all.begin() + 1, all.end())));
    EXPECT_FALSE(std::filesystem::exists(path)) << "visible before Close";
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(Bytes(test::ReadFileBytes(path)), c.Expected);
  }
}

struct TEncodeCase {
  const char* Name;
  int Format;
  std::function<void(TAudioFile2&)> Setup;
  const char* Codec;
  int Rate;
  int Channels;
  // A 16 kbps MPEG 2.5 frame is too small for the header that tells decoders the encoder's delay.
  double DurationSlack = 0.1;
  // Nor does it carry a seek table, so a jump lands where the bit rate estimates.
  bool SeeksExactly = true;
};

TAudioFile2LameEnc VariableBitRateEncoder(int method) {
  TAudioFile2LameEnc encoder;
  encoder.SetPreset(9);
  encoder.SetChannels(2);
  encoder.SetChannelMode(2);
  encoder.SetVBRMaxBitRate(320);
  encoder.SetVBRMinBitRate(128);
  encoder.SetVBRMethod(method);
  if (method == 0) encoder.SetVBRQuality(7);
  else encoder.SetABRBitRate(160);
  encoder.SetWriteXING(-1);
  encoder.SetChecksum(0);
  return encoder;
}

const std::vector<TEncodeCase>& EncodeCases() {
  static const std::vector<TEncodeCase> cases = {
      {"wav16", TAudioFile2::kFormatWav, [](TAudioFile2& f) { f.SetWaveFormat(44100, 2, 16); }, "pcm_s16le", 44100, 2},
      {"wav8", TAudioFile2::kFormatWav, [](TAudioFile2& f) { f.SetWaveFormat(22050, 1, 8); }, "pcm_u8", 22050, 1},
      {"wav24", TAudioFile2::kFormatWav, [](TAudioFile2& f) { f.SetWaveFormat(48000, 2, 24); }, "pcm_s24le", 48000, 2},
      {"mp3cbr", TAudioFile2::kFormatMp3, [](TAudioFile2& f) { f.SetMp3CBRFormat(44100, 128, 2); }, "mp3", 44100, 2},
      {"mp3phone", TAudioFile2::kFormatMp3,
       [](TAudioFile2& f) {
         TAudioFile2LameEnc encoder;
         encoder.SetPreset(1);
         f.SetMp3Encoder(encoder);
       },
       "mp3", 8000, 1, 0.2, false},
      {"mp3vbr", TAudioFile2::kFormatMp3, [](TAudioFile2& f) { f.SetMp3Encoder(VariableBitRateEncoder(0)); }, "mp3",
       44100, 2},
      {"mp3abr", TAudioFile2::kFormatMp3, [](TAudioFile2& f) { f.SetMp3Encoder(VariableBitRateEncoder(4)); }, "mp3",
       44100, 2},
      {"oggbitrate", TAudioFile2::kFormatOgg, [](TAudioFile2& f) { f.SetOggFormat(44100, 1, 64, 0, 0, -1); },
       "vorbis", 44100, 1},
      {"oggmono350", TAudioFile2::kFormatOgg, [](TAudioFile2& f) { f.SetOggFormat(44100, 1, 350, 0, 0, -1); },
       "vorbis", 44100, 1},
      {"oggquality", TAudioFile2::kFormatOgg, [](TAudioFile2& f) { f.SetOggFormat(44100, 2, 0, 0, 0, 600); },
       "vorbis", 44100, 2},
      {"wma128", TAudioFile2::kFormatWma, [](TAudioFile2& f) { f.SetWmaPreset(10); }, "wmav2", 44100, 2},
      {"wmasmallest", TAudioFile2::kFormatWma, [](TAudioFile2& f) { f.SetWmaPreset(36); }, "wmav2", 8000, 1},
  };
  return cases;
}

class EncodeTest : public testing::TestWithParam<TEncodeCase> {
protected:
  // Encodes samples into a file of the case's format and opens it for reading.
  void EncodeAndOpen(const std::string& path, const std::vector<std::int16_t>& samples) {
    const TEncodeCase& c = GetParam();
    c.Setup(fFile);
    ASSERT_EQ(fFile.SampleRate(), c.Rate);
    ASSERT_EQ(fFile.Channels(), c.Channels);
    ASSERT_TRUE(fFile.CreateOutput(Wide(path), c.Format));
    WriteInBlocks(fFile, samples);
    ASSERT_TRUE(fFile.Close());
    ASSERT_TRUE(fFile.OpenRead(Wide(path), 0, 1));
    EXPECT_EQ(fFile.OpenError(), 0);
  }

  TTempDir fDir;
  TAudioFile2 fFile;
};

// A 2-second tone in each format: the outside prober sees the format set up, and our reader and ffmpeg
// decode the same sound.
TEST_P(EncodeTest, ToneRoundTrips) {
  const TEncodeCase& c = GetParam();
  const std::string path = fDir.File(std::string(c.Name) + ".out");
  const auto tone = test::SineSamples(c.Rate, c.Channels, 2.0, 440, 0.5);
  ASSERT_NO_FATAL_FAILURE(EncodeAndOpen(path, tone));
  TAudioFile2& file = fFile;

  auto probe = test::ProbeAudio(path);
  EXPECT_EQ(probe["codec_name"], c.Codec);
  EXPECT_EQ(probe["sample_rate"], std::to_string(c.Rate));
  EXPECT_EQ(probe["channels"], std::to_string(c.Channels));
  EXPECT_NEAR(std::strtod(probe["duration"].c_str(), nullptr), 2.0, c.DurationSlack);

  EXPECT_EQ(file.SampleRate(), c.Rate);
  EXPECT_EQ(file.Channels(), c.Channels);
  EXPECT_NEAR(static_cast<double>(file.Length()), 2.0 * c.Rate, c.DurationSlack * c.Rate);
  const auto ours = ReadAll(file);
  file.Close();
  const auto theirs = test::DecodeWithFfmpeg(path, c.Channels);
  const auto frameSlack = static_cast<std::size_t>(c.DurationSlack * c.Rate * c.Channels);
  EXPECT_NEAR(static_cast<double>(ours.size()), static_cast<double>(theirs.size()), static_cast<double>(frameSlack));
  EXPECT_NEAR(static_cast<double>(ours.size()), static_cast<double>(tone.size()), static_cast<double>(frameSlack));
  const std::size_t common = std::min(ours.size(), theirs.size());
  double difference = 0;
  for (std::size_t i = 0; i < common; ++i) difference += std::pow(ours[i] - theirs[i], 2);
  EXPECT_LT(std::sqrt(difference / static_cast<double>(common)), 100) << "our decoder and ffmpeg disagree";
  EXPECT_NEAR(test::Rms(ours), test::Rms(tone), 0.15 * test::Rms(tone));
  if (c.Codec == std::string("pcm_s16le")) {
    EXPECT_EQ(ours, tone);
  }
}

// Silence stays silence through every encoder and our decoder.
TEST_P(EncodeTest, SilenceStaysSilent) {
  const TEncodeCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(EncodeAndOpen(fDir.File("silence.out"),
                                        std::vector<std::int16_t>(static_cast<std::size_t>(c.Rate * c.Channels), 0)));
  const auto decoded = ReadAll(fFile);
  ASSERT_FALSE(decoded.empty());
  EXPECT_LE(PeakLevels(decoded, c.Channels).Left, 64);
}

// Seeking lands on the frame asked for, and what follows is what a decode from the start has there.
TEST_P(EncodeTest, SeekReachesTheFrame) {
  const TEncodeCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(EncodeAndOpen(fDir.File("seek.out"), test::SineSamples(c.Rate, c.Channels, 2.0, 440, 0.5)));
  TAudioFile2& file = fFile;
  const auto whole = ReadAll(file);
  const std::int64_t target = c.Rate + 123;
  EXPECT_EQ(file.Seek(target, TAudioFile2::kSeekFromStart), target);
  const auto tail = ReadAll(file);
  const std::size_t offset = static_cast<std::size_t>(target * c.Channels);
  ASSERT_GT(whole.size(), offset);
  if (!c.SeeksExactly) return;
  const bool lossless = c.Format == TAudioFile2::kFormatWav;
  EXPECT_NEAR(static_cast<double>(tail.size()), static_cast<double>(whole.size() - offset), lossless ? 0 : c.Channels);
  // Lossy decoders need a few frames to settle after a jump; compare after 50 ms.
  const std::size_t settle = lossless ? 0 : static_cast<std::size_t>(c.Rate / 20 * c.Channels);
  const std::size_t compare = std::min<std::size_t>(tail.size(), whole.size() - offset);
  ASSERT_GT(compare, settle);
  double difference = 0;
  for (std::size_t i = settle; i < compare; ++i) difference += std::pow(tail[i] - whole[offset + i], 2);
  EXPECT_LE(std::sqrt(difference / static_cast<double>(compare - settle)), lossless ? 0 : 300);
  EXPECT_EQ(file.Seek(c.Rate * 100, TAudioFile2::kSeekFromStart), file.Length()) << "clamped to the end";
  // The container's length and the decoded length of a lossy stream may differ by a frame.
  EXPECT_LE(ReadAll(file).size(), lossless ? 0 : static_cast<std::size_t>(c.Rate / 10 * c.Channels));
  EXPECT_EQ(file.Seek(0, 1), -1) << "only the start is an origin";
}

INSTANTIATE_TEST_SUITE_P(Formats, EncodeTest, testing::ValuesIn(EncodeCases()),
                         [](const testing::TestParamInfo<TEncodeCase>& info) { return info.param.Name; });

// Refused outputs leave nothing behind and raise no fault; unreadable inputs report the open error.
TEST(AudioFileServer, BadInputGivesErrorResults) {
  TTempDir dir;
  TAudioFile2 file;
  for (int code : {0, 3, 4, 12, -1}) EXPECT_FALSE(file.CreateOutput(Wide(dir.File("x.out")), code)) << code;
  test::WriteFileBytes(dir.File("plain"), "not audio at all");
  EXPECT_FALSE(file.CreateOutput(Wide(dir.File("missing/x.wav")), TAudioFile2::kFormatWav));
  EXPECT_FALSE(file.CreateOutput(Wide(dir.File("plain/x.wav")), TAudioFile2::kFormatWav));
  EXPECT_FALSE(file.CreateOutput(u"bad\xD800name.wav", TAudioFile2::kFormatWav));
  EXPECT_FALSE(file.CreateOutput(Wide(dir.Path() + "/"), TAudioFile2::kFormatWav));
  // Settings the encoder itself refuses fail at creation, not later.
  ASSERT_TRUE(file.SetOggFormat(8000, 1, 1000, 0, 0, -1));
  EXPECT_FALSE(file.CreateOutput(Wide(dir.File("refused.ogg")), TAudioFile2::kFormatOgg));
  EXPECT_FALSE(file.WriteBlock(TAudioBlock(400, 0)));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(EntryCount(dir), 1u) << "only the plain file may remain";

  for (const std::string& name : {dir.File("plain"), dir.File("none.wav"), dir.Path()}) {
    EXPECT_FALSE(file.OpenRead(Wide(name), 0, 1)) << name;
    EXPECT_NE(file.OpenError(), 0);
    EXPECT_EQ(file.Length(), 0);
    EXPECT_EQ(file.Seek(0, TAudioFile2::kSeekFromStart), -1);
    EXPECT_TRUE(file.ReadBlock(4096).empty());
  }
  EXPECT_FALSE(file.OpenRead(u"bad\xDC00", 0, 1));

  const std::string before = file.FormatDescription();
  EXPECT_FALSE(file.SetWaveFormat(44100, 3, 16));
  EXPECT_FALSE(file.SetWaveFormat(44100, 2, 12));
  EXPECT_FALSE(file.SetWaveFormat(0, 2, 16));
  EXPECT_FALSE(file.SetMp3CBRFormat(44000, 128, 2));
  EXPECT_FALSE(file.SetMp3CBRFormat(44100, 0, 2));
  EXPECT_FALSE(file.SetOggFormat(44100, 2, 0, 0, 0, -1));
  EXPECT_FALSE(file.SetOggFormat(44100, 2, 128, 0, 0, 1001));
  EXPECT_FALSE(file.SetWmaPreset(7));
  EXPECT_EQ(file.FormatDescription(), before);
}

// A file of the same name stays as it was until the new output is complete.
TEST(AudioFileServer, ReplacesAnExistingFileOnlyWhenComplete) {
  TTempDir dir;
  const std::string path = dir.File("take.wav");
  test::WriteFileBytes(path, "the previous take");
  TAudioFile2 file;
  ASSERT_TRUE(file.CreateOutput(Wide(path), TAudioFile2::kFormatWav));
  WriteInBlocks(file, test::SineSamples(44100, 2, 0.5, 440, 0.5));
  EXPECT_EQ(test::ReadFileBytes(path), "the previous take");
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(test::ProbeAudio(path)["codec_name"], "pcm_s16le");
  EXPECT_EQ(EntryCount(dir), 1u) << "no temporary file is left";
}

// A discarded output leaves the earlier file of its name and no temporary file behind.
TEST(AudioFileServer, DiscardKeepsThePreviousFile) {
  TTempDir dir;
  const std::string path = dir.File("take.mp3");
  test::WriteFileBytes(path, "the previous take");
  TAudioFile2 file;
  ASSERT_TRUE(file.CreateOutput(Wide(path), TAudioFile2::kFormatMp3));
  WriteInBlocks(file, test::SineSamples(44100, 2, 0.5, 440, 0.5));
  file.Discard();
  EXPECT_EQ(test::ReadFileBytes(path), "the previous take");
  EXPECT_EQ(EntryCount(dir), 1u);
  EXPECT_TRUE(file.Close()) << "nothing is left open";
}

// An empty recording is still a whole file with length 0.
TEST(AudioFileServer, EmptyOutputReadsAsZeroLength) {
  TTempDir dir;
  TAudioFile2 file;
  for (int code : {TAudioFile2::kFormatWav, TAudioFile2::kFormatMp3}) {
    const std::string path = dir.File("empty" + std::to_string(code));
    ASSERT_TRUE(file.CreateOutput(Wide(path), code));
    ASSERT_TRUE(file.Close());
    ASSERT_TRUE(std::filesystem::exists(path));
    if (code == TAudioFile2::kFormatWav) {
      ASSERT_TRUE(file.OpenRead(Wide(path), 0, 1));
      EXPECT_EQ(file.Length(), 0);
      EXPECT_TRUE(file.ReadBlock(4096).empty());
    }
  }
}

// An output of a recording test: its file name, format code, settings and the codec ffprobe names.
struct TOutputCase {
  const char* Name;
  int Format;
  std::function<void(TAudioFile2&)> Setup;
  const char* Codec;
};

const std::vector<TOutputCase>& RecordingOutputs() {
  static const std::vector<TOutputCase> cases = {
      {"take.wav", TAudioFile2::kFormatWav, [](TAudioFile2& f) { f.SetWaveFormat(44100, 2, 16); }, "pcm_s16le"},
      {"cbr.mp3", TAudioFile2::kFormatMp3, [](TAudioFile2& f) { f.SetMp3CBRFormat(44100, 128, 2); }, "mp3"},
      {"vbr.mp3", TAudioFile2::kFormatMp3, [](TAudioFile2& f) { f.SetMp3Encoder(VariableBitRateEncoder(0)); }, "mp3"},
      {"take.ogg", TAudioFile2::kFormatOgg, [](TAudioFile2& f) { f.SetOggFormat(44100, 2, 128, 0, 0, -1); }, "vorbis"},
      {"take.wma", TAudioFile2::kFormatWma, [](TAudioFile2& f) { f.SetWmaPreset(10); }, "wmav2"},
  };
  return cases;
}

// A disk that fills up during a recording: writing stops at the first block that does not fit, and Close
// keeps the blocks before it as a whole file of its format that plays as long as they last. A WMA cut short
// has no length in its header (there is no room left to write one); the reader measures it from its packets.
TEST(AudioFileServer, AFullDiskKeepsTheBlocksThatFitted) {
  for (const TOutputCase& c : RecordingOutputs()) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const std::string path = dir.File(c.Name);
    TAudioFile2 file;
    c.Setup(file);
    ASSERT_TRUE(file.CreateOutput(Wide(path), c.Format));
    const auto samples = test::SineSamples(file.SampleRate(), file.Channels(), 60.0, 440, 0.5);
    const std::size_t step = static_cast<std::size_t>(PcmBytesForMs(file.SampleRate(), file.Channels(), 200)) / 2;
    int fitted = 0;
    {
      const test::TFileSizeLimit limit(48 * 1024);
      ASSERT_TRUE(limit.Held());
      for (std::size_t at = 0; at < samples.size(); at += step, ++fitted)
        if (!file.WriteBlock(SamplesToBlock({samples.data() + at, std::min(step, samples.size() - at)}))) break;
      ASSERT_LT(fitted * step, samples.size()) << "the disk never filled";
      EXPECT_FALSE(file.WriteBlock(SamplesToBlock({samples.data(), step}))) << "later blocks are refused";
      EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(EntryCount(dir), 1u) << "no temporary file is left";
    auto probe = test::ProbeAudio(path);
    EXPECT_EQ(probe["codec_name"], c.Codec);
    // An encoder holds back a frame or two of the last block that fitted; an ASF muxer its last packet.
    const double tolerance = c.Format == TAudioFile2::kFormatWma ? 0.45 : 0.1;
    if (c.Format != TAudioFile2::kFormatWma) {
      EXPECT_NEAR(std::atof(probe["duration"].c_str()), fitted * 0.2, 0.1) << fitted << " blocks";
    }
    const auto decoded = test::DecodeWithFfmpeg(path, 1);
    EXPECT_NEAR(decoded.size() / 44100.0, fitted * 0.2, tolerance);
    EXPECT_NEAR(test::DominantFrequency(decoded, 44100), 440, 2);

    // The file server reads it back as long as ffmpeg decodes it, and the information server says so.
    TAudioFile2 reader;
    ASSERT_TRUE(reader.OpenRead(Wide(path), 0, 1));
    EXPECT_NEAR(static_cast<double>(reader.Length()), static_cast<double>(decoded.size()), 44100 * 0.05);
    std::size_t frames = 0;
    for (TAudioBlock block; !(block = reader.ReadBlock(35280)).empty();) frames += block.size() / 4;
    EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(decoded.size()), 44100 * 0.05);
    TAudioInformation2 information;
    ASSERT_TRUE(information.Analyse(Wide(path)));
    EXPECT_NEAR(information.Duration(), decoded.size() * 1000.0 / 44100, 50);
  }
}

std::vector<std::string> HiddenFiles(const TTempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    if (entry.path().filename().string()[0] == '.') names.push_back(entry.path().filename().string());
  return names;
}

// A process killed while it records leaves a file that plays up to its last block, and the next
// RecoverOutputs puts it under the name it was recording to.
TEST(AudioFileServer, KilledRecordingIsRecoveredUpToItsLastBlock) {
  for (const TOutputCase& c : RecordingOutputs()) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const std::string path = dir.File(c.Name);
    ASSERT_TRUE(test::KillWhileRecording(path, c.Format, c.Setup, 2.0));
    EXPECT_FALSE(std::filesystem::exists(path));
    const auto left = HiddenFiles(dir);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_GT(std::filesystem::file_size(dir.File(left[0])), 1000u) << "the blocks written reached the file";

    EXPECT_EQ(TAudioFile2::RecoverOutputs(dir.Path()), std::vector<std::string>{path});
    EXPECT_TRUE(HiddenFiles(dir).empty());
    auto probe = test::ProbeAudio(path);
    EXPECT_EQ(probe["codec_name"], c.Codec);
    // An encoder holds back a frame or two of the last block, which the kill takes with it. An MP3 gets the
    // header that tells its length, so players need not guess it from the first frames.
    const bool mp3 = c.Format == TAudioFile2::kFormatMp3;
    EXPECT_NEAR(std::atof(probe["duration"].c_str()), 2.0, mp3 ? 0.1 : 0.3);
    if (mp3) {
      const std::string head = test::ReadFileBytes(path).substr(0, 40);
      EXPECT_TRUE(head.find("Xing") == 36 || head.find("Info") == 36) << "no VBR header";
    }
    const auto decoded = test::DecodeWithFfmpeg(path, 1);
    EXPECT_NEAR(decoded.size() / 44100.0, 2.0, 0.3);
    EXPECT_NEAR(test::DominantFrequency(decoded, 44100), 440, 2);
  }
}

// What RecoverOutputs leaves and removes: an output still being written stays as it is, a leftover without
// sound goes, a WAV whose header had no sizes yet gets them, and a taken name is not overwritten.
TEST(AudioFileServer, RecoverOutputsSparesLiveOutputsAndTakenNames) {
  TTempDir dir;
  TAudioFile2 live;
  ASSERT_TRUE(live.CreateOutput(Wide(dir.File("live.wav")), TAudioFile2::kFormatWav));
  WriteInBlocks(live, test::SineSamples(44100, 2, 0.4, 440, 0.5));
  test::WriteFileBytes(dir.File(".empty.wma.a1b2c3"), "");
  // A whole WAV of 0.6 s with both sizes zeroed, as a writer killed before its first header update leaves it.
  {
    TAudioFile2 file;
    ASSERT_TRUE(file.CreateOutput(Wide(dir.File("made.wav")), TAudioFile2::kFormatWav));
    WriteInBlocks(file, test::SineSamples(44100, 2, 0.6, 440, 0.5));
    ASSERT_TRUE(file.Close());
  }
  std::string bytes = test::ReadFileBytes(dir.File("made.wav"));
  std::filesystem::remove(dir.File("made.wav"));
  bytes.replace(4, 4, std::string(4, '\0'));
  bytes.replace(40, 4, std::string(4, '\0'));
  test::WriteFileBytes(dir.File(".song.wav.Zz9Yy8"), bytes);
  test::WriteFileBytes(dir.File("song.wav"), "an earlier song");
  test::WriteFileBytes(dir.File(".notes.txt.q1w2e3"), "not a recording");

  EXPECT_EQ(TAudioFile2::RecoverOutputs(dir.Path()), std::vector<std::string>{dir.File("song (recovered).wav")});
  EXPECT_EQ(test::ReadFileBytes(dir.File("song.wav")), "an earlier song");
  EXPECT_NEAR(std::atof(test::ProbeAudio(dir.File("song (recovered).wav"))["duration"].c_str()), 0.6, 0.01);
  auto left = HiddenFiles(dir);
  std::sort(left.begin(), left.end());
  ASSERT_EQ(left.size(), 2u) << "the live output and the stranger stay";
  EXPECT_EQ(left[0].rfind(".live.wav.", 0), 0u);
  EXPECT_EQ(left[1], ".notes.txt.q1w2e3");
  ASSERT_TRUE(live.Close());
  EXPECT_NEAR(std::atof(test::ProbeAudio(dir.File("live.wav"))["duration"].c_str()), 0.4, 0.01);
}

// The temporary and the final file get the mode the user's umask gives.
TEST(AudioFileServer, FilesTakeTheModeOfTheUmask) {
  TTempDir dir;
  const mode_t saved = umask(0);
  for (const auto& [mask, mode] : {std::pair<mode_t, unsigned>{027, 0640}, {002, 0664}, {077, 0600}}) {
    SCOPED_TRACE(mask);
    umask(mask);
    const std::string path = dir.File("mode" + std::to_string(mask) + ".mp3");
    TAudioFile2 file;
    ASSERT_TRUE(file.CreateOutput(Wide(path), TAudioFile2::kFormatMp3));
    WriteInBlocks(file, test::SineSamples(44100, 2, 0.2, 440, 0.5));
    const auto temp = HiddenFiles(dir);
    ASSERT_EQ(temp.size(), 1u);
    struct stat status {};
    ASSERT_EQ(stat(dir.File(temp[0]).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, mode);
    ASSERT_TRUE(file.Close());
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, mode);
  }
  umask(saved);
}

TEST(AudioFileServer, FormatDescriptionFollowsTheLastSetting) {
  TAudioFile2 file;
  struct TCase {
    std::function<void()> Setup;
    const char* Text;
  };
  const std::vector<TCase> cases = {
      {[&] { file.SetWaveFormat(22050, 1, 8); }, "WAV PCM 8 bit, 22050 Hz, Mono"},
      {[&] { file.SetMp3CBRFormat(44100, 192, 2); }, "MP3 192 kbps CBR, 44100 Hz, Joint Stereo"},
      {[&] { file.SetMp3Encoder(VariableBitRateEncoder(0)); }, "MP3 VBR quality 7, 44100 Hz, Joint Stereo"},
      {[&] { file.SetOggFormat(44100, 2, 0, 0, 0, 600); }, "OGG Vorbis quality 6.0, 44100 Hz, Stereo"},
      {[&] { file.SetOggFormat(44100, 1, 64, 0, 0, -1); }, "OGG Vorbis 64 kbps, 44100 Hz, Mono"},
      {[&] { file.SetWmaPreset(23); }, "WMA 32 kbps, 22050 Hz, Stereo"},
      {[&] { file.SetOggFormat(44100, 1, 350, 0, 0, -1); }, "OGG Vorbis 240 kbps, 44100 Hz, Mono"},
  };
  for (const TCase& c : cases) {
    c.Setup();
    EXPECT_EQ(file.FormatDescription(), c.Text);
  }
}

// The settings object: presets are fixed formats, and any variable-bit-rate setting leaves the preset.
TEST(LameEncoderSettings, PresetsAndVariableSettingsResolve) {
  TAudioFile2LameEnc encoder;
  encoder.SetPreset(1);
  TMp3Format format = encoder.Format();
  EXPECT_EQ(format.SampleRate, 8000);
  EXPECT_EQ(format.Channels, 1);
  EXPECT_EQ(format.BitRate, 16);
  EXPECT_FALSE(format.VariableBitRate);
  encoder.SetPreset(11);
  EXPECT_EQ(encoder.Format().BitRate, 320);
  encoder.SetPreset(12);  // ignored
  EXPECT_EQ(encoder.Format().BitRate, 320);

  encoder.SetChannels(1);
  format = encoder.Format();
  EXPECT_TRUE(format.VariableBitRate);
  EXPECT_EQ(format.SampleRate, 44100);
  EXPECT_EQ(format.Channels, 1);
  encoder.SetVBRMethod(4);
  encoder.SetABRBitRate(160);
  encoder.SetVBRQuality(10);  // ignored
  format = encoder.Format();
  EXPECT_TRUE(format.AverageBitRate);
  EXPECT_EQ(format.BitRate, 160);
  EXPECT_EQ(format.VBRQuality, 4);
  EXPECT_EQ(format.Description(), "MP3 160 kbps ABR, 44100 Hz, Mono");
}

// The XING header and the frame checksums follow their switches.
TEST(LameEncoderSettings, XingAndChecksumReachTheFile) {
  TTempDir dir;
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    TAudioFile2LameEnc encoder = VariableBitRateEncoder(0);
    encoder.SetWriteXING(on ? -1 : 0);
    encoder.SetChecksum(on ? -1 : 0);
    TAudioFile2 file;
    file.SetMp3Encoder(encoder);
    const std::string path = dir.File("switches.mp3");
    ASSERT_TRUE(file.CreateOutput(Wide(path), TAudioFile2::kFormatMp3));
    WriteInBlocks(file, test::SineSamples(44100, 2, 1.0, 1000, 0.5));
    ASSERT_TRUE(file.Close());
    const std::string bytes = test::ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes.find("Xing") < 64, on);
    // In an MPEG audio header a clear protection bit means a CRC follows.
    ASSERT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ((bytes[1] & 1) == 0, on);
  }
}

TEST(AudioInformationServer, ReportsDurationInMilliseconds) {
  TTempDir dir;
  TAudioFile2 file;
  const std::string wav = dir.File("tone.wav");
  ASSERT_TRUE(file.SetWaveFormat(8000, 1, 16));
  ASSERT_TRUE(file.CreateOutput(Wide(wav), TAudioFile2::kFormatWav));
  WriteInBlocks(file, test::SineSamples(8000, 1, 1.5, 440, 0.5));
  ASSERT_TRUE(file.Close());
  const std::string mp3 = dir.File("tone.mp3");
  ASSERT_TRUE(file.SetMp3CBRFormat(44100, 128, 2));
  ASSERT_TRUE(file.CreateOutput(Wide(mp3), TAudioFile2::kFormatMp3));
  WriteInBlocks(file, test::SineSamples(44100, 2, 3.0, 440, 0.5));
  ASSERT_TRUE(file.Close());

  TAudioInformation2 information;
  ASSERT_TRUE(information.Analyse(Wide(wav)));
  EXPECT_EQ(information.Duration(), 1500);
  ASSERT_TRUE(information.Analyse(Wide(mp3)));
  EXPECT_NEAR(static_cast<double>(information.Duration()), 3000, 30);
  EXPECT_FALSE(information.Analyse(Wide(dir.File("none.mp3"))));
  EXPECT_EQ(information.Duration(), 0);
}

// A stream whose channels change part-way (stereo MP3 frames followed by mono ones, as damaged data can
// make) is read through: every frame converts to the reader's channels instead of being read with the
// planes of the first (a mono frame read as stereo took a missing plane and crashed).
TEST(AudioFileReader, ReadsThroughAChangeOfChannels) {
  TTempDir dir;
  std::string joined;
  for (const int channels : {2, 1}) {
    TAudioFile2 file;
    const std::string part = dir.File("part" + std::to_string(channels) + ".mp3");
    ASSERT_TRUE(file.SetMp3CBRFormat(44100, 128, channels));
    ASSERT_TRUE(file.CreateOutput(Wide(part), TAudioFile2::kFormatMp3));
    WriteInBlocks(file, test::SineSamples(44100, channels, 1.0, 440, 0.5));
    ASSERT_TRUE(file.Close());
    joined += test::ReadFileBytes(part);
  }
  const std::string path = dir.File("joined.mp3");
  test::WriteFileBytes(path, joined);

  TAudioFileReader reader;
  ASSERT_TRUE(reader.Open(path));
  ASSERT_EQ(reader.Channels(), 2);
  std::vector<std::int16_t> samples;
  for (TAudioBlock block = reader.Read(65536); !block.empty(); block = reader.Read(65536)) {
    const auto part = BlockSamples(block);
    samples.insert(samples.end(), part.begin(), part.end());
  }
  // Both seconds, the mono one on both sides.
  EXPECT_NEAR(static_cast<double>(samples.size()) / 2 / 44100, 2.0, 0.1);
  const std::vector<std::int16_t> second(samples.begin() + static_cast<std::ptrdiff_t>(samples.size() * 3 / 4),
                                         samples.end());
  const test::TToneRuns tone = test::MeasureToneRuns(second, 44100, 2);
  EXPECT_NEAR(tone.Frequency, 440, 5);
  EXPECT_GT(PeakLevels(second, 2).Right, 8000);
}

}  // namespace
}  // namespace pvx
