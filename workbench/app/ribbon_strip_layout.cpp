/*
 * Flows the groups into rows. Arrange does both the measuring for heightForWidth and the placing
 * for setGeometry, so the height promised and the rows drawn follow the same rule. Hidden widgets
 * count as empty items and take no room. The layout owns its items, while the widgets belong to
 * their parent widget.
 */
#include "workbench/app/ribbon_strip_layout.h"

#include <QWidget>
#include <algorithm>

namespace pvx {

TRibbonStripLayout::~TRibbonStripLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void TRibbonStripLayout::InsertWidget(int index, QWidget* widget) {
  addChildWidget(widget);
  auto* item = new QWidgetItem(widget);
  if (index < 0 || index > count()) fItems.append(item);
  else fItems.insert(index, item);
  invalidate();
}

QLayoutItem* TRibbonStripLayout::takeAt(int index) {
  // QLayout walks its items until it gets a null, so an index out of range must answer one. The
  // caller owns the item taken.
  if (index < 0 || index >= count()) return nullptr;
  return fItems.takeAt(index);
}

QSize TRibbonStripLayout::minimumSize() const {
  // The widest group sets the narrowest the strip can be without cutting a group.
  QSize size;
  for (const QLayoutItem* item : fItems)
    if (!item->isEmpty()) size = size.expandedTo(item->sizeHint());
  const QMargins margins = contentsMargins();
  return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// The size of a single row: groups of 100x60 and 80x70 with spacing 4 and margins 4, 2, 4, 2 give
// 192x74.
QSize TRibbonStripLayout::sizeHint() const {
  int width = 0;
  int height = 0;
  for (const QLayoutItem* item : fItems) {
    if (item->isEmpty()) continue;
    width += item->sizeHint().width() + (width > 0 ? fSpacing : 0);
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins margins = contentsMargins();
  return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void TRibbonStripLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  Arrange(rect, true);
}

int TRibbonStripLayout::Arrange(const QRect& rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x();
  int y = area.y();
  int rowHeight = 0;
  for (QLayoutItem* item : fItems) {
    if (item->isEmpty()) continue;
    const QSize size = item->sizeHint();
    // right() is the last pixel inside, hence the + 1. The first group of a row never wraps,
    // however wide. With those two groups in a width of 150, the second would end at 188, past
    // 146, so it starts a row at y 66 and the height is 138.
    if (x > area.x() && x + size.width() > area.right() + 1) {
      x = area.x();
      y += rowHeight + fSpacing;
      rowHeight = 0;
    }
    if (place) item->setGeometry(QRect(QPoint(x, y), size));
    x += size.width() + fSpacing;
    rowHeight = std::max(rowHeight, size.height());
  }
  const QMargins margins = contentsMargins();
  return y + rowHeight - rect.y() + margins.bottom();
}

}  // namespace pvx
