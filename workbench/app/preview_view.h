// The preview view: a scrolled picture of the rendered page on the work-space colour.
#pragma once

#include <QImage>
#include <QScrollArea>

class QLabel;

namespace pvx {

class TRectangleSelection;

class TPreviewView : public QScrollArea {
public:
  explicit TPreviewView(QWidget* parent);

  void Clear();
  const QImage& Bitmap() const { return fBitmap; }
  // Shows a picture at its own size.
  void SetBitmap(const QImage& picture);
  // The picture in the format the screen shows without converting it, for SetBitmap; it may be made off the
  // window's thread, where converting a picture of 600 DPI takes its time. A one-bit picture becomes colour.
  static QImage ScreenImage(const QImage& picture);
  // The rectangle selected with the mouse, in the bitmap's pixels; empty without one.
  QRect Selection() const;
  void ClearSelection();
  // The size the bitmap is shown at now.
  QSize ShownSize() const;

  void ShowScrollBars(bool show);
  // Scales the shown bitmap to the width or the height of the visible area.
  void FitToWidth();
  void FitToHeight();
  void ScrollToTopLeft();
  int ClientWidth() const;
  int ClientHeight() const;

private:
  void Show(const QImage& image);

  QLabel* fPicture;
  TRectangleSelection* fSelection;
  QImage fBitmap;
};

}  // namespace pvx
