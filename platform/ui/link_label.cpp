/*
 * Styles the label once, at construction, and turns a left-button release into Click, which runs
 * OnClick if set.
 */
#include "platform/ui/link_label.h"

#include <QMouseEvent>

namespace pvx {

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  QPalette colors = palette();
  colors.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
  setPalette(colors);
  setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::Click() {
  if (OnClick) OnClick();
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Both are in the label's own coordinates, so a press dragged off the label before release does
  // not click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Click();
  QLabel::mouseReleaseEvent(event);
}

}  // namespace pvx
