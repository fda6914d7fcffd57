#include "platform/os/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/test_support.h"

namespace pvx {
namespace {

// One holder at a time; the claim goes with Release or with its holder, and a folder where no lock file can
// be made turns no one away.
TEST(InstanceLockTest, OneHolderAtATime) {
  test::TTempDir folder;
  const std::string path = folder.File("program.lock");
  {
    TInstanceLock first;
    ASSERT_TRUE(first.Acquire(path));
    TInstanceLock second;
    EXPECT_FALSE(second.Acquire(path));
    first.Release();
    EXPECT_TRUE(second.Acquire(path));
    EXPECT_FALSE(first.Acquire(path));
  }
  TInstanceLock after;
  EXPECT_TRUE(after.Acquire(path)) << "the holders have gone";

  TInstanceLock nowhere;
  EXPECT_TRUE(nowhere.Acquire(folder.File("missing/folder/program.lock")));
}

}  // namespace
}  // namespace pvx
