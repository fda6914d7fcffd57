// The thumbnail list of Scan to PDF under the mouse: selection on release, several with Ctrl, dragging with
// its insertion point. Mouse events need the window tests' application, which is torn down in order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "tests/workbench/app/workbench_test_support.h"
#include "workbench/pages/thumbnail_list.h"

namespace pvx {
namespace {

QImage Picture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB888);
  picture.fill(Qt::white);
  return picture;
}

// Sends one mouse event to the list's viewport.
void Mouse(TThumbnailList& list, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, at, list.viewport()->mapToGlobal(at), button, held, modifiers);
  QApplication::sendEvent(list.viewport(), &event);
}

void Click(TThumbnailList& list, int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPoint at = list.CellRect(index).center();
  Mouse(list, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
  Mouse(list, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
}

TEST(ThumbnailListTest, SelectsOnReleaseAndDropsTheSelectionAtTheInsertionPoint) {
  test::WindowTestApplication();
  TThumbnailList list(nullptr);
  list.resize(TThumbnailList::kListWidth, 1200);
  for (int i = 0; i < 5; ++i) list.AppendThumbnail(Picture(30 + i, 30));
  std::vector<int> told;
  std::vector<int> dropped;
  int insertion = -1;
  list.OnImageSelect = [&](int index) { told.push_back(index); };
  list.OnDrop = [&](const std::vector<int>& moved, int at) {
    dropped = moved;
    insertion = at;
  };
  EXPECT_EQ(list.SelectedIndex(), -1);
  Mouse(list, QEvent::MouseButtonPress, list.CellRect(1).center(), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(list.SelectedIndex(), -1) << "nothing is selected before the button comes up";
  Mouse(list, QEvent::MouseButtonRelease, list.CellRect(1).center(), Qt::LeftButton, Qt::NoButton);
  Click(list, 3, Qt::ControlModifier);
  EXPECT_EQ(list.SelectedIndices(), (std::vector<int>{1, 3}));
  EXPECT_EQ(told, (std::vector<int>{1, 3}));

  // Upper half of a cell inserts before it, lower half after it.
  EXPECT_EQ(list.InsertionPointAt(list.CellRect(0).topLeft() + QPoint(5, 5)), 0);
  EXPECT_EQ(list.InsertionPointAt(list.CellRect(2).bottomLeft() - QPoint(-5, 5)), 3);
  EXPECT_EQ(list.InsertionPointAt(QPoint(5, 1190)), 5);

  const QPoint top = list.CellRect(0).topLeft() + QPoint(20, 5);
  Mouse(list, QEvent::MouseButtonPress, list.CellRect(3).center(), Qt::LeftButton, Qt::LeftButton);
  Mouse(list, QEvent::MouseMove, top, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(list.DragInsertionPoint(), 0);
  Mouse(list, QEvent::MouseButtonRelease, top, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(dropped, (std::vector<int>{1, 3}));
  EXPECT_EQ(insertion, 0);

  // The list follows a new order and a removal with its selection.
  list.ReorderThumbnails({1, 3, 0, 2, 4});
  EXPECT_EQ(list.SelectedIndices(), (std::vector<int>{0, 1}));
  list.SetSelectedIndex(4);
  list.RemoveThumbnail(4);
  EXPECT_EQ(list.SelectedIndex(), 3) << "the new last thumbnail takes the selection";
  list.ClearThumbnails();
  EXPECT_EQ(list.SelectedIndex(), -1);
}

}  // namespace
}  // namespace pvx
