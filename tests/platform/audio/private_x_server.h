// A private Xvfb display for tests that need one; DISPLAY points at it while it runs.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/audio/child_process.h"
#include "tests/support/test_support.h"

namespace pvx::test {

class TPrivateXServer {
public:
  TPrivateXServer() {
    // Servers started side by side may reach for the same display number, and the one that loses gives up:
    // it is started again, on the next free number.
    for (int attempt = 0; attempt < 20 && !fReady; ++attempt) Start();
  }
  ~TPrivateXServer() {
    fXvfb.reset();
    unsetenv("DISPLAY");
  }
  TPrivateXServer(const TPrivateXServer&) = delete;
  TPrivateXServer& operator=(const TPrivateXServer&) = delete;

  bool Ready() const { return fReady; }

  // Presses a key combination as xdotool names it ("ctrl+shift+F3").
  static bool Press(const std::string& keys) {
    return RunCommand("xdotool key " + ShellQuote(keys) + " 2>&1").Status == 0;
  }

private:
  void Start() {
    int ready[2];
    if (pipe(ready) != 0) return;
    fXvfb = std::make_unique<TChildProcess>(std::vector<std::string>{
        "Xvfb", "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    close(ready[1]);
    // Xvfb writes its display number once it accepts clients, and the pipe ends when it gives up. A machine
    // busy with other work may keep it from a processor for long; a test left without a display is skipped.
    pollfd fd{ready[0], POLLIN, 0};
    std::string number;
    char c;
    while (fXvfb->Started() && poll(&fd, 1, 120000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty()) {
      fXvfb.reset();
      return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    fReady = true;
  }

  std::unique_ptr<TChildProcess> fXvfb;
  bool fReady = false;
};

// The display for the whole test program, started before any test so that the process's one connection to
// it (made on first use) finds it.
class XServerEnvironment : public ::testing::Environment {
public:
  void SetUp() override { fServer = new TPrivateXServer(); }
  void TearDown() override {
    delete fServer;
    fServer = nullptr;
  }
  static bool Ready() { return fServer && fServer->Ready(); }

private:
  static inline TPrivateXServer* fServer = nullptr;
};

#define PVX_REQUIRE_X_SERVER()                                                                    \
  if (!::pvx::test::XServerEnvironment::Ready())                                                  \
  GTEST_SKIP() << "a private Xvfb display could not be started (are xvfb and xdotool installed?)"

}  // namespace pvx::test
