#include "platform/audio/wave_in.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "tests/platform/audio/audio_test_signals.h"
#include "tests/platform/audio/pulse_test_daemon.h"

namespace pvx {
namespace {

TWaveFormatEx CdFormat() { return TWaveFormatEx{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0}; }

// A window that collects the buffers the device returns.
struct TCollector {
  TCollector() : Window(AllocateHWnd([this](TMessage& m) {
    if (m.Msg == MM_WIM_DATA) Returned.push_back(reinterpret_cast<TWaveHdr*>(m.LParam));
  })) {}
  ~TCollector() { DeallocateHWnd(Window); }
  HWND Window;
  std::vector<TWaveHdr*> Returned;
};

struct TBuffer {
  explicit TBuffer(std::uint32_t size) : Data(size) {
    Header.lpData = Data.data();
    Header.dwBufferLength = size;
  }
  std::vector<std::uint8_t> Data;
  TWaveHdr Header{};
};

using WaveInTest = test::PulseTest;

// Opens the wave mapper in CD format, reporting to the collector, with four buffers of 50 ms queued.
void OpenWithBuffers(HWAVEIN& device, TCollector& collector, std::vector<std::unique_ptr<TBuffer>>& buffers) {
  const TWaveFormatEx format = CdFormat();
  ASSERT_EQ(waveInOpen(&device, WAVE_MAPPER, &format, collector.Window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  for (int i = 0; i < 4; ++i) {
    buffers.push_back(std::make_unique<TBuffer>(8820));
    ASSERT_EQ(waveInPrepareHeader(device, &buffers.back()->Header, sizeof(TWaveHdr)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(device, &buffers.back()->Header, sizeof(TWaveHdr)), MMSYSERR_NOERROR);
  }
}

TEST_F(WaveInTest, CapturesWhatTheSoundCardPlaysBufferByBuffer) {
  TCollector collector;
  HWAVEIN device = nullptr;
  std::vector<std::unique_ptr<TBuffer>> buffers;
  ASSERT_NO_FATAL_FAILURE(OpenWithBuffers(device, collector, buffers));
  EXPECT_EQ(waveInAddBuffer(device, &buffers[0]->Header, sizeof(TWaveHdr)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveInUnprepareHeader(device, &buffers[0]->Header, sizeof(TWaveHdr)), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  auto player = fDaemon->Play(test::StereoTone(3.0, 1000, 16000));

  std::vector<std::int16_t> captured;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (test::MeasureTone(captured).SoundingFrames < 44100 && std::chrono::steady_clock::now() < deadline) {
    ProcessMessages(std::chrono::milliseconds(200));
    for (TWaveHdr* header : collector.Returned) {
      ASSERT_EQ(header->dwBytesRecorded, header->dwBufferLength);
      ASSERT_TRUE(header->dwFlags & WHDR_DONE);
      ASSERT_FALSE(header->dwFlags & WHDR_INQUEUE);
      test::AppendSamples(captured, header->lpData, header->dwBytesRecorded);
      ASSERT_EQ(waveInAddBuffer(device, header, sizeof(TWaveHdr)), MMSYSERR_NOERROR);
    }
    collector.Returned.clear();
  }
  player->End();
  test::ExpectStereoTone(captured, 1000, 16000);

  // The buffers handed back last may all be filled again by now (a busy machine takes its time over the
  // checks above); one longer than all the device holds back is still queued when the close comes.
  buffers.push_back(std::make_unique<TBuffer>(20 * 176400));
  ASSERT_EQ(waveInPrepareHeader(device, &buffers.back()->Header, sizeof(TWaveHdr)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInAddBuffer(device, &buffers.back()->Header, sizeof(TWaveHdr)), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(device), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  for (auto& buffer : buffers) {
    EXPECT_FALSE(buffer->Header.dwFlags & WHDR_INQUEUE);
    EXPECT_EQ(waveInUnprepareHeader(device, &buffer->Header, sizeof(TWaveHdr)), MMSYSERR_NOERROR);
    EXPECT_FALSE(buffer->Header.dwFlags & WHDR_PREPARED);
  }
  EXPECT_EQ(waveInAddBuffer(device, &buffers[0]->Header, sizeof(TWaveHdr)), WAVERR_UNPREPARED);
  ASSERT_EQ(waveInClose(device), MMSYSERR_NOERROR);
  // The buffers the reset returned are not reported once the device is closed.
  collector.Returned.clear();
  ProcessMessages(std::chrono::milliseconds(100));
  EXPECT_TRUE(collector.Returned.empty());
}

// A window's thread that is busy (a loaded machine, a slow encoder) hands the buffers back late; what the
// sound card played meanwhile waits for them instead of being lost, so a recording is as long as it ran.
TEST_F(WaveInTest, KeepsWhatArrivesWhileNoBufferIsQueued) {
  TCollector collector;
  HWAVEIN device = nullptr;
  std::vector<std::unique_ptr<TBuffer>> buffers;
  ASSERT_NO_FATAL_FAILURE(OpenWithBuffers(device, collector, buffers));
  auto player = fDaemon->Play(test::StereoTone(30.0, 1000, 16000));
  std::size_t bytes = 0;
  const auto handBack = [&] {
    ProcessMessages(std::chrono::milliseconds(50));
    for (TWaveHdr* header : collector.Returned) {
      bytes += header->dwBytesRecorded;
      ASSERT_EQ(waveInAddBuffer(device, header, sizeof(TWaveHdr)), MMSYSERR_NOERROR);
    }
    collector.Returned.clear();
  };
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  // Timed from the first buffer back, once the sound flows.
  const auto flowing = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (bytes == 0 && std::chrono::steady_clock::now() < flowing) ASSERT_NO_FATAL_FAILURE(handBack());
  ASSERT_GT(bytes, 0u);
  const auto start = std::chrono::steady_clock::now();
  const std::size_t first = bytes;
  // The three buffers still queued hold 0.15 s; the thread then does not look at its messages for 1.5 s.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // Everything since arrives, give or take what is still on its way from the server.
  const auto behind = [&] {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return elapsed - double(bytes - first) / CdFormat().nAvgBytesPerSec;
  };
  const auto deadline = start + std::chrono::seconds(15);
  while (behind() > 0.5 && std::chrono::steady_clock::now() < deadline) ASSERT_NO_FATAL_FAILURE(handBack());
  EXPECT_LE(behind(), 0.5) << "seconds of sound lost";
  player->End();
  ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

// Buffers the device returns while the test sink plays a tone, handed back at once; true once a second of
// the tone was heard.
bool HearTone(HWAVEIN device, TCollector& collector, test::TPulseTestDaemon& daemon,
              const std::string& sink = test::TPulseTestDaemon::kSink) {
  auto player = daemon.Play(test::StereoTone(20.0, 1000, 16000), sink);
  std::vector<std::int16_t> captured;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (test::MeasureTone(captured).SoundingFrames < 44100 && std::chrono::steady_clock::now() < deadline) {
    ProcessMessages(std::chrono::milliseconds(100));
    for (TWaveHdr* header : collector.Returned) {
      test::AppendSamples(captured, header->lpData, header->dwBytesRecorded);
      waveInAddBuffer(device, header, sizeof(TWaveHdr));
    }
    collector.Returned.clear();
  }
  return test::MeasureTone(captured).SoundingFrames >= 44100;
}

// A device whose sound server goes away connects again by itself once a server is back, and fills the
// buffers it holds; while no server is there it still closes at once.
TEST_F(WaveInTest, KeepsCapturingAcrossARestartOfTheServer) {
  TCollector collector;
  HWAVEIN device = nullptr;
  std::vector<std::unique_ptr<TBuffer>> buffers;
  ASSERT_NO_FATAL_FAILURE(OpenWithBuffers(device, collector, buffers));
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(HearTone(device, collector, *fDaemon));
  ASSERT_TRUE(fDaemon->Restart()) << fDaemon->Why();
  EXPECT_TRUE(HearTone(device, collector, *fDaemon)) << "nothing was heard after the restart";

  fDaemon->End();
  ProcessMessages(std::chrono::milliseconds(600));  // long enough for an attempt to reach it
  ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(fDaemon->Start()) << fDaemon->Why();
}

// The number of the newest connection the sound server has had; each listing is a connection of its own.
int NewestClient() {
  const std::string listing = test::RunCommand("pactl list short clients 2>&1").Output;
  int newest = -1;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) newest = std::max(newest, std::atoi(line.c_str()));
  return newest;
}

// A device whose source goes away (a headset unplugged) waits for the server to announce it again instead
// of connecting to the server over and over, and records again once it is back. Opened by number and by
// name alike.
TEST_F(WaveInTest, ADeviceWhoseSourceIsAwayWaitsForTheServerToAnnounceIt) {
  for (const bool byName : {false, true}) {
    SCOPED_TRACE(byName ? "opened by name" : "opened by number");
    const std::string load = "module-null-sink sink_name=pvxplug rate=44100";
    std::string module = fDaemon->LoadModule(load);
    ASSERT_FALSE(module.empty());
    TCollector collector;
    HWAVEIN device = nullptr;
    const TWaveFormatEx format = CdFormat();
    // The newest source is listed last.
    ASSERT_EQ(byName ? waveInOpenSource(&device, "pvxplug.monitor", &format, collector.Window, CALLBACK_WINDOW)
                     : waveInOpen(&device, waveInGetNumDevs() - 1, &format, collector.Window, 0, CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
    std::vector<std::unique_ptr<TBuffer>> buffers;
    for (int i = 0; i < 4; ++i) {
      buffers.push_back(std::make_unique<TBuffer>(8820));
      ASSERT_EQ(waveInPrepareHeader(device, &buffers.back()->Header, sizeof(TWaveHdr)), MMSYSERR_NOERROR);
      ASSERT_EQ(waveInAddBuffer(device, &buffers.back()->Header, sizeof(TWaveHdr)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
    ASSERT_TRUE(HearTone(device, collector, *fDaemon, "pvxplug"));

    ASSERT_TRUE(fDaemon->UnloadModule(module));
    const int before = NewestClient();
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
         std::chrono::steady_clock::now() < end;)
      ProcessMessages(std::chrono::milliseconds(100));
    EXPECT_LE(NewestClient() - before, 1) << "the device kept connecting to the server while its source was away";

    module = fDaemon->LoadModule(load);
    ASSERT_FALSE(module.empty());
    EXPECT_TRUE(HearTone(device, collector, *fDaemon, "pvxplug")) << "nothing was heard once the source was back";
    ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
    EXPECT_TRUE(fDaemon->UnloadModule(module));
  }
}

TEST_F(WaveInTest, RefusesUnknownDevicesFormatsAndFlags) {
  const TWaveFormatEx good = CdFormat();
  const std::uint32_t sources = waveInGetNumDevs();
  EXPECT_GE(sources, 1u);  // at least the null sink's monitor
  const struct {
    std::uint32_t device;
    TWaveFormatEx format;
    std::uint32_t flags;
    MMRESULT expected;
  } cases[] = {
      {sources, good, CALLBACK_WINDOW, MMSYSERR_BADDEVICEID},
      {0, good, CALLBACK_WINDOW, MMSYSERR_NOERROR},
      {WAVE_MAPPER, TWaveFormatEx{0x55, 2, 44100, 176400, 4, 16, 0}, CALLBACK_WINDOW, WAVERR_BADFORMAT},
      {0, TWaveFormatEx{0x55, 2, 44100, 176400, 4, 16, 0}, CALLBACK_WINDOW | WAVE_MAPPED, WAVERR_BADFORMAT},
      {WAVE_MAPPER, TWaveFormatEx{WAVE_FORMAT_PCM, 2, 44100, 176400, 2, 16, 0}, CALLBACK_WINDOW, WAVERR_BADFORMAT},
      {WAVE_MAPPER, TWaveFormatEx{WAVE_FORMAT_PCM, 2, 0, 0, 4, 16, 0}, CALLBACK_WINDOW, WAVERR_BADFORMAT},
      {WAVE_MAPPER, TWaveFormatEx{WAVE_FORMAT_IEEE_FLOAT, 1, 48000, 192000, 4, 32, 0}, CALLBACK_NULL, MMSYSERR_NOERROR},
      {WAVE_MAPPER, good, 0x30000, MMSYSERR_INVALFLAG},
  };
  for (const auto& c : cases) {
    HWAVEIN device = nullptr;
    EXPECT_EQ(waveInOpen(&device, c.device, &c.format, 0, 0, c.flags), c.expected) << c.device << " " << c.format.wFormatTag;
    EXPECT_EQ(device != nullptr, c.expected == MMSYSERR_NOERROR);
    if (device) {
      EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
    }
  }
  TBuffer empty(0);
  HWAVEIN device = nullptr;
  ASSERT_EQ(waveInOpen(&device, WAVE_MAPPER, &good, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInPrepareHeader(device, &empty.Header, sizeof(TWaveHdr)), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveInPrepareHeader(device, &empty.Header, 8), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

// Opened before any sound server runs (a program started at login), the mapper waits for one and captures
// once it is there; the numbered devices need a server that answers.
TEST_F(WaveInTest, TheMapperOpenedBeforeTheServerCapturesOnceItRuns) {
  fDaemon->End();
  EXPECT_EQ(waveInGetNumDevs(), 0u);
  const TWaveFormatEx format = CdFormat();
  HWAVEIN numbered = nullptr;
  EXPECT_EQ(waveInOpen(&numbered, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
  EXPECT_EQ(numbered, nullptr);
  TCollector collector;
  HWAVEIN device = nullptr;
  std::vector<std::unique_ptr<TBuffer>> buffers;
  OpenWithBuffers(device, collector, buffers);
  const bool started = fDaemon->Start();
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(started) << fDaemon->Why();
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  EXPECT_TRUE(HearTone(device, collector, *fDaemon)) << "nothing was heard once the server ran";
  ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

}  // namespace
}  // namespace pvx
