/*
 * Shows page pictures in a column of equally tall cells and turns mouse input into selection
 * changes, drop reports and menu requests. Edits to the pictures end in Changed, which refits the
 * scroll range and repaints. CellRect, IndexAt and InsertionPointAt translate between cell indices
 * and viewport points, so they depend on the current scroll position. A left press records a cell,
 * movement turns the press into a drag, and the release either reports a drop or applies a click.
 * A drop is only reported through OnDrop; no thumbnail moves here. fCurrent is either -1 or a
 * member of fSelected.
 */
#include "workbench/pages/thumbnail_list.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "platform/imaging/pictures_on_this_thread.h"

namespace pvx {

namespace {

constexpr int kCellMargin = 8;
// 170 + 2 * 8 = 186 pixels; painting, hit testing and the scroll range all count in this unit.
constexpr int kCellHeight = TThumbnailList::kThumbnailSize + 2 * kCellMargin;
constexpr int kMarkInset = 10;
constexpr int kMarkWidth = 2;
constexpr int kShadowOffset = 4;

}  // namespace

TThumbnailList::TThumbnailList(QWidget* parent) : QAbstractScrollArea(parent) {
  setFixedWidth(kListWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setMouseTracking(false);
  verticalScrollBar()->setSingleStep(kCellHeight / 4);
}

void TThumbnailList::AppendThumbnail(const QImage& image) {
  fThumbnails.emplace_back();
  // The empty pixmap added first gives SetThumbnail a valid index to fill.
  SetThumbnail(Count() - 1, image);
}

QImage TThumbnailList::ThumbnailPicture(const QImage& image) {
  return ScaleDownOnThisThread(image, QSize(kThumbnailSize, kThumbnailSize));
}

void TThumbnailList::SetThumbnail(int index, const QImage& image) {
  // at() throws for an index outside the list; a negative one becomes a huge unsigned value and
  // throws too.
  fThumbnails.at(static_cast<std::size_t>(index)) = QPixmap::fromImage(ThumbnailPicture(image));
  Changed();
}

void TThumbnailList::RemoveThumbnail(int index) {
  fThumbnails.erase(fThumbnails.begin() + index);
  std::set<int> selected;
  // Indices above the removed one move down by one: with {1, 3} selected, removing 1 leaves {2}.
  for (const int i : fSelected)
    if (i != index) selected.insert(i > index ? i - 1 : i);
  fSelected = std::move(selected);
  // The thumbnail that took the deleted one's place is selected next, or the new last one.
  if (fCurrent >= Count()) fCurrent = Count() - 1;
  // When the only thumbnail was removed, Count() - 1 is -1 and the selection stays empty.
  if (fCurrent >= 0) fSelected.insert(fCurrent);
  Changed();
}

void TThumbnailList::MoveThumbnail(int from, int to) {
  std::vector<int> order;
  for (int i = 0; i < Count(); ++i) order.push_back(i);
  const int moved = order[static_cast<std::size_t>(from)];
  order.erase(order.begin() + from);
  // The target counts places after the removal: moving 0 to 2 in {0, 1, 2} gives {1, 2, 0}. An
  // insertion point from InsertionPointAt counts places before it.
  order.insert(order.begin() + to, moved);
  ReorderThumbnails(order);
}

// Builds the new list aside, because the old one is still read by index. With the order {2, 0, 1},
// old thumbnail 2 comes first, and a current index of 2 becomes 0. An index missing from the order
// loses its thumbnail and its selection.
void TThumbnailList::ReorderThumbnails(const std::vector<int>& order) {
  std::vector<QPixmap> thumbnails;
  std::set<int> selected;
  int current = -1;
  for (std::size_t place = 0; place < order.size(); ++place) {
    const int index = order[place];
    thumbnails.push_back(fThumbnails.at(static_cast<std::size_t>(index)));
    if (fSelected.count(index)) selected.insert(static_cast<int>(place));
    if (index == fCurrent) current = static_cast<int>(place);
  }
  fThumbnails = std::move(thumbnails);
  fSelected = std::move(selected);
  fCurrent = current;
  Changed();
}

void TThumbnailList::ClearThumbnails() {
  fThumbnails.clear();
  fSelected.clear();
  fCurrent = -1;
  Changed();
}

void TThumbnailList::SetSelectedIndex(int index) {
  fSelected.clear();
  fCurrent = index >= 0 && index < Count() ? index : -1;
  if (fCurrent >= 0) fSelected.insert(fCurrent);
  viewport()->update();
}

void TThumbnailList::SetSoftShadow(bool on) {
  fSoftShadow = on;
  viewport()->update();
}

QRect TThumbnailList::CellRect(int index) const {
  return QRect(0, index * kCellHeight - verticalScrollBar()->value(), viewport()->width(), kCellHeight);
}

int TThumbnailList::IndexAt(QPoint point) const {
  const int index = (point.y() + verticalScrollBar()->value()) / kCellHeight;
  // The sign is tested on the sum, since integer division rounds toward zero: -5 / 186 is 0 and
  // would pass for the first cell.
  return point.y() + verticalScrollBar()->value() >= 0 && index < Count() ? index : -1;
}

int TThumbnailList::InsertionPointAt(QPoint point) const {
  const int y = point.y() + verticalScrollBar()->value();
  if (y < 0) return 0;
  // The upper half of a cell inserts before it, the lower half after it.
  return std::min(Count(), (y + kCellHeight / 2) / kCellHeight);
}

void TThumbnailList::Changed() {
  // The lower bound of 0 covers a list shorter than the viewport, which then has nothing to
  // scroll.
  verticalScrollBar()->setRange(0, std::max(0, Count() * kCellHeight - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  viewport()->update();
}

void TThumbnailList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The scroll range depends on the viewport height, so a resize has to recompute it.
  Changed();
}

void TThumbnailList::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  for (int i = 0; i < Count(); ++i) {
    const QRect cell = CellRect(i);
    if (!cell.intersects(viewport()->rect())) continue;
    const QPixmap& thumbnail = fThumbnails[static_cast<std::size_t>(i)];
    const QRect box(cell.center().x() - kThumbnailSize / 2, cell.top() + kCellMargin, kThumbnailSize, kThumbnailSize);
    const QRect picture(QPoint(box.center().x() - thumbnail.width() / 2, box.center().y() - thumbnail.height() / 2),
                        thumbnail.size());
    // Highlight, shadow and picture are painted in this order, each over the one before.
    if (fSelected.count(i)) painter.fillRect(cell.adjusted(2, 2, -2, -2), QColor(Qt::darkBlue));
    if (fSoftShadow) painter.fillRect(picture.translated(kShadowOffset, kShadowOffset), QColor(0, 0, 0, 60));
    painter.drawPixmap(picture.topLeft(), thumbnail);
  }
  if (fDragging && fInsertion >= 0) {
    // The place after the last thumbnail has no cell of its own, so the line goes to the bottom of
    // the last cell.
    const int y = fInsertion < Count() ? CellRect(fInsertion).top() : CellRect(Count() - 1).bottom();
    painter.fillRect(QRect(kMarkInset, y - kMarkWidth / 2, viewport()->width() - 2 * kMarkInset, kMarkWidth), Qt::red);
  }
}

void TThumbnailList::mousePressEvent(QMouseEvent* event) {
  // A press below the last cell stores -1, which keeps mouseMoveEvent from starting a drag.
  if (event->button() == Qt::LeftButton) fPressed = IndexAt(event->position().toPoint());
}

void TThumbnailList::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || fPressed < 0) return;
  if (!fDragging) {
    // Dragging an unselected thumbnail drags it alone.
    if (!fSelected.count(fPressed)) {
      SetSelectedIndex(fPressed);
      if (OnImageSelect) OnImageSelect(fCurrent);
    }
    fDragging = true;
  }
  fInsertion = InsertionPointAt(event->position().toPoint());
  viewport()->update();
}

void TThumbnailList::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    if (OnContextMenu) OnContextMenu(viewport()->mapToGlobal(point));
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const int pressed = fPressed;
  // The press and drag state is cleared before any callback runs, so a handler that asks
  // DragInsertionPoint gets -1.
  fPressed = -1;
  if (fDragging) {
    fDragging = false;
    viewport()->update();
    if (OnDrop) OnDrop(SelectedIndices(), InsertionPointAt(point));
    return;
  }
  const int index = IndexAt(point);
  if (index < 0 || index != pressed) return;
  ClickSelect(index, event->modifiers());
  if (OnImageSelect) OnImageSelect(fCurrent);
}

void TThumbnailList::ClickSelect(int index, Qt::KeyboardModifiers modifiers) {
  if (modifiers & Qt::ControlModifier) {
    // The last selected thumbnail cannot be toggled off: Ctrl-clicking it takes the other branch
    // and keeps it selected.
    if (fSelected.count(index) && fSelected.size() > 1) {
      fSelected.erase(index);
      // The highest remaining index becomes current: Ctrl-clicking 3 in {1, 3, 5} leaves {1, 5}
      // with 5 current.
      fCurrent = *fSelected.rbegin();
    } else {
      fSelected.insert(index);
      fCurrent = index;
    }
  } else if ((modifiers & Qt::ShiftModifier) && fCurrent >= 0) {
    fSelected.clear();
    // The range runs from the current thumbnail to the clicked one, which then becomes current.
    // From 2, a Shift-click on 5 selects 2 to 5; a further one on 1 selects 1 to 5.
    for (int i = std::min(fCurrent, index); i <= std::max(fCurrent, index); ++i) fSelected.insert(i);
    fCurrent = index;
  } else {
    fSelected = {index};
    fCurrent = index;
  }
  viewport()->update();
}

}  // namespace pvx
