#include "recorder/app/recording_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "platform/os/file_names.h"
#include "tests/platform/audio/audio_test_signals.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_support.h"

namespace pvx::recorder {
namespace {

std::size_t EntryCount(const std::string& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

struct TWriterCase {
  const char* name;
  double seconds;  // of sound handed over; 0 hands over nothing
  bool kept;
};

// The outcome of a recording: sound is kept under its name; a recording without sound leaves nothing, and
// the earlier file of that name stays.
TEST(RecordingWriter, KeepsOnlyRecordingsThatReceivedSound) {
  const TWriterCase cases[] = {{"two seconds", 2.0, true}, {"no sound", 0, false}};
  for (const TWriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TTempDir dir;
    const std::string path = dir.File("take.wav");
    test::WriteFileBytes(path, "earlier");
    auto file = std::make_unique<TAudioFile2>();
    ASSERT_TRUE(file->SetWaveFormat(44100, 2, 16));
    ASSERT_TRUE(file->CreateOutput(PathToWide(path), TAudioFile2::kFormatWav));
    std::atomic<int> finished = 0;
    TRecordingWriter writer(std::move(file), path, [&] { ++finished; });
    const std::vector<std::int16_t> tone = test::SineSamples(44100, 2, c.seconds, 1000, 0.5);
    const std::size_t step = 8820 * 2;  // 200 ms of frames
    for (std::size_t at = 0; at < tone.size(); at += step)
      writer.Write(SamplesToBlock({tone.data() + at, std::min(step, tone.size() - at)}));
    writer.Finish();
    writer.Wait();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(writer.Done());
    EXPECT_EQ(writer.Kept(), c.kept);
    EXPECT_FALSE(writer.Failed());
    EXPECT_EQ(EntryCount(dir.Path()), 1u) << "no temporary file is left";
    if (c.kept) {
      EXPECT_NEAR(std::stod(test::ProbeAudio(path)["duration"]), c.seconds, 0.01);
    } else {
      EXPECT_EQ(test::ReadFileBytes(path), "earlier");
    }
  }
}

// A disk that fills up during the recording: the writer reports the failure and keeps, as a whole file
// under its name, the 1.4 s of sound that fitted.
TEST(RecordingWriter, AFullDiskKeepsTheSoundThatFitted) {
  test::TTempDir dir;
  const std::string path = dir.File("full.wav");
  auto file = std::make_unique<TAudioFile2>();
  ASSERT_TRUE(file->SetWaveFormat(44100, 2, 16));
  ASSERT_TRUE(file->CreateOutput(PathToWide(path), TAudioFile2::kFormatWav));
  {
    // Seven blocks of 200 ms and the header fit in 256 KiB, the eighth does not.
    const test::TFileSizeLimit limit(256 * 1024);
    ASSERT_TRUE(limit.Held());
    TRecordingWriter writer(std::move(file), path, nullptr);
    const std::vector<std::int16_t> tone = test::SineSamples(44100, 2, 2.0, 1000, 0.5);
    const std::size_t step = 8820 * 2;
    for (std::size_t at = 0; at < tone.size(); at += step)
      writer.Write(SamplesToBlock({tone.data() + at, std::min(step, tone.size() - at)}));
    writer.Finish();
    writer.Wait();
    EXPECT_TRUE(writer.Failed());
    EXPECT_TRUE(writer.Kept());
  }
  EXPECT_EQ(EntryCount(dir.Path()), 1u) << "no temporary file is left";
  auto probe = test::ProbeAudio(path);
  EXPECT_EQ(probe["codec_name"], "pcm_s16le");
  EXPECT_EQ(probe["duration"], "1.400000");
  EXPECT_EQ(std::filesystem::file_size(path), 44u + 7 * 35280);
}

}  // namespace
}  // namespace pvx::recorder
