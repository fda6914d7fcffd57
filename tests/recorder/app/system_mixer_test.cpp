/*
 * Checks both outcomes of starting pavucontrol: an empty string when it launches, and a message
 * for the user when PATH does not lead to it.
 */
#include "recorder/app/system_mixer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/fake_command.h"
#include "tests/support/test_support.h"

namespace pvx::recorder {
namespace {

TEST(SystemMixer, StartsPavucontrolOnItsRecordingPage) {
  pvx::test::TFakeCommand mixer("pavucontrol", 0);
  EXPECT_EQ(StartSystemMixer(), "");
  EXPECT_EQ(mixer.Arguments(), "--tab=2\n");
}

TEST(SystemMixer, SaysSoWhenPavucontrolIsMissing) {
  pvx::test::TTempDir empty;
  // Copied into a string because the setenv below may invalidate getenv's pointer; PATH is put
  // back before the check.
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", empty.Path().c_str(), 1);
  const std::string message = StartSystemMixer();
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(message,
            "The system mixer could not be started: pavucontrol is not installed. Please install pavucontrol to "
            "choose the recording source and its level.");
}

}  // namespace
}  // namespace pvx::recorder
