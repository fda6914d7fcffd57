/*
 * Paints a level bar by joining two pixmaps that resizeEvent prepares, so they match the widget's
 * size. LitRows places the joint for paintEvent and also tells setValue whether a repaint is due.
 */
#include "recorder/app/level_gauge.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

namespace pvx::recorder {

namespace {

const QColor kBack(0x0c, 0x1a, 0x14);
const QColor kFrame(0x56, 0x60, 0x6c);

// The bar as it looks with the given fill inside its frame.
QPixmap DrawBar(QSize size, const QBrush& fill) {
  QPixmap bar(size);
  QPainter painter(&bar);
  painter.fillRect(bar.rect(), kFrame);
  painter.fillRect(bar.rect().adjusted(1, 1, -1, -1), fill);
  return bar;
}

}  // namespace

TLevelGauge::TLevelGauge(QWidget* parent) : QProgressBar(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setOrientation(Qt::Vertical);
  setTextVisible(false);
}

void TLevelGauge::resizeEvent(QResizeEvent* event) {
  QProgressBar::resizeEvent(event);
  QLinearGradient lit(0, height() - 1, 0, 1);
  lit.setColorAt(0, QColor(0x2f, 0xd3, 0x5a));
  lit.setColorAt(0.7, QColor(0xe8, 0xe0, 0x4a));
  lit.setColorAt(1, QColor(0xff, 0x5a, 0x4a));
  fLit = DrawBar(size(), lit);
  fUnlit = DrawBar(size(), kBack);
}

void TLevelGauge::setValue(int value) {
  // Must read the old value before the base class replaces it.
  const bool changed = LitRows(value) != LitRows(this->value());
  // Keeps the base setValue from repainting at once. Setting the attribute directly avoids the
  // update that setUpdatesEnabled(true) would request.
  setAttribute(Qt::WA_UpdatesDisabled, true);
  QProgressBar::setValue(value);
  setAttribute(Qt::WA_UpdatesDisabled, false);
  if (changed) update();
}

// Height 102 leaves 100 rows inside the frame, so value 50 in a range of 0 to 100 lights 50; an
// empty range lights none.
int TLevelGauge::LitRows(int value) const {
  const qint64 span = qint64(maximum()) - minimum();
  if (span <= 0) return 0;
  const qint64 level = std::clamp<qint64>(qint64(value) - minimum(), 0, span);
  return int(qint64(height() - 2) * level / span);
}

void TLevelGauge::paintEvent(QPaintEvent*) {
  const int lit = LitRows(value());
  QPainter painter(this);
  // With 50 lit rows of height 102, the dark copy fills rows 0 to 50 and the lit one rows 51 to
  // 101, its extra row being the bottom frame.
  painter.drawPixmap(0, 0, fUnlit, 0, 0, width(), height() - 1 - lit);
  painter.drawPixmap(0, height() - 1 - lit, fLit, 0, height() - 1 - lit, width(), lit + 1);
}

}  // namespace pvx::recorder
