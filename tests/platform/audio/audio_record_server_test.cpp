#include "platform/audio/audio_record_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/audio/audio_player_server.h"
#include "tests/platform/audio/audio_test_signals.h"
#include "tests/platform/audio/pulse_test_daemon.h"

namespace pvx {
namespace {

class AudioRecordServerTest : public test::PulseTest {};

// Pumps the servers' events for a while, or until done() holds.
void Pump(double seconds, const std::vector<std::function<void()>>& pumps,
          const std::function<bool()>& done = [] { return false; }) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    for (const auto& pump : pumps) pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The name shown of the device chosen; empty while none is chosen or it is away.
std::string ChosenName(TAudioRecord2& record) {
  for (const TAudioRecord2::TDevice& device : record.Devices())
    if (device.ID == record.ChosenDevice()) return device.Name;
  return {};
}

// Selects the device whose shown name is the one given.
void SelectNamed(TAudioRecord2& record, const std::string& name) {
  for (const TAudioRecord2::TDevice& device : record.Devices())
    if (device.Name == name) return record.SelectDeviceByName(device.ID);
  FAIL() << "no device " << name;
}

// Selects the monitor of the test sink, the device that hears what is played.
void SelectMonitor(TAudioRecord2& record) { SelectNamed(record, "Monitor of Null Output"); }

// Plays seconds of 440 Hz tone into the test sink, started at once; the caller pumps.
class TTonePlayer {
public:
  explicit TTonePlayer(double seconds) : fTone(test::SineSamples(44100, 2, seconds, 440, 0.5)) {
    fPlayer.SetFormat(44100, 2);
    fPlayer.OnEndArrayPlay = [this] { Feed(); };
    fPlayer.OnRequestOnLoadArray = [this] { Feed(); };
    fPlayer.OnEndPlay = [this] { fEnded = true; };
    fPlayer.Play();
    Feed();
    Feed();
  }
  void Pump() { fPlayer.ProcessEvents(); }
  int LastError() const { return fPlayer.LastError(); }
  bool Ended() const { return fEnded; }

private:
  void Feed() {
    const std::size_t step = static_cast<std::size_t>(fPlayer.BytesForMs(200) / 2);
    const std::size_t n = std::min(step, fTone.size() - fAt);
    fPlayer.QueueBlock(SamplesToBlock({fTone.data() + fAt, n}));
    fAt += n;
  }
  std::vector<std::int16_t> fTone;
  std::size_t fAt = 0;
  bool fEnded = false;
  TAudioPlayer2 fPlayer;
};

// The first reading picks the monitor of the default sink: what the sound card plays.
TEST_F(AudioRecordServerTest, ListsSourcesWithTheMonitorCurrent) {
  TAudioRecord2 record;
  EXPECT_EQ(record.ChosenDevice(), test::TPulseTestDaemon::kMonitor);
  EXPECT_EQ(ChosenName(record), "Monitor of Null Output");
  ASSERT_GE(record.MixerLineCount(), 1);
  int selectedLines = 0;
  for (int line = 1; line <= record.MixerLineCount(); ++line) {
    record.SelectMixerLine(line);
    EXPECT_FALSE(record.MixerLineName().empty());
    selectedLines += record.MixerLineSelected() != 0;
  }
  EXPECT_EQ(selectedLines, 1);
  record.SelectMixerLine(1);
  record.SetMixerLineSelected(-1);
  EXPECT_NE(record.MixerLineSelected(), 0);

  for (const char* device : {"", "pvxnosuchsource"}) {
    record.SelectDeviceByName(device);
    EXPECT_EQ(ChosenName(record), "");
    EXPECT_EQ(record.MixerLineCount(), 0);
    EXPECT_EQ(record.LastControlIndex(), -1);
    record.SetVolume(100);  // ignored
    record.Start();
    EXPECT_NE(record.LastError(), 0);
  }
}

// Volume, balance and the mute switch reach the server and read back.
TEST_F(AudioRecordServerTest, MixerControlsReadBack) {
  TAudioRecord2 record;
  SelectMonitor(record);
  ASSERT_NE(record.HasVolume(), 0);
  ASSERT_NE(record.HasBalance(), 0);
  for (int volume : {65535, 32768, 0, 40000}) {
    record.SetVolume(volume);
    EXPECT_NEAR(record.Volume(), volume, 2);
  }
  for (int balance : {50, 25, 100, 0, 50}) {
    record.SetBalance(balance);
    EXPECT_NEAR(record.Balance(), balance, 1);
    EXPECT_NEAR(record.Volume(), 40000, 2) << "balance keeps the volume";
  }
  ASSERT_EQ(record.LastControlIndex(), 0);
  EXPECT_EQ(record.ControlName(0), "Mute");
  for (const TControlValue& value : {TControlValue(true), TControlValue(false), TControlValue(1)}) {
    record.SetControlValue(0, value);
    const bool expected = std::holds_alternative<bool>(value) ? std::get<bool>(value) : std::get<int>(value) != 0;
    EXPECT_EQ(std::get<bool>(record.GetControlValue(0)), expected);
  }
  record.SetControlValue(0, false);
  record.SetVolume(65535);
}

// A tone played into the sink comes back from its monitor in whole blocks, numbered from 1.
TEST_F(AudioRecordServerTest, CapturesWhatIsPlayed) {
  TAudioRecord2 record;
  SelectMonitor(record);
  record.SetVolume(65535);
  ASSERT_TRUE(record.SetFormat(44100, 2));
  record.SetBlockSize(record.BytesForMs(200));
  std::vector<int> numbers;
  std::vector<std::int16_t> captured;
  bool sizesRight = true;
  record.OnEndArrayRecord = [&](int number) {
    numbers.push_back(number);
    const TAudioBlock block = record.GetBlock();
    sizesRight = sizesRight && block.size() == 35280u;
    const auto samples = BlockSamples(block);
    captured.insert(captured.end(), samples.begin(), samples.end());
  };
  record.Start();
  ASSERT_EQ(record.LastError(), 0);
  TTonePlayer player(1.0);
  ASSERT_EQ(player.LastError(), 0);
  // A sink that has just started may hand its sound over late, but it hands all of it over.
  Pump(10, {[&] { player.Pump(); }, [&] { record.ProcessEvents(); }},
       [&] { return player.Ended() && numbers.size() >= 8; });
  record.Stop();
  const std::size_t blocks = numbers.size();
  Pump(0.3, {[&] { record.ProcessEvents(); }});
  EXPECT_EQ(numbers.size(), blocks) << "no blocks after Stop";

  ASSERT_GE(numbers.size(), 8u);
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int>(i) + 1);
  EXPECT_TRUE(sizesRight);
  EXPECT_NEAR(test::ToneFrequency(captured, 44100, 2), 440, 5);
  EXPECT_NEAR(PeakLevels(captured, 2).Left, 16384, 400);
}

// The sound captured up to a stop that was not yet announced as a block is taken out, with no event: the last
// fraction of a block, and also all that the server captured while the owner was kept from its calls (a busy
// machine). A tone played from start to end meanwhile is whole in the remainder.
TEST_F(AudioRecordServerTest, TheRemainderHoldsAllCapturedUpToTheStop) {
  TAudioRecord2 record;
  SelectMonitor(record);
  ASSERT_TRUE(record.SetFormat(44100, 2));
  record.SetBlockSize(record.BytesForMs(1000));
  int events = 0;
  record.OnEndArrayRecord = [&](int) { ++events; };
  record.Start();
  ASSERT_EQ(record.LastError(), 0);
  Pump(10, {[&] { record.ProcessEvents(); }}, [&] { return events > 0; });
  ASSERT_EQ(events, 1);

  // The owner does not call while a tone plays from start to end on the sound card.
  auto player = fDaemon->Play(test::StereoTone(1.5, 1000, 12000));
  ASSERT_TRUE(test::WaitUntil([&] { return player->Exited(); }));
  const TAudioBlock remainder = record.TakeRemainder();
  record.Stop();
  EXPECT_EQ(events, 1);
  EXPECT_EQ(remainder.size() % 4, 0u) << "whole frames";
  const auto samples = BlockSamples(remainder);
  const test::TToneRuns tone =
      test::MeasureToneRuns(std::vector<std::int16_t>(samples.begin(), samples.end()), 44100, 2);
  EXPECT_NEAR(tone.SoundingSeconds, 1.5, 0.05) << tone.Gaps << " gaps";
  EXPECT_TRUE(record.TakeRemainder().empty()) << "taken once";
}

// With voice activation, silence yields no blocks; the tone does.
TEST_F(AudioRecordServerTest, VoiceActivationWaitsForSound) {
  TAudioRecord2 record;
  SelectMonitor(record);
  record.SetVolume(65535);
  record.SetFormat(22050, 1);
  record.SetBlockSize(record.BytesForMs(100));
  record.SetVoiceActivated(-1);
  record.SetVoiceAttackTime(50);
  record.SetVoiceReleaseTime(200);
  record.SetVoiceAttackLevel(-30);
  record.SetVoiceReleaseLevel(-30);
  int blocks = 0;
  record.OnEndArrayRecord = [&](int) { ++blocks; };
  record.Start();
  ASSERT_EQ(record.LastError(), 0);
  Pump(0.8, {[&] { record.ProcessEvents(); }});
  EXPECT_EQ(blocks, 0) << "silence is not recorded";
  TTonePlayer player(1.0);
  Pump(10, {[&] { player.Pump(); }, [&] { record.ProcessEvents(); }}, [&] { return player.Ended() && blocks >= 10; });
  Pump(0.5, {[&] { record.ProcessEvents(); }});
  // One second of tone and the release time, give or take a block.
  EXPECT_NEAR(blocks, 12, 2);
}

// What the sound server lists of a kind ("source-outputs", "sink-inputs", "clients"), as pactl reads it.
std::string ServerList(const std::string& kind) { return test::RunCommand("pactl list " + kind + " 2>&1").Output; }

// The recording and the playback stream leave the sound server as soon as they stop, without any further
// call; the connections carry the program's name.
TEST_F(AudioRecordServerTest, StreamsLeaveTheServerAtStop) {
  TAudioRecord2 record;
  SelectMonitor(record);
  record.SetFormat(44100, 2);
  record.Start();
  ASSERT_EQ(record.LastError(), 0);
  TAudioPlayer2 player;
  player.SetFormat(44100, 2);
  player.QueueBlock(SamplesToBlock(test::SineSamples(44100, 2, 2.0, 440, 0.5)));
  player.Play();
  ASSERT_EQ(player.LastError(), 0);
  record.ProcessEvents();
  player.ProcessEvents();
  EXPECT_NE(ServerList("source-outputs").find("media.name = \"Recording\""), std::string::npos);
  EXPECT_NE(ServerList("sink-inputs").find("media.name = \"Playback\""), std::string::npos);
  const std::string clients = ServerList("clients");
  EXPECT_NE(clients.find("application.name = \"Corvanta\""), std::string::npos) << clients;
  EXPECT_EQ(clients.find("application.name = \"pvx\""), std::string::npos) << clients;

  record.Stop();
  player.Stop();
  EXPECT_EQ(ServerList("source-outputs").find("\"Recording\""), std::string::npos);
  EXPECT_EQ(ServerList("sink-inputs").find("\"Playback\""), std::string::npos);
}

// Devices chosen while no server ran are no choice: once one runs, its default device records.
TEST_F(AudioRecordServerTest, ADeviceChosenBeforeTheServerRanGivesWayToItsDefault) {
  fDaemon->End();
  TAudioRecord2 record;
  EXPECT_FALSE(record.ServerRunning());
  EXPECT_TRUE(record.Devices().empty());
  EXPECT_EQ(record.ChosenDevice(), "");
  record.Start();
  EXPECT_EQ(record.LastError(), TAudioRecord2::kNoServer);
  ASSERT_TRUE(fDaemon->Start()) << fDaemon->Why();
  EXPECT_TRUE(record.ServerRunning());
  record.Start();
  EXPECT_EQ(record.LastError(), 0);
  EXPECT_EQ(ChosenName(record), "Monitor of Null Output");
  record.Stop();
}

// The chosen device stays chosen while a device listed before it goes away, and while it is away itself;
// Start says so, and the server's default device is the chosen one after.
TEST_F(AudioRecordServerTest, AChosenDeviceStaysChosenWhileOthersComeAndGo) {
  struct TModules {
    test::TPulseTestDaemon& Daemon;
    std::vector<std::string> Loaded;
    ~TModules() {
      for (const std::string& module : Loaded) Daemon.UnloadModule(module);
    }
  } modules{*fDaemon, {}};
  for (const char* name : {"pvxfirst", "pvxsecond"}) {
    modules.Loaded.push_back(fDaemon->LoadModule(std::string("module-null-sink rate=44100 sink_name=") + name +
                                                 " sink_properties=device.description=" + name));
    ASSERT_FALSE(modules.Loaded.back().empty());
  }
  TAudioRecord2 record;
  ASSERT_NO_FATAL_FAILURE(SelectNamed(record, "Monitor of pvxsecond"));
  ASSERT_TRUE(fDaemon->UnloadModule(modules.Loaded[0]));

  auto tone = fDaemon->Play(test::StereoTone(10.0, 660, 12000), "pvxsecond");
  std::vector<std::int16_t> captured;
  record.OnEndArrayRecord = [&](int) {
    const TAudioBlock block = record.GetBlock();
    const auto samples = BlockSamples(block);
    captured.insert(captured.end(), samples.begin(), samples.end());
  };
  ASSERT_TRUE(record.SetFormat(44100, 2));
  record.SetBlockSize(record.BytesForMs(200));
  record.Start();
  ASSERT_EQ(record.LastError(), 0);
  EXPECT_EQ(ChosenName(record), "Monitor of pvxsecond");
  Pump(10, {[&] { record.ProcessEvents(); }}, [&] { return test::MeasureTone(captured).SoundingFrames >= 44100; });
  record.Stop();
  std::vector<std::int16_t> left;
  for (std::size_t i = 0; i < captured.size(); i += 2) left.push_back(captured[i]);
  EXPECT_NEAR(test::DominantFrequency(left, 44100), 660, 2) << "another device was recorded";

  ASSERT_TRUE(fDaemon->UnloadModule(modules.Loaded[1]));
  modules.Loaded.clear();
  tone.reset();
  EXPECT_EQ(record.ChosenDevice(), "pvxsecond.monitor");
  EXPECT_EQ(ChosenName(record), "") << "it is not listed";
  record.Start();
  EXPECT_EQ(record.LastError(), TAudioRecord2::kNoDevice) << "a silent take of another device";
  record.Start();
  EXPECT_EQ(record.LastError(), 0);
  EXPECT_EQ(ChosenName(record), "Monitor of Null Output");
  record.Stop();
}

// Without a server there are no devices and capture does not start.
TEST(AudioRecordServerWithoutDaemon, NoServerGivesAnError) {
  const char* old = std::getenv("PULSE_SERVER");
  const std::string saved = old ? old : "";
  setenv("PULSE_SERVER", "unix:/nonexistent/pvx-no-server", 1);
  TAudioRecord2 record;
  EXPECT_TRUE(record.Devices().empty());
  EXPECT_EQ(record.ChosenDevice(), "");
  EXPECT_EQ(record.MixerLineCount(), 0);
  record.SetVolume(1000);
  record.SetBalance(10);
  record.SetControlValue(0, true);
  record.Start();
  EXPECT_NE(record.LastError(), 0);
  record.ProcessEvents();
  EXPECT_TRUE(record.GetBlock().empty());
  EXPECT_FALSE(record.SetFormat(44100, 0));
  if (old) setenv("PULSE_SERVER", saved.c_str(), 1);
  else unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace pvx
