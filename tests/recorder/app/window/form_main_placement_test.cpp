// Where the recorder's window comes back at each start when a window manager frames it: the place it had
// when it closed, start after start.
#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "recorder/app/settings_file.h"
#include "tests/platform/audio/child_process.h"
#include "tests/recorder/app/window/recorder_window_support.h"

namespace pvx::recorder {
namespace {

class FormMainPlacementTest : public test::RecorderWindowTest {
protected:
  void SetUp() override {
    RecorderWindowTest::SetUp();
    if (IsSkipped()) return;
    fWindowManager = std::make_unique<pvx::test::TChildProcess>(
        std::vector<std::string>{"openbox", "--sm-disable"}, "/dev/null", Home() + "/openbox.log");
    // The manager is up once it frames a window.
    QWidget probe;
    probe.resize(100, 60);
    probe.show();
    if (!test::PumpUntil([&] { return Framed(probe); }, 15))
      GTEST_SKIP() << "no window manager framed a window (is openbox installed?)";
  }
  void TearDown() override {
    RecorderWindowTest::TearDown();
    fWindowManager.reset();
  }

  static bool Framed(const QWidget& window) {
    return window.isVisible() && window.windowHandle() && window.windowHandle()->frameMargins().top() > 0;
  }
  // Opens the window and waits until the manager has framed and placed it.
  QPoint OpenFramed() {
    OpenWindow();
    EXPECT_TRUE(test::PumpUntil([this] { return Framed(*Form); }));
    test::PumpFor(0.5);
    return Form->frameGeometry().topLeft();
  }

private:
  std::unique_ptr<pvx::test::TChildProcess> fWindowManager;
};

TEST_F(FormMainPlacementTest, ComesBackWhereItWasOverSeveralStarts) {
  OpenFramed();
  const QPoint place(120, 90);
  Form->move(place);
  ASSERT_TRUE(test::PumpUntil([&] { return Form->frameGeometry().topLeft() == place; }))
      << "at " << Form->frameGeometry().x() << "," << Form->frameGeometry().y();
  const QRect client = Form->geometry();
  for (int start = 1; start <= 4; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    CloseWindow();
    const QPoint at = OpenFramed();
    EXPECT_EQ(at.x(), place.x());
    EXPECT_EQ(at.y(), place.y());
    EXPECT_EQ(Form->geometry().topLeft(), client.topLeft());
  }
}

// A place saved at or above the screen's top, or one that cannot be read: the title bar comes up on the
// screen, and the place saved at the close brings it back there, start after start.
TEST_F(FormMainPlacementTest, TheTitleBarStaysOnTheScreen) {
  const char* saved[] = {"x=40\ny=0\n", "x=40\ny=-40\n", "x=abc\ny=xyz\n", "x=40\ny=\n"};
  for (const char* place : saved) {
    SCOPED_TRACE(place);
    pvx::test::WriteFileBytes(GetSettingsFileName(), std::string("[SYSTEM]\nOP_SetTop=0\n[FormPos]\n") + place);
    QPoint first;
    for (int start = 1; start <= 3; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      const QPoint at = OpenFramed();
      const QRect screen = Form->screen()->availableGeometry();
      EXPECT_GE(at.y(), screen.top()) << "the title bar is above the screen";
      EXPECT_GE(at.x(), screen.left());
      EXPECT_LE(Form->frameGeometry().right(), screen.right());
      if (start == 1) first = at;
      EXPECT_EQ(at, first) << "the place moved between starts";
      CloseWindow();
    }
  }
}

}  // namespace
}  // namespace pvx::recorder
