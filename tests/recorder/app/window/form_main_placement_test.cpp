// Where the recorder's window comes back at each start when a window manager frames it: the place it had
// when it closed, start after start.
#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <optional>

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

  // Opens the window and waits until the manager has framed it and its frame stands where `placed` says:
  // a busy machine or a slow manager frames and moves it any time later. The frame's place as it stands then,
  // or when twenty seconds have passed.
  QPoint OpenFramed(const std::function<bool(const QRect&)>& placed) {
    OpenWindow();
    EXPECT_TRUE(test::PumpUntil([&] { return test::Framed(*Form) && placed(Frame()); }))
        << "the frame at " << Frame().x() << "," << Frame().y();
    return Frame().topLeft();
  }
  // The frame as the manager has it now (the widget's own copy follows the manager's moves only).
  QRect Frame() const { return Form->windowHandle()->frameGeometry(); }

private:
  std::unique_ptr<test::TWindowManager> fWindowManager;
};

TEST_F(FormMainPlacementTest, ComesBackWhereItWasOverSeveralStarts) {
  OpenFramed([](const QRect&) { return true; });
  const QPoint place(120, 90);
  Form->move(place);
  ASSERT_TRUE(test::PumpUntil([&] { return Frame().topLeft() == place; }))
      << "at " << Frame().x() << "," << Frame().y();
  const QRect client = Form->geometry();
  for (int start = 1; start <= 4; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    CloseWindow();
    const QPoint at = OpenFramed([&](const QRect& frame) { return frame.topLeft() == place; });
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
    std::optional<QPoint> first;
    for (int start = 1; start <= 3; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      // On the screen, and at the next starts where the first put it.
      const QPoint at = OpenFramed([&](const QRect& frame) {
        return frame.top() >= Form->screen()->availableGeometry().top() && (!first || frame.topLeft() == *first);
      });
      const QRect screen = Form->screen()->availableGeometry();
      EXPECT_GE(at.y(), screen.top()) << "the title bar is above the screen";
      EXPECT_GE(at.x(), screen.left());
      EXPECT_LE(Frame().right(), screen.right());
      if (start == 1) first = at;
      EXPECT_EQ(at, *first) << "the place moved between starts";
      CloseWindow();
    }
  }
}

// A window manager that frames the window only once it shows (one started late, or slow on a busy machine)
// still finds its title bar put on the screen.
class FormMainLateManagerTest : public test::RecorderWindowTest {};

TEST_F(FormMainLateManagerTest, TheTitleBarComesOntoTheScreenWhenTheManagerFramesLate) {
  pvx::test::WriteFileBytes(GetSettingsFileName(), "[SYSTEM]\nOP_SetTop=0\n[FormPos]\nx=40\ny=0\n");
  OpenWindow();
  ASSERT_TRUE(test::PumpUntil([this] { return Form->windowHandle()->isExposed(); }));
  EXPECT_FALSE(test::Framed(*Form));
  test::TWindowManager manager(Home() + "/openbox.log");
  if (!manager.Ready()) GTEST_SKIP() << "no window manager framed a window (is openbox installed?)";
  const auto frame = [this] { return Form->windowHandle()->frameGeometry(); };
  EXPECT_TRUE(test::PumpUntil([&] {
    return test::Framed(*Form) && frame().top() >= Form->screen()->availableGeometry().top();
  })) << "the frame at " << frame().x() << "," << frame().y();
  EXPECT_EQ(Form->windowHandle()->geometry().left(), 40) << "only the top moved";
}

}  // namespace
}  // namespace pvx::recorder
