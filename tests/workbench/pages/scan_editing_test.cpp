// The scan editor's undo and redo steps and the OCR text window's line-break rule.
#include <gtest/gtest.h>


#include "tests/support/offscreen_application.h"
#include "workbench/pages/image_editor.h"
#include "workbench/pages/ocr_page.h"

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
