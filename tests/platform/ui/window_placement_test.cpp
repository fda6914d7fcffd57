#include "platform/ui/window_placement.h"

#include <gtest/gtest.h>

#include <QWidget>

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

}  // namespace
}  // namespace pvx
