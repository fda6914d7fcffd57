// The programs as users start them: a write past a file-size limit (as some shells and quota setups set) must
// fail like a full disk and be reported, so neither program may be ended by the limit's signal.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/os/user_folders.h"
#include "tests/platform/audio/child_process.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

// The signals the process ignores, as /proc tells them; nothing once it has gone.
std::uint64_t IgnoredSignals(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigIgn:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  return 0;
}

TEST(ProgramStart, BothProgramsIgnoreTheFileSizeLimitSignal) {
  const std::string folder = ExecutableFolder();
  for (const std::string& program : {folder + "../workbench/app/pdf", folder + "../recorder/app/Corvanta"}) {
    SCOPED_TRACE(program);
    test::TTempDir home;
    test::TChildProcess child({program}, "/dev/null", "/dev/null",
                              {"QT_QPA_PLATFORM=offscreen", "HOME=" + home.Path(), "XDG_CONFIG_HOME=" + home.Path()});
    ASSERT_TRUE(child.Started());
    const std::uint64_t bit = std::uint64_t{1} << (SIGXFSZ - 1);
    // The program sets it first thing; the wait is bounded for a machine under load.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(IgnoredSignals(child.Pid()) & bit) && !child.Exited() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(IgnoredSignals(child.Pid()) & bit);
  }
}

}  // namespace
}  // namespace pvx
