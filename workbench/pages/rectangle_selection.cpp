/*
 * Turns left-button drags over a label into a marked rectangle and converts it to and from the
 * pixels of the full-size picture. The event filter stores the rectangle in label coordinates, and
 * Mark brings the rubber band into line with it. Both conversions work out the picture's place
 * from the label as it is at the moment of the call.
 */
#include "workbench/pages/rectangle_selection.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QRubberBand>
#include <cmath>

namespace pvx {

namespace {

// The shown picture's place inside the label, which centres its pixmap; a label without one draws the
// picture itself over the whole of it.
QRect PictureArea(const QLabel& label) {
  if (label.pixmap().isNull()) return label.rect();
  const QSize shown = label.pixmap().size();
  return QRect(QPoint((label.width() - shown.width()) / 2, (label.height() - shown.height()) / 2), shown);
}

}  // namespace

TRectangleSelection::TRectangleSelection(QLabel* picture)
    : QObject(picture), fPicture(picture), fBand(new QRubberBand(QRubberBand::Rectangle, picture)) {
  picture->installEventFilter(this);
}

QRect TRectangleSelection::Selection(QSize imageSize) const {
  const QRect area = PictureArea(*fPicture);
  if (fShown.isEmpty() || area.isEmpty() || imageSize.isEmpty()) return {};
  const double sx = double(imageSize.width()) / area.width();
  const double sy = double(imageSize.height()) / area.height();
  // Example: a picture 1000 wide is shown 500 wide from x = 50, so sx is 2. A marked span from 60
  // to 109 becomes 10 to 59 here, then left 20 and right 120, which is 100 pixels wide.
  const QRect inPicture = fShown.translated(-area.topLeft());
  // Rounding down at the near edges and up at the far ones keeps picture pixels that are only
  // partly covered.
  const int left = int(std::floor(inPicture.left() * sx));
  const int top = int(std::floor(inPicture.top() * sy));
  const int right = int(std::ceil((inPicture.right() + 1) * sx));
  const int bottom = int(std::ceil((inPicture.bottom() + 1) * sy));
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(QRect(QPoint(0, 0), imageSize));
}

void TRectangleSelection::Select(const QRect& rect, QSize imageSize) {
  const QRect area = PictureArea(*fPicture);
  if (imageSize.isEmpty() || area.isEmpty()) return Clear();
  const double sx = double(area.width()) / imageSize.width();
  const double sy = double(area.height()) / imageSize.height();
  // The size is at least 1, because a small rectangle of a much reduced picture would otherwise
  // truncate to 0 and count as no selection.
  fShown = QRect(QPoint(int(rect.left() * sx), int(rect.top() * sy)) + area.topLeft(),
                 QSize(std::max(1, int(rect.width() * sx)), std::max(1, int(rect.height() * sy))));
  Mark();
}

void TRectangleSelection::Clear() {
  fShown = QRect();
  fDragging = false;
  fBand->hide();
}

void TRectangleSelection::Mark() {
  fBand->setGeometry(fShown);
  fBand->setVisible(!fShown.isEmpty());
}

bool TRectangleSelection::eventFilter(QObject* watched, QEvent* event) {
  if (watched != fPicture) return false;
  const auto position = [&] { return static_cast<QMouseEvent*>(event)->position().toPoint(); };
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
      fOrigin = position();
      fDragging = true;
      fShown = QRect();
      Mark();
      return true;
    case QEvent::MouseMove:
      if (!fDragging) return false;
      // Normalizing allows a drag in any direction, and the intersection keeps the mark off the
      // label's empty margins.
      fShown = QRect(fOrigin, position()).normalized().intersected(PictureArea(*fPicture));
      Mark();
      return true;
    case QEvent::MouseButtonRelease:
      if (!fDragging || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
      fDragging = false;
      // A click without a drag leaves no selection.
      if (fShown.width() < 2 || fShown.height() < 2) Clear();
      // This also runs after a plain click that cleared the selection, so the handler has to ask
      // HasSelection.
      if (OnSelected) OnSelected();
      return true;
    default: return false;
  }
}

}  // namespace pvx
