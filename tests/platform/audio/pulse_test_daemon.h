// A private PulseAudio daemon for the audio tests: one null sink ("pvxnull", whose monitor hears what is
// played), reached through a socket in a temporary folder that PULSE_SERVER points at.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/pulse_context.h"
#include "tests/support/test_support.h"

namespace pvx::test {

// A child process that is ended (SIGTERM) and reaped when the object goes.
class TChildProcess {
public:
  // Runs argv with its standard output and error going to the given files; environment additions as
  // "NAME=value".
  TChildProcess(const std::vector<std::string>& argv, const std::string& outPath, const std::string& errorPath,
                const std::vector<std::string>& environment = {}) {
    fPid = fork();
    if (fPid != 0) return;
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    if (!freopen(outPath.c_str(), "wb", stdout) || !freopen(errorPath.c_str(), "wb", stderr)) _exit(127);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  ~TChildProcess() { End(); }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  bool Started() const { return fPid > 0; }
  bool Exited() {
    if (fPid <= 0) return true;
    if (waitpid(fPid, nullptr, WNOHANG) != fPid) return false;
    fPid = -1;
    return true;
  }
  void End() {
    if (fPid <= 0) return;
    kill(fPid, SIGTERM);
    waitpid(fPid, nullptr, 0);
    fPid = -1;
  }

private:
  pid_t fPid = -1;
};

class TPulseTestDaemon {
public:
  static constexpr const char* kSink = "pvxnull";
  static constexpr const char* kMonitor = "pvxnull.monitor";

  TPulseTestDaemon() {
    const std::string home = fDir.File("home");
    const std::string runtime = fDir.File("runtime");
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::string socket = fDir.File("native");
    // -n: no default script; no idle exit; no shared memory, which a sandbox may lack. As root the
    // daemon warns but runs in this per-user mode.
    fDaemon = std::make_unique<TChildProcess>(
        std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                                 "--use-pid-file=no", "--system=false", "--log-target=stderr",
                                 "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                                 "-L", std::string("module-null-sink sink_name=") + kSink},
        "/dev/null", fDir.File("daemon.log"),
        std::vector<std::string>{"HOME=" + home, "XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + home});
    fOldServer = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    for (int attempt = 0; attempt < 100 && !fDaemon->Exited(); ++attempt) {
      if (std::filesystem::exists(socket) && TPulseContext::Connect()) {
        // An idle null sink renders two seconds at a time, so its monitor would deliver in bursts; a
        // silent low-latency stream keeps it rendering in small steps, as a sound card does.
        fKeepAlive = std::make_unique<TChildProcess>(
            std::vector<std::string>{"pacat", "--raw", "--latency-msec=20", "/dev/zero"}, "/dev/null",
            fDir.File("pacat.log"));
        fRunning = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    fWhy = "no PulseAudio daemon could be started: " + Log();
  }
  ~TPulseTestDaemon() {
    if (fKeepAlive) fKeepAlive->End();
    fDaemon->End();
    if (fOldServer.empty()) unsetenv("PULSE_SERVER");
    else setenv("PULSE_SERVER", fOldServer.c_str(), 1);
  }

  bool Running() const { return fRunning; }
  const std::string& Why() const { return fWhy; }
  std::string Log() const {
    try {
      return ReadFileBytes(fDir.File("daemon.log"));
    } catch (...) {
      return "(no log)";
    }
  }
  std::string File(const std::string& name) const { return fDir.File(name); }

private:
  TTempDir fDir;
  std::unique_ptr<TChildProcess> fDaemon;
  std::unique_ptr<TChildProcess> fKeepAlive;
  std::string fOldServer;
  bool fRunning = false;
  std::string fWhy;
};

// Base of the tests that need the daemon; skips them when none can be started at all.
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
