// Where the recorder's window comes back at each start when a window manager frames it: the place it had
// when it closed, start after start.
#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "recorder/app/settings_file.h"
#include "tests/recorder/app/window/recorder_window_support.h"

namespace pvx::recorder {
namespace {

class FormMainPlacementTest : public test::RecorderWindowTest {
protected:
  void SetUp() override {
    RecorderWindowTest::SetUp();
    if (IsSkipped()) return;
    fWindowManager = std::make_unique<test::TWindowManager>(Home() + "/openbox.log");
    if (!fWindowManager->Ready()) GTEST_SKIP() << "no window manager framed a window (is openbox installed?)";
  }
  void TearDown() override {
    RecorderWindowTest::TearDown();
    fWindowManager.reset();
  }

  // Opens the window and waits until the manager has framed and placed it.
  QPoint OpenFramed() {
    OpenWindow();
    EXPECT_TRUE(test::PumpUntil([this] { return test::Framed(*Form); }));
    test::PumpFor(0.5);
    return Form->frameGeometry().topLeft();
  }

private:
  std::unique_ptr<test::TWindowManager> fWindowManager;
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
  // A top within a title bar's height of the screen's top puts the title bar above it as much as 0 does.
  const char* saved[] = {"x=40\ny=0\n",  "x=40\ny=-40\n", "x=abc\ny=xyz\n", "x=40\ny=\n",
                         "x=40\ny=1\n",  "x=40\ny=10\n",  "x=40\ny=19\n"};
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
