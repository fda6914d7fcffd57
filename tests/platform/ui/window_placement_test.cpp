#include "platform/ui/window_placement.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "tests/support/offscreen_application.h"

namespace pvx {
namespace {

TEST(WindowPlacementTest, WindowPositionFollowsMoves) {
  test::OffscreenApplication();
  QWidget window;
  MoveWindowTo(&window, {-5, 70});
  EXPECT_EQ(WindowPosition(&window).Left, -5);
  EXPECT_EQ(WindowPosition(&window).Top, 70);
  EXPECT_EQ(WindowPosition(nullptr).Left, 0);
  MoveWindowTo(nullptr, {1, 1});  // no window: nothing happens
}

// Without a window manager's frame nothing stands above a window, so a place at the work area's top stays
// (a frame is allowed for once it exists: the recorder's placement test runs under a window manager). A
// centred window leaves the room of a title bar above it.
TEST(WindowPlacementTest, PlacesKeepRoomForTheTitleBar) {
  test::OffscreenApplication();
  QWidget window;
  window.resize(200, 100);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  for (const int top : {area.top(), area.top() + 1, area.top() + 90}) {
    PlaceOnScreen(&window, {30, top});
    EXPECT_EQ(WindowPosition(&window).Left, 30) << top;
    EXPECT_EQ(WindowPosition(&window).Top, top);
  }
  const TWindowPosition centred = CentredOnScreen(&window);
  EXPECT_EQ(centred.Left, area.left() + (area.width() - 200) / 2);
  EXPECT_EQ(centred.Top, std::max(area.top() + 40, area.top() + (area.height() - 100) / 2));
  window.resize(200, area.height());
  EXPECT_EQ(CentredOnScreen(&window).Top, area.top() + 40) << "a window as high as the screen";
}

}  // namespace
}  // namespace pvx
