// A private PulseAudio daemon for tests: a null sink ("what the sound card plays" is its monitor), its own
// runtime folder and socket, PULSE_SERVER pointing at it while it runs. Also plays raw audio into it.
#pragma once

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace pvx::test {

// Starts a program with arguments; the process id, or -1. The program is ended with the test program, even
// when that one dies.
inline pid_t SpawnProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Ends a process we started: politely, then firmly after two seconds.
inline void StopProgram(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 40; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

class TPrivatePulseServer {
public:
  // The null sink runs at 44100 samples a second, 16-bit stereo.
  TPrivatePulseServer() {
    const std::string socket = fDir.File("native");
    setenv("HOME", fDir.Path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", fDir.Path().c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    fPid = SpawnProgram({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                         "--use-pid-file=no", "--log-target=file:" + fDir.File("log"),
                         "-L", "module-null-sink sink_name=pvxnull rate=44100 format=s16le channels=2",
                         "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket});
    if (fPid < 0) return;
    for (int i = 0; i < 300 && !fReady; ++i) {  // up to fifteen seconds on a busy machine
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      fReady = RunCommand("pactl info >/dev/null 2>&1").Status == 0;
    }
  }
  ~TPrivatePulseServer() {
    StopProgram(fPid);
    unsetenv("PULSE_SERVER");
  }
  TPrivatePulseServer(const TPrivatePulseServer&) = delete;
  TPrivatePulseServer& operator=(const TPrivatePulseServer&) = delete;

  bool Ready() const { return fReady; }
  const TTempDir& Dir() const { return fDir; }

  // Starts playing raw 16-bit stereo samples at 44100 into the null sink; the player's process id.
  pid_t Play(const std::vector<std::int16_t>& samples) {
    const std::string file = fDir.File("tone" + std::to_string(fPlays++) + ".raw");
    WriteFileBytes(file, std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
    return SpawnProgram({"pacat", "--playback", "--raw", "--format=s16le", "--rate=44100", "--channels=2",
                         "--latency-msec=50", file});
  }

private:
  TTempDir fDir;
  pid_t fPid = -1;
  bool fReady = false;
  int fPlays = 0;
};

// One server for a whole test suite; tests skip when it cannot be started at all.
class PulseServerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { fServer = new TPrivatePulseServer(); }
  static void TearDownTestSuite() {
    delete fServer;
    fServer = nullptr;
  }
  void SetUp() override {
    if (!fServer->Ready()) GTEST_SKIP() << "a private PulseAudio daemon could not be started (is pulseaudio installed?)";
  }
  static TPrivatePulseServer& Server() { return *fServer; }

private:
  static inline TPrivatePulseServer* fServer = nullptr;
};

}  // namespace pvx::test
