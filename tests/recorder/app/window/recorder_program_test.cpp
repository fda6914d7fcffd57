// The recorder as users start it: one copy for each user, which ends as soon as its window closes.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <chrono>
#include <thread>

#include "platform/os/instance_lock.h"
#include "platform/os/user_folders.h"
#include "recorder/app/recorder_program.h"
#include "tests/platform/audio/audio_test_signals.h"
#include "tests/recorder/app/window/recorder_window_support.h"

namespace pvx::recorder {
namespace {

using TClock = std::chrono::steady_clock;

class RecorderProgramTest : public test::RecorderWindowTest {
protected:
  // The program on the test's display, sound server and home. Its sanitizer's leak report, which takes
  // seconds once it ends, is left out.
  std::unique_ptr<pvx::test::TChildProcess> StartProgram() {
    return std::make_unique<pvx::test::TChildProcess>(
        std::vector<std::string>{ExecutableFolder() + "../recorder/app/Corvanta"}, "/dev/null",
        Home() + "/program.log", std::vector<std::string>{"ASAN_OPTIONS=detect_leaks=0"});
  }
  // The X window of the program's main window once it shows; empty when it did not within half a minute.
  static std::string WindowOf(const pvx::test::TChildProcess& program) {
    std::string window = pvx::test::RunCommand("timeout 30 xdotool search --sync --onlyvisible --pid " +
                                               std::to_string(program.Pid()) + " --name '^Corvanta 9' 2>/dev/null")
                             .Output;
    window = window.substr(0, window.find('\n'));
    return window;
  }
};

// The first copy holds the hot keys, the settings and the list; a second one says that the recorder runs
// already, not that another program holds the keys, and makes no window. With none of its own to stand
// on, its message stays above the first copy's window, which may be kept on top of all.
TEST_F(RecorderProgramTest, ASecondCopySaysTheRecorderIsAlreadyRunning) {
  const auto first = StartProgram();
  ASSERT_FALSE(WindowOf(*first).empty()) << pvx::test::ReadFileBytes(Home() + "/program.log");
  std::vector<QString> said;
  bool onTop = false;
  TRecorderDialogs desktop = Dialogs;
  desktop.MessageBox = [&](QWidget* owner, const QString& text, const QString& caption, QMessageBox::Icon icon) {
    test::ShowRealMessageBox(owner, text, caption, icon, [&](QMessageBox& box) {
      said.push_back(box.text());
      onTop = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    });
  };
  EXPECT_EQ(RunRecorder(*qApp, Home() + "/", desktop), 0);
  EXPECT_EQ(said, std::vector<QString>{"Corvanta is already running."});
  EXPECT_TRUE(onTop);
  EXPECT_TRUE(first->Started() && !first->Exited()) << "the first copy runs on";
}

// Closing the window ends the process at once (the level meter's device let go without waiting for the
// sound server), and a copy started then runs.
TEST_F(RecorderProgramTest, TheProgramEndsAsItsWindowCloses) {
  test::TWindowManager manager(Home() + "/openbox.log");
  if (!manager.Ready()) GTEST_SKIP() << "no window manager framed a window (is openbox installed?)";
  Tone = fDaemon->Play(pvx::test::StereoTone(30.0, 1000, 12000));
  const auto program = StartProgram();
  const std::string window = WindowOf(*program);
  ASSERT_FALSE(window.empty()) << pvx::test::ReadFileBytes(Home() + "/program.log");
  test::PumpFor(1.0);  // the level meter hears the tone
  ASSERT_EQ(pvx::test::RunCommand("xdotool windowactivate --sync " + window + " 2>&1").Status, 0);
  const auto closed = TClock::now();
  ASSERT_EQ(pvx::test::RunCommand("xdotool key --window " + window + " alt+F4 2>&1").Status, 0);
  while (!program->Exited() && TClock::now() - closed < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double lived = std::chrono::duration<double>(TClock::now() - closed).count();
  EXPECT_TRUE(program->Exited());
  // Waiting for the sound server to confirm that the meter's device stopped kept it 1.5 to 2.5 s.
  EXPECT_LT(lived, 1.2) << "seconds from the close to the end of the process";
  pvx::TInstanceLock next;
  EXPECT_TRUE(next.Acquire(GetInstanceLockFileName()));
  pvx::TInstanceLock another;
  EXPECT_FALSE(another.Acquire(GetInstanceLockFileName())) << "the claim is the next copy's";
}

}  // namespace
}  // namespace pvx::recorder
