// The recorder as users start it: one copy for each user, which ends as soon as its window closes.
#include <gtest/gtest.h>

#include <QMessageBox>

#include "platform/os/instance_lock.h"
#include "platform/os/user_folders.h"
#include "recorder/app/recorder_program.h"
#include "tests/platform/audio/audio_test_signals.h"
#include "tests/recorder/app/window/recorder_window_support.h"

namespace pvx::recorder {
namespace {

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
  // A search fails when a window it looks at goes away meanwhile, as the program's passing windows do, so
  // it is made again.
  static std::string WindowOf(const pvx::test::TChildProcess& program) {
    std::string window;
    test::PumpUntil(
        [&] {
          window = pvx::test::RunCommand("xdotool search --onlyvisible --pid " + std::to_string(program.Pid()) +
                                         " --name '^Corvanta 9' 2>/dev/null")
                       .Output;
          window = window.substr(0, window.find('\n'));
          return !window.empty();
        },
        30);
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

// Closing the window ends the process though the sound server has stopped answering: it waits for nothing
// from the server (the level meter's device is let go without its confirmation), and a copy started then
// runs. The server stays stopped until the process has ended, so a close that waited for an answer would
// never end; how long the close takes is left to the machine, which may be busy.
TEST_F(RecorderProgramTest, TheProgramEndsAsItsWindowCloses) {
  test::TWindowManager manager(Home() + "/openbox.log");
  if (!manager.Ready()) GTEST_SKIP() << "no window manager framed a window (is openbox installed?)";
  Tone = fDaemon->PlayOnRepeat(pvx::test::StereoTone(1.0, 1000, 12000));
  const auto program = StartProgram();
  ASSERT_FALSE(WindowOf(*program).empty()) << pvx::test::ReadFileBytes(Home() + "/program.log");
  test::PumpFor(1.0);  // the level meter hears the tone
  struct TThawed {
    pvx::test::TPulseTestDaemon& Daemon;
    ~TThawed() { Daemon.Freeze(false); }
  } thawed{*fDaemon};
  fDaemon->Freeze(true);
  // Alt+F4 to the window as it is then, pressed on the keyboard: sent to a window by name, a key goes by
  // another way once that window has lost the focus, and the window gone by then, the release is never sent:
  // the held keys would repeat into the windows shown next and close them.
  std::string said;
  ASSERT_TRUE(test::PumpUntil([&] {
    const auto activated = pvx::test::RunCommand("xdotool windowactivate --sync " + WindowOf(*program) + " 2>&1");
    said = activated.Output;
    return activated.Status == 0;
  })) << said;
  ASSERT_EQ(pvx::test::RunCommand("xdotool key alt+F4 2>&1").Status, 0);
  EXPECT_TRUE(test::PumpUntil([&] { return program->Exited(); }, 60)) << "the program waits for the sound server";
  fDaemon->Freeze(false);
  pvx::TInstanceLock next;
  EXPECT_TRUE(next.Acquire(GetInstanceLockFileName()));
  pvx::TInstanceLock another;
  EXPECT_FALSE(another.Acquire(GetInstanceLockFileName())) << "the claim is the next copy's";
}

}  // namespace
}  // namespace pvx::recorder
