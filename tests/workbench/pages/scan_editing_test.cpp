// The scan editor's undo and redo steps, the thumbnail list's selection and dragging, and the OCR text
// window's line-break rule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "tests/support/offscreen_application.h"
#include "workbench/pages/image_editor.h"
#include "workbench/pages/ocr_page.h"
#include "workbench/pages/thumbnail_list.h"

namespace pvx {
namespace {

QImage Picture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB888);
  picture.fill(Qt::white);
  picture.setPixel(0, 0, qRgb(255, 0, 0));  // marks the top left corner
  return picture;
}

TEST(ImageEditorTest, KeepsAtMostTheUndoLimitAndRestoresInBothDirections) {
  test::OffscreenApplication();
  TImageEditor editor(nullptr);
  editor.SetUndoLimit(5);
  editor.SetImage(Picture(40, 20));
  for (int i = 0; i < 7; ++i) editor.Rotate(90);
  EXPECT_EQ(editor.Image().size(), QSize(20, 40));
  int undone = 0;
  while (editor.CanUndo()) {
    editor.Undo();
    ++undone;
  }
  EXPECT_EQ(undone, 5) << "the two oldest steps are gone";
  EXPECT_EQ(editor.Image().size(), QSize(40, 20));
  EXPECT_EQ(editor.RedoCaption(), "Rotate");
  int redone = 0;
  while (editor.CanRedo()) {
    editor.Redo();
    ++redone;
  }
  EXPECT_EQ(redone, 5);
  EXPECT_EQ(editor.Image().size(), QSize(20, 40));
}

TEST(ImageEditorTest, QuarterTurnsAndCropsMovePixelsExactly) {
  test::OffscreenApplication();
  TImageEditor editor(nullptr);
  editor.SetImage(Picture(40, 20));
  editor.Rotate(90);  // anticlockwise: the top left corner goes to the bottom left
  EXPECT_EQ(editor.Image().pixel(0, 39), qRgb(255, 0, 0));
  editor.Rotate(-180);
  EXPECT_EQ(editor.Image().pixel(19, 0), qRgb(255, 0, 0));
  EXPECT_FALSE(editor.CropToSelection());
  editor.SetZoom(50);  // the selection is kept in the picture's own pixels at any zoom
  editor.Select(QRect(10, 0, 10, 8));
  EXPECT_EQ(editor.Selection(), QRect(10, 0, 10, 8));
  EXPECT_TRUE(editor.CropToSelection());
  EXPECT_EQ(editor.Image().size(), QSize(10, 8));
  EXPECT_EQ(editor.Image().pixel(9, 0), qRgb(255, 0, 0));
  EXPECT_FALSE(editor.HasSelection());
  EXPECT_EQ(editor.UndoCaption(), "Crop");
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
  test::OffscreenApplication();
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

TEST(OCRPageTest, RemoveLineBreaksTurnsEachCRLFIntoOneBlank) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"a\r\nb", u"a b"},
      {u"a\r\n\r\nb", u"a  b"},
      {u"a\rb\nc", u"a\rb\nc"},
      {u"\r\n", u" "},
      {u"a\r", u"a\r"},
      {u"", u""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(RemoveLineBreaks(text), expected);
}

}  // namespace
}  // namespace pvx
