#include "platform/audio/audio_player_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/platform/audio/audio_test_signals.h"
#include "tests/platform/audio/pulse_test_daemon.h"

namespace pvx {
namespace {

class AudioPlayerServerTest : public test::PulseTest {};

// Feeds the player the way the recorder's playback does: two blocks ahead, one more per event, an
// empty block once the sound is used up.
struct TFeeder {
  TFeeder(TAudioPlayer2& player, std::vector<TAudioBlock> blocks) : Player(player), Blocks(std::move(blocks)) {}

  TAudioPlayer2& Player;
  std::vector<TAudioBlock> Blocks;
  std::size_t Next = 0;
  int EndArrayPlays = 0, Requests = 0, EndPlays = 0;
  std::vector<std::int64_t> Positions;
  int LoudestLevel = 0;

  void Feed() { Player.QueueBlock(Next < Blocks.size() ? Blocks[Next++] : TAudioBlock{}); }
  // Connects the events, starts the player and queues two blocks ahead.
  void Start() {
    Connect();
    Player.Play();
    ASSERT_EQ(Player.LastError(), 0);
    Feed();
    Feed();
  }
  void Connect() {
    Player.OnEndArrayPlay = [this] { ++EndArrayPlays, Feed(); };
    Player.OnRequestOnLoadArray = [this] { ++Requests, Feed(); };
    Player.OnEndPlay = [this] { ++EndPlays; };
    Player.OnTimer = [this](std::int64_t samples, int left, int right) {
      Positions.push_back(samples);
      LoudestLevel = std::max({LoudestLevel, left, right});
    };
  }
  // Pumps the player's events until it ends or seconds pass.
  void Run(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (EndPlays == 0 && std::chrono::steady_clock::now() < deadline) {
      Player.ProcessEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

std::vector<TAudioBlock> ToneBlocks(int rate, int channels, double seconds, int blockMs) {
  const auto tone = test::SineSamples(rate, channels, seconds, 440, 0.5);
  const std::size_t step = static_cast<std::size_t>(PcmBytesForMs(rate, channels, blockMs) / 2);
  std::vector<TAudioBlock> blocks;
  for (std::size_t at = 0; at < tone.size(); at += step)
    blocks.push_back(SamplesToBlock({tone.data() + at, std::min(step, tone.size() - at)}));
  return blocks;
}

// A second of tone reaches the sound card whole: every block is reported, the run ends once, the position
// counts the frames heard, and the monitor of the sink hears 440 Hz.
TEST_F(AudioPlayerServerTest, PlaysQueuedBlocksToTheEnd) {
  const std::string captured = fDaemon->File("played.raw");
  test::TChildProcess recorder({"parec", std::string("--device=") + test::TPulseTestDaemon::kMonitor,
                                "--format=s16le", "--rate=44100", "--channels=2", "--raw"},
                               captured, fDaemon->File("parec.log"));
  const auto capturedBytes = [&] {
    std::error_code missing;
    const auto size = std::filesystem::file_size(captured, missing);
    return missing ? std::uintmax_t(0) : size;
  };
  ASSERT_TRUE(test::WaitUntil([&] { return capturedBytes() > 0; })) << "the monitor is heard";

  TAudioPlayer2 player;
  ASSERT_TRUE(player.SetFormat(44100, 2));
  EXPECT_EQ(player.BytesForMs(200), 35280);
  TFeeder feeder(player, ToneBlocks(44100, 2, 1.0, 200));
  ASSERT_NO_FATAL_FAILURE(feeder.Start());
  feeder.Run(10);
  // The monitor has delivered the end of the run once it delivered some more after it.
  const std::uintmax_t atEnd = capturedBytes();
  EXPECT_TRUE(test::WaitUntil([&] { return capturedBytes() >= atEnd + 44100 * 4 * 3 / 10; }));
  recorder.End();

  EXPECT_EQ(feeder.EndPlays, 1);
  EXPECT_EQ(feeder.EndArrayPlays, 5);
  EXPECT_GE(feeder.Requests, 1) << "the end is found by asking for more";
  EXPECT_NEAR(static_cast<double>(player.Position()), 44100, 4410);
  EXPECT_EQ(player.SamplesToMs(player.Position()), player.Position() * 1000 / 44100);
  ASSERT_FALSE(feeder.Positions.empty());
  EXPECT_TRUE(std::is_sorted(feeder.Positions.begin(), feeder.Positions.end()));
  EXPECT_NEAR(feeder.LoudestLevel, 16384, 200);
  EXPECT_NEAR(test::ToneFrequency(test::BytesToSamples(test::ReadFileBytes(captured)), 44100, 2), 440, 5);
}

// Stop ends a run at once without an end event, and a new Play counts from 0 again.
TEST_F(AudioPlayerServerTest, StopsQuietlyAndRestarts) {
  TAudioPlayer2 player;
  ASSERT_TRUE(player.SetFormat(22050, 1));
  TFeeder feeder(player, ToneBlocks(22050, 1, 3.0, 200));
  ASSERT_NO_FATAL_FAILURE(feeder.Start());
  feeder.Run(0.6);
  player.Stop();
  const std::int64_t stoppedAt = player.Position();
  EXPECT_GT(stoppedAt, 0);
  EXPECT_LT(stoppedAt, 22050);
  feeder.Run(0.2);
  EXPECT_EQ(feeder.EndPlays, 0);
  EXPECT_EQ(player.Position(), stoppedAt) << "the position of the stopped run stays";

  // A block queued before Play is played by it; the last two blocks of the tone are left.
  feeder.Next = feeder.Blocks.size() - 2;
  feeder.Feed();
  player.Play();
  ASSERT_EQ(player.LastError(), 0);
  EXPECT_EQ(player.Position(), 0);
  feeder.Run(5);
  EXPECT_EQ(feeder.EndPlays, 1);
  EXPECT_NEAR(static_cast<double>(player.Position()), 2 * 4410, 441);
}

// A pause ends the run as Stop does but holds the server's stream, silenced, for the next run, which counts
// from 0 again and plays to its end; Stop lets the stream go.
TEST_F(AudioPlayerServerTest, PauseHoldsTheStreamForTheNextRun) {
  TAudioPlayer2 player;
  ASSERT_TRUE(player.SetFormat(44100, 2));
  TFeeder feeder(player, ToneBlocks(44100, 2, 3.0, 200));
  ASSERT_NO_FATAL_FAILURE(feeder.Start());
  feeder.Run(0.6);
  player.Pause();
  const std::int64_t pausedAt = player.Position();
  EXPECT_GT(pausedAt, 0);
  EXPECT_LT(pausedAt, 44100);
  const auto inputs = [] { return test::RunCommand("pactl list sink-inputs 2>&1").Output; };
  EXPECT_NE(inputs().find("Corked: yes"), std::string::npos) << inputs();
  feeder.Run(0.2);
  EXPECT_EQ(feeder.EndPlays, 0);
  EXPECT_EQ(player.Position(), pausedAt) << "the position of the paused run stays";

  feeder.Next = feeder.Blocks.size() - 2;
  feeder.Positions.clear();
  player.Play();
  ASSERT_EQ(player.LastError(), 0);
  EXPECT_EQ(player.Position(), 0);
  feeder.Feed();
  feeder.Feed();
  feeder.Run(5);
  EXPECT_EQ(feeder.EndPlays, 1);
  EXPECT_NEAR(static_cast<double>(player.Position()), 2 * 8820, 882);
  EXPECT_TRUE(std::is_sorted(feeder.Positions.begin(), feeder.Positions.end()));
  EXPECT_EQ(inputs().find("\"Playback\""), std::string::npos) << "the ended run let its stream go";

  feeder.Next = 0;
  ASSERT_NO_FATAL_FAILURE(feeder.Start());
  feeder.Run(0.3);
  player.Pause();
  player.Stop();
  EXPECT_EQ(inputs().find("\"Playback\""), std::string::npos) << "Stop lets a held stream go";
}

// Without a server the start fails with an error, and the player stays usable.
TEST(AudioPlayerServerWithoutDaemon, NoServerGivesAnError) {
  const char* old = std::getenv("PULSE_SERVER");
  const std::string saved = old ? old : "";
  setenv("PULSE_SERVER", "unix:/nonexistent/pvx-no-server", 1);
  TAudioPlayer2 player;
  player.QueueBlock(TAudioBlock(400, 0));
  player.Play();
  EXPECT_NE(player.LastError(), 0);
  player.ProcessEvents();
  EXPECT_EQ(player.Position(), 0);
  player.Stop();
  EXPECT_FALSE(player.SetFormat(44100, 3));
  EXPECT_FALSE(player.SetFormat(0, 2));
  if (old) setenv("PULSE_SERVER", saved.c_str(), 1);
  else unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace pvx
