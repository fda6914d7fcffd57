// Rectangle selection with the mouse over a shown picture: dragging the left button spans a marked
// rectangle; the selection is answered in the picture's own pixels, whatever size it is shown at.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QLabel;
class QRubberBand;

namespace pvx {

class TRectangleSelection : public QObject {
public:
  // Watches the label that shows the picture: its pixmap, or without one, a picture it draws over the whole
  // of itself.
  explicit TRectangleSelection(QLabel* picture);

  bool HasSelection() const { return !fShown.isEmpty(); }
  // The selection in pixels of a picture of this size, clipped to it; empty without a selection.
  QRect Selection(QSize imageSize) const;
  // Marks this rectangle of a picture of that size.
  void Select(const QRect& rect, QSize imageSize);
  void Clear();
  // Called when the user ends a selection.
  std::function<void()> OnSelected;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Mark();

  QLabel* fPicture;
  QRubberBand* fBand;
  QPoint fOrigin;
  bool fDragging = false;
  QRect fShown;  // in the label's pixels
};

}  // namespace pvx
