// The shared hostile files, each loaded and its page 1 rendered in a child process whose peak memory is
// measured: each gives a clear error or a sensible page, at a bounded cost.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "engine/api/parvix.h"
#include "engine/render/page_render.h"
#include "platform/os/stream.h"
#include "tests/support/hostile_files.h"

namespace pvx {
namespace {

// What one page may cost on top of the process it runs in; under AddressSanitizer freed blocks stay resident
// in its quarantine (256 MiB) for a while, so the same work shows more.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMaxGrowthKiB = 768 * 1024;
#else
constexpr long kMaxGrowthKiB = 512 * 1024;
#endif

long ResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(HostileFiles, EachLoadsAndRendersPageOneAtABoundedCost) {
  for (const test::THostileFile& c : test::HostileFiles()) {
    SCOPED_TRACE(c.Name);
    const std::string file = c.Make();
    const long before = ResidentKiB();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Exit codes: 0 a sensible page, 1 not loaded, 2 a wrong page count, 3 a failed render without a reason.
      TParvix api;
      if (api.LoadFromString(file, u"") != 1) _exit(1);
      if (api.PageCount() != c.Pages) _exit(2);
      TMemoryStream picture;
      if (api.RenderPageToStream(72, 1, kFormatBMP, picture) != 1 && api.RenderError().empty()) _exit(3);
      _exit(0);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(usage.ru_maxrss - before, kMaxGrowthKiB);
  }
}

}  // namespace
}  // namespace pvx
