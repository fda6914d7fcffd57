// A private PulseAudio daemon for the audio tests: one null sink ("pvxnull", 44100 samples a second, 16-bit
// stereo, whose monitor hears what is played, "what the sound card plays"), reached through a socket in a
// temporary folder that PULSE_SERVER points at while it runs.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/pulse_context.h"
#include "tests/platform/audio/child_process.h"
#include "tests/support/test_support.h"

namespace pvx::test {

class TPulseTestDaemon {
public:
  static constexpr const char* kSink = "pvxnull";
  static constexpr const char* kMonitor = "pvxnull.monitor";

  TPulseTestDaemon() {
    fOldServer = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
    setenv("PULSE_SERVER", ("unix:" + fDir.File("native")).c_str(), 1);
    Start();
  }
  ~TPulseTestDaemon() {
    fKeepers.clear();
    fKeepAlive.reset();
    fDaemon.reset();
    if (fOldServer.empty()) unsetenv("PULSE_SERVER");
    else setenv("PULSE_SERVER", fOldServer.c_str(), 1);
  }
  TPulseTestDaemon(const TPulseTestDaemon&) = delete;
  TPulseTestDaemon& operator=(const TPulseTestDaemon&) = delete;

  bool Running() const { return fRunning; }
  // Ends the daemon, as a crash or a restart of the sound server does, and starts a new one on the same
  // socket; every client loses its connection.
  bool Restart() {
    End();
    return Start();
  }
  // Stops the daemon where it stands, as a hung or starved sound server that answers nobody (true), or lets
  // it go on (false).
  void Freeze(bool frozen) {
    if (fDaemon && fDaemon->Started()) kill(fDaemon->Pid(), frozen ? SIGSTOP : SIGCONT);
  }
  // Ends the daemon; Start brings one back on the same socket.
  void End() {
    fKeepers.clear();
    fKeepAlive.reset();
    fDaemon.reset();
    fRunning = false;
  }
  // Starts the daemon on the socket PULSE_SERVER names; false, saying why, when it does not come up.
  bool Start() {
    fRunning = false;
    const std::string home = fDir.File("home");
    const std::string runtime = fDir.File("runtime");
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::string socket = fDir.File("native");
    std::filesystem::remove(socket);
    // -n: no default script; no idle exit; no shared memory, which a sandbox may lack. As root the
    // daemon warns but runs in this per-user mode.
    fDaemon = std::make_unique<TChildProcess>(
        std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                                 "--disable-shm=yes", "--use-pid-file=no", "--system=false", "--log-target=stderr",
                                 "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                                 "-L", std::string("module-null-sink sink_name=") + kSink +
                                           " rate=44100 format=s16le channels=2"},
        "/dev/null", fDir.File("daemon.log"),
        std::vector<std::string>{"HOME=" + home, "XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + home});
    // Up to fifteen seconds on a busy machine, unless the daemon gives up first.
    for (int attempt = 0; attempt < 300 && !fDaemon->Exited(); ++attempt) {
      if (std::filesystem::exists(socket) && TPulseContext::Connect()) {
        // An idle null sink renders two seconds at a time, so its monitor would deliver in bursts; a
        // silent low-latency stream keeps it rendering in small steps, as a sound card does.
        fKeepAlive = std::make_unique<TChildProcess>(
            std::vector<std::string>{"pacat", "--raw", "--latency-msec=20", "/dev/zero"}, "/dev/null",
            fDir.File("pacat.log"));
        fRunning = true;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    fWhy = "no PulseAudio daemon could be started (is pulseaudio installed?): " + Log();
    return false;
  }

  const std::string& Why() const { return fWhy; }
  std::string Log() const {
    try {
      return ReadFileBytes(fDir.File("daemon.log"));
    } catch (...) {
      return "(no log)";
    }
  }
  std::string File(const std::string& name) const { return fDir.File(name); }

  // Runs pactl with the arguments against the daemon; its output, or nothing when it failed.
  std::optional<std::string> Control(const std::string& arguments) const {
    const TCommandResult result = RunCommand("pactl " + arguments + " 2>&1");
    if (result.Status != 0) return std::nullopt;
    return result.Output;
  }
  // Loads a module, as a device that is plugged in or switched on; its index for UnloadModule, or empty.
  std::string LoadModule(const std::string& arguments) const {
    std::string index = Control("load-module " + arguments).value_or("");
    while (!index.empty() && std::isspace(static_cast<unsigned char>(index.back()))) index.pop_back();
    return index;
  }
  // The server moves the streams of a sink that goes away to another one: a sink's keeper lives on there, and
  // is let go, so that the sink plugged in anew gets one of its own.
  bool UnloadModule(const std::string& index) {
    if (!Control("unload-module " + index)) return false;
    const std::string sinks = Control("list short sinks").value_or("");
    std::erase_if(fKeepers, [&](const auto& keeper) { return !ListsSink(sinks, keeper.first); });
    return true;
  }

  // Starts playing raw 16-bit stereo samples at 44100 into a sink, the null sink unless another is named.
  // The player keeps two seconds in the server: a busy machine that starves it of a processor for a while
  // must not cut the sound into pieces, whose edges the tests would hear as gaps, phase jumps and, through
  // the level meters' resampler, peaks above the tone's own.
  std::unique_ptr<TChildProcess> Play(const std::vector<std::int16_t>& samples, const std::string& sink = kSink) {
    std::vector<std::string> player = Player(sink);
    player.push_back(SamplesFile(samples));
    return std::make_unique<TChildProcess>(player);
  }
  // Plays the samples over and over into a sink until the player is ended: a sound in the background that a
  // test a busy machine slows down cannot outlast. A tone of whole periods repeats seamlessly.
  std::unique_ptr<TChildProcess> PlayOnRepeat(const std::vector<std::int16_t>& samples,
                                              const std::string& sink = kSink) {
    std::string command = "trap 'trap - TERM; kill 0' TERM; while cat \"$0\"; do :; done |";
    for (const std::string& arg : Player(sink)) command += " " + ShellQuote(arg);
    // A process group of its own, which the shell takes down with itself when ended or orphaned.
    return std::make_unique<TChildProcess>(
        std::vector<std::string>{"setsid", "sh", "-c", command + " & wait", SamplesFile(samples)});
  }

private:
  std::vector<std::string> Player(const std::string& sink) {
    KeepRendering(sink);
    return {"pacat",           "--playback",          "--raw", "--format=s16le", "--rate=44100",
            "--channels=2",    "--latency-msec=2000", "--device=" + sink};
  }
  std::string SamplesFile(const std::vector<std::int16_t>& samples) {
    const std::string file = fDir.File("tone" + std::to_string(fPlays++) + ".raw");
    WriteFileBytes(file, std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
    return file;
  }

  // Whether `pactl list short sinks` output names the sink: each line is index, name, driver, ... by tabs.
  static bool ListsSink(const std::string& sinks, const std::string& sink) {
    return sinks.find("\t" + sink + "\t") != std::string::npos;
  }

  // A null sink renders as much at a time as the most patient of its streams allows, a player's two seconds
  // too; a silent stream of little latency keeps it rendering in small steps, as a sound card does. The null
  // sink has one from the start; a sink plugged in later gets one with its first player, and again after it
  // was unplugged and plugged in anew.
  void KeepRendering(const std::string& sink) {
    if (sink == kSink) return;
    std::unique_ptr<TChildProcess>& keeper = fKeepers[sink];
    if (keeper && !keeper->Exited()) return;
    keeper = std::make_unique<TChildProcess>(
        std::vector<std::string>{"pacat", "--raw", "--latency-msec=20", "--device=" + sink, "/dev/zero"},
        "/dev/null", fDir.File("pacat-" + sink + ".log"));
  }

  TTempDir fDir;
  std::unique_ptr<TChildProcess> fDaemon;
  std::unique_ptr<TChildProcess> fKeepAlive;
  std::map<std::string, std::unique_ptr<TChildProcess>> fKeepers;
  std::string fOldServer;
  bool fRunning = false;
  std::string fWhy;
  int fPlays = 0;
};

// Base of the tests that need the daemon: one for the whole suite; the tests skip, saying why, when none can
// be started at all.
class PulseTest : public testing::Test {
protected:
  static void SetUpTestSuite() { fDaemon = std::make_unique<TPulseTestDaemon>(); }
  static void TearDownTestSuite() { fDaemon.reset(); }
  void SetUp() override {
    if (!fDaemon->Running()) GTEST_SKIP() << fDaemon->Why();
  }
  static inline std::unique_ptr<TPulseTestDaemon> fDaemon;
};

}  // namespace pvx::test
