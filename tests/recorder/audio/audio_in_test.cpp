/*
 * Tests audio capture by TdeAudioIn against a sound daemon run for the test, and the block pool of
 * its base class without a device. Filled buffers are reported as messages, so OnAudioRecorded and
 * the observers run inside ProcessMessages, on the thread that pumps it. A test that merely sleeps
 * therefore sees no blocks. Opening and closing are followed through four events collected in one
 * string.
 */
#include "recorder/audio/audio_in.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "recorder/audio/audio_control_source.h"
#include "recorder/audio/audio_errors.h"
#include "tests/platform/audio/audio_test_signals.h"
#include "tests/platform/audio/pulse_test_daemon.h"
#include "tests/recorder/audio/audio_test_components.h"

namespace pvx {
namespace {

// The recorder's own settings: 16-bit stereo at 44100, with an extra size of 12 that PCM ignores.
void UseRecorderFormat(TdeAudioIn& in) {
  in.SetFormat(test::WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16));
  // Format() gives access to the component's own format, so this edits it in place and has to
  // follow SetFormat.
  in.Format().SetExtraSize(12);
}

// Pumps messages until the condition holds or twenty seconds have passed.
template <class Condition>
void PumpUntil(Condition done) {
  // Running out of time is not reported here, so callers check their condition again afterwards.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < deadline) ProcessMessages(std::chrono::milliseconds(200));
}

// The device-independent part alone, to watch the block pool.
class TPoolProbe : public TdeAudioIO {
public:
  using TdeAudioIO::TdeAudioIO;
  using TdeAudioIO::AllocBlock;
  using TdeAudioIO::FreeAllBlocks;
  using TdeAudioIO::ReleaseBlock;

protected:
  // Nothing to open or close: the probe needs the pool alone.
  void Open() override {}
  void Close() override {}
};

// A free block fits if it is large enough and its surplus is smaller than the request. For 60
// bytes the block of 100 wastes 40 and is taken. For 40 it would waste 60, so a new block is made.
TEST(TdeAudioIO, ReusesTheClosestFreeBlockThatWastesLessThanItGives) {
  TPoolProbe pool(nullptr);
  std::uint8_t* b100 = pool.AllocBlock(100);
  std::uint8_t* b50 = pool.AllocBlock(50);
  std::uint8_t* b30 = pool.AllocBlock(30);
  std::uint8_t* b31 = pool.AllocBlock(31);
  std::memset(b100, 0xAB, 100);  // the whole requested size is the caller's
  for (std::uint8_t* block : {b100, b50, b30, b31}) pool.ReleaseBlock(block);
  EXPECT_EQ(pool.AllocBlock(50), b50);  // an exact fit is taken at once
  // The blocks of 30 and 31 both fit, with a surplus of 1 and 2.
  EXPECT_EQ(pool.AllocBlock(29), b30);  // the smallest surplus
  std::uint8_t* fresh = pool.AllocBlock(40);  // 100 would waste more than it gives, 31 is too small
  EXPECT_NE(fresh, b100);
  EXPECT_NE(fresh, b31);
  EXPECT_EQ(pool.AllocBlock(60), b100);
  // Four blocks are still handed out at this point. Their pointers must not be used afterwards,
  // but the pool goes on serving requests.
  pool.FreeAllBlocks();
  EXPECT_NE(pool.AllocBlock(16), nullptr);
}

struct AudioInTest : test::PulseTest {
  AudioInTest() {
    UseRecorderFormat(in);
    in.BeforeOpen = [this](TComponent*) { events += "<open"; };
    in.AfterOpen = [this](TComponent*) { events += "open>"; };
    in.BeforeClose = [this](TComponent*) { events += "<close"; };
    in.AfterClose = [this](TComponent*) { events += "close>"; };
  }
  std::string events;  // outlives the component, whose destruction still reports
  TdeAudioIn in{nullptr};
};

TEST_F(AudioInTest, CapturesThePlayedToneForObserversAndTheLevelSource) {
  TdeAudioControlSource levels(nullptr);
  levels.SetAudioSource(&in);
  int loudest = 0;
  // LeftPeak describes one block, so the maximum over the whole capture is gathered here.
  levels.OnDataChanged = [&](TComponent*) { loudest = std::max<int>(loudest, levels.LeftPeak()); };
  std::vector<std::int16_t> captured;
  std::vector<std::int32_t> sizes;
  in.OnAudioRecorded = [&](TComponent* sender, const void* data, std::int32_t size) {
    EXPECT_EQ(sender, &in);
    EXPECT_EQ(data, in.LastData());
    sizes.push_back(size);
    test::AppendSamples(captured, data, std::size_t(size));
  };
  in.Loaded();  // AutoOpen
  ASSERT_TRUE(in.Active());
  // A frame is four bytes, and 22050 / 4 leaves two over: 5512 frames make 22048 bytes.
  EXPECT_EQ(in.BufferSize(), 22048u);  // 22050 trimmed to whole frames
  auto player = fDaemon->Play(test::StereoTone(3.0, 1000, 16000));
  // Waits for one second of sounding frames out of the three that are played, which leaves time
  // for capture to start late.
  PumpUntil([&] { return test::MeasureTone(captured).SoundingFrames >= 44100; });
  player->End();

  test::ExpectStereoTone(captured, 1000, 16000);
  for (std::int32_t size : sizes) EXPECT_EQ(size, 22048);
  EXPECT_EQ(in.LastDataSize(), 22048);
  EXPECT_NEAR(loudest, 16000, 600);  // after resampling to 48000
  in.SetActive(false);
  EXPECT_EQ(events, "<openopen><closeclose>");
}

TEST_F(AudioInTest, MovesBetweenStatesOnlyWhenTheValueChanges) {
  in.SetActive(false);
  EXPECT_EQ(events, "");
  in.SetActive(true);
  in.SetActive(true);
  EXPECT_EQ(events, "<openopen>");
  // The size is refused while active, unlike the buffer count below, which is stored for later.
  EXPECT_EQ(test::ErrorMessageOf([&] { in.SetBufferSize(1000); }), "Cannot perform this action while active.");
  EXPECT_EQ(in.BufferSize(), 22048u);
  // A single buffer is refused with the text used for bad sizes, and the count stays at its
  // default of four.
  EXPECT_EQ(test::ErrorMessageOf([&] { in.SetBufferCount(1); }), "Invalid input buffer size.");
  EXPECT_EQ(in.BufferCount(), 4);
  in.SetBufferCount(2);  // taken while active, used at the next opening
  in.SetActive(false);
  in.SetActive(false);
  EXPECT_EQ(events, "<openopen><closeclose>");
  EXPECT_EQ(in.Handle(), nullptr);
  // Taken now that the device is closed. 8820 bytes are 2205 frames, or 50 milliseconds.
  in.SetBufferSize(8820);
  in.SetActive(true);
  int blocks = 0;
  in.OnAudioRecorded = [&](TComponent*, const void*, std::int32_t size) {
    EXPECT_EQ(size, 8820);
    ++blocks;
  };
  PumpUntil([&] { return blocks >= 6; });  // two buffers keep cycling
  EXPECT_GE(blocks, 6);
}

// Without adjustment the size needs to hold whole samples, not whole frames. 22050 bytes are
// 176400 bits, which 16 divides, though half a stereo frame is left over. 22051 bytes leave 8 bits
// and are refused. With adjustment the size is cut to whole frames: 11025 becomes 11024 for two
// 8-bit channels.
TEST_F(AudioInTest, ChecksTheBufferSizeInBitsNotFrames) {
  const struct {
    bool autoAdjust;
    std::uint16_t channels;
    std::uint16_t bits;
    std::uint32_t size;
    std::uint32_t opened;  // 0: refused
  } cases[] = {
      {false, 2, 16, 22050, 22050},
      {false, 2, 8, 11025, 11025},
      {true, 2, 8, 11025, 11024},
      {false, 2, 16, 22051, 0},
      {true, 1, 16, 22051, 22050},
  };
  for (const auto& c : cases) {
    TdeAudioIn device(nullptr);
    device.SetFormat(test::WaveFormat(WAVE_FORMAT_PCM, c.channels, 44100, c.bits));
    device.AutoAdjustBufferSize = c.autoAdjust;
    device.SetBufferSize(c.size);
    bool opened = false;
    device.AfterOpen = [&](TComponent*) { opened = true; };
    // The size is checked here, at activation. SetBufferSize accepted it without complaint.
    const std::string message = test::ErrorMessageOf([&] { device.SetActive(true); });
    EXPECT_EQ(device.Active(), c.opened != 0) << c.size << " " << message;
    EXPECT_EQ(opened, c.opened != 0);
    if (c.opened) EXPECT_EQ(device.BufferSize(), c.opened);
    else EXPECT_EQ(message, "Invalid input buffer size.");
  }
}

TEST_F(AudioInTest, ReportsDeviceFailuresWithTheirContext) {
  in.DeviceID = 200;
  EXPECT_EQ(test::ErrorMessageOf([&] { in.SetActive(true); }), "Error opening audio device for input.\r\nBad device ID.");
  EXPECT_FALSE(in.Active());
  // BeforeOpen has fired by the time the device fails. AfterOpen and the closing events do not
  // follow.
  EXPECT_EQ(events, "<open");
  in.DeviceID = 255;
  in.Format().SetFormatTag(0x55);  // not PCM: device 0 through the mapper, which cannot make it
  EXPECT_EQ(test::ErrorMessageOf([&] { in.SetActive(true); }),
            "Error opening audio device for input.\r\nThe selected audio format is not supported on this machine.");
  EXPECT_FALSE(in.Active());
}

TEST_F(AudioInTest, ReportsLeftOverAfterClosingOrReopeningCauseNothing) {
  int blocks = 0;
  in.OnAudioRecorded = [&](TComponent*, const void*, std::int32_t) { ++blocks; };
  // Trimmed to 4408 bytes, about 25 milliseconds, so the four buffers fill well within the sleep
  // below.
  in.SetBufferSize(4410);
  in.SetActive(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // reports queue up unseen
  in.SetActive(false);
  // Reopened before any message is pumped, so that reports from the first opening are still
  // waiting and could be mistaken for new ones.
  in.SetActive(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  in.SetActive(false);
  EXPECT_EQ(ProcessMessages(std::chrono::milliseconds(100)), 0);
  EXPECT_EQ(blocks, 0);
  // Dropping the old reports must not harm a later opening: blocks arrive again.
  in.SetActive(true);
  PumpUntil([&] { return blocks >= 4; });
  EXPECT_GE(blocks, 4);
}

TEST_F(AudioInTest, AFailingObserverReachesTheMessageLoopAndCaptureGoesOn) {
  std::vector<std::string> log;
  test::TTestConsumer consumer("c", &log);
  consumer.Observer->SetSubject(&in);
  int failures = 0;
  consumer.OnReceived = [&] {
    // Five failures exceed the default of four buffers. If a failure kept its buffer from being
    // queued again, capture would stop before the fifth.
    if (failures < 5) {
      ++failures;
      throw EACMError("observer failed");
    }
  };
  in.SetBufferSize(4410);
  in.SetActive(true);
  int raised = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (log.size() < 8 && std::chrono::steady_clock::now() < deadline) {
    // The exception leaves ProcessMessages, so it is caught inside the loop and pumping resumes
    // with the next round.
    try {
      ProcessMessages(std::chrono::milliseconds(200));
    } catch (const EACMError& e) {
      EXPECT_STREQ(e.what(), "observer failed");
      ++raised;
    }
  }
  // As many exceptions came out of the message loop as the observer threw, so none was swallowed
  // or repeated.
  EXPECT_EQ(raised, 5);
  EXPECT_GE(log.size(), 8u);  // more failures than buffers, and blocks still arrive
}

TEST_F(AudioInTest, ItsListenersLetGoWhenItIsDestroyed) {
  TdeAudioControlSource levels(nullptr);
  {
    TdeAudioIn transient(nullptr);
    levels.SetAudioSource(&transient);
    // Left active on purpose, so that the destructor has an open device to close.
    transient.SetActive(true);
  }
  // The source outlives the device, so without this reset it would keep a dangling pointer.
  EXPECT_EQ(levels.AudioSource(), nullptr);
  EXPECT_EQ(ProcessMessages(std::chrono::milliseconds(50)), 0);
}

}  // namespace
}  // namespace pvx
