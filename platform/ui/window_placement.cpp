#include "platform/ui/window_placement.h"

#include <QDialog>
#include <QWidget>

namespace pvx {

TWindowPosition WindowPosition(TWindowHandle window) {
  if (!window) return {};
  const QPoint position = window->geometry().topLeft();
  return {position.x(), position.y()};
}

void MoveWindowTo(TWindowHandle window, TWindowPosition position) {
  // move() would place the frame's corner once the window is framed, and the client area's before.
  if (window) window->setGeometry(QRect(QPoint(position.Left, position.Top), window->size()));
}

void SetWindowTopMost(TWindowHandle window, bool topMost) {
  if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topMost) return;
  // Changing a window flag hides the window; it comes back where it was, without taking the focus.
  const QRect geometry = window->geometry();
  const bool visible = window->isVisible();
  const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
  window->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
  window->setGeometry(geometry);
  if (visible) {
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
  }
}

void CenterOnOwner(QDialog& dialog, const QWidget* owner) {
  if (!owner) return;
  dialog.adjustSize();
  // C++ integer division truncates toward zero, as the placement rule asks.
  dialog.move(owner->x() + (owner->width() - dialog.width()) / 2, owner->y() + (owner->height() - dialog.height()) / 2);
}

}  // namespace pvx
