/*
 * Keeps the list of files as the table's own rows, with no second copy: the text of the file name
 * column is the data that Files reads back, and the other columns are only shown. AppendFile
 * builds a row from the path and the file's size and date on disk. A drop runs through
 * SelectedRow, MoveRow and SelectRow, and AfterRowMove is told last, when the rows already stand
 * in their new order.
 */
#include "workbench/pages/merge_file_grid.h"

#include <QDate>
#include <QDropEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <cmath>

#include "workbench/util/util_funcs.h"

namespace pvx {

namespace {

constexpr int kSlideHeight = 90;
constexpr int kPictureWidth = 120;
constexpr int kPictureHeight = 80;
constexpr int kTextWidth = 280;
// The order must match the header labels set in the constructor; ColumnCount stays last, since it
// gives the table its number of columns.
enum TColumn : int { ColumnPicture, ColumnFileName, ColumnPath, ColumnSize, ColumnDate, ColumnCount };

// The list's one picture: a sheet with a folded corner and text lines.
QPixmap PdfPicture() {
  QPixmap picture(kPictureWidth, kPictureHeight);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  // Centred in the 120 x 80 picture: 38 pixels are left at each side and 4 above and below.
  const QRect sheet(38, 4, 44, 72);
  painter.setPen(QColor(0x60, 0x60, 0x60));
  painter.setBrush(Qt::white);
  painter.drawPolygon(QPolygon({sheet.topLeft(), QPoint(sheet.right() - 12, sheet.top()),
                                QPoint(sheet.right(), sheet.top() + 12), sheet.bottomRight(), sheet.bottomLeft()}));
  painter.setBrush(QColor(0xC0, 0x20, 0x20));
  painter.drawRect(sheet.left() + 6, sheet.top() + 46, 32, 14);
  painter.setPen(Qt::white);
  painter.drawText(QRect(sheet.left() + 6, sheet.top() + 46, 32, 14), Qt::AlignCenter, "PDF");
  painter.setPen(QColor(0xA0, 0xA0, 0xA0));
  // Four lines, at y 22, 28, 34 and 40, which end above the label's top at 50.
  for (int y = sheet.top() + 18; y < sheet.top() + 42; y += 6) painter.drawLine(sheet.left() + 6, y, sheet.right() - 6, y);
  return picture;
}

// The date column's text: "Today" for today, "None" without a date.
QString DateText(TDateTime date) {
  if (date == 0) return "None";
  // The whole part counts days from this base and the fraction is the time of day, so 2.75 gives 1
  // January 1900.
  const QDate day = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(date)));
  return day == QDate::currentDate() ? QString("Today") : day.toString(Qt::ISODate);
}

QTableWidgetItem* ReadOnlyItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

}  // namespace

TMergeFileGrid::TMergeFileGrid(QWidget* parent) : QTableWidget(0, ColumnCount, parent) {
  setHorizontalHeaderLabels({"", "File Name:  ", "Path:  ", "Size:  ", "Date:  "});
  QFont bold = horizontalHeader()->font();
  bold.setBold(true);
  horizontalHeaderItem(ColumnFileName)->setFont(bold);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setStretchLastSection(true);
  setColumnWidth(ColumnPicture, kPictureWidth + 16);
  for (const int column : {ColumnFileName, ColumnPath}) setColumnWidth(column, kTextWidth);
  verticalHeader()->setDefaultSectionSize(kSlideHeight);
  verticalHeader()->hide();
  setIconSize(QSize(kPictureWidth, kPictureHeight));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setWordWrap(true);
  setDragEnabled(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDropIndicatorShown(true);
}

void TMergeFileGrid::AppendFile(const std::string& path) {
  const int row = rowCount();
  insertRow(row);
  // Drawn once, at the first append, and shared by the rows after that.
  static const QPixmap picture = PdfPicture();
  auto* pictureItem = ReadOnlyItem("");
  pictureItem->setData(Qt::DecorationRole, picture);
  setItem(row, ColumnPicture, pictureItem);
  setItem(row, ColumnFileName, ReadOnlyItem(QString::fromStdString(path)));
  // Without a "/" the search gives npos, and npos + 1 wraps to 0, so the folder is empty.
  setItem(row, ColumnPath, ReadOnlyItem(QString::fromStdString(path.substr(0, path.find_last_of('/') + 1))));
  const double mebibytes = static_cast<double>(FileSizeOf(path)) / 1024 / 1024;
  setItem(row, ColumnSize, ReadOnlyItem(QString::asprintf("%4.2f M", mebibytes)));
  setItem(row, ColumnDate, ReadOnlyItem(DateText(FileDateOf(path))));
}

std::vector<std::u16string> TMergeFileGrid::Files() const {
  std::vector<std::u16string> files;
  for (int row = 0; row < rowCount(); ++row) files.push_back(item(row, ColumnFileName)->text().toStdU16String());
  return files;
}

// The target is the row's final index: moving 0 to 2 turns A B C D into B C A D.
void TMergeFileGrid::MoveRow(int from, int to) {
  if (from < 0 || from >= rowCount() || to < 0 || to >= rowCount()) return;
  if (from != to) {
    std::vector<QTableWidgetItem*> items;
    // The items are taken out first because removeRow deletes those still in the row.
    for (int column = 0; column < columnCount(); ++column) items.push_back(takeItem(from, column));
    removeRow(from);
    insertRow(to);
    for (int column = 0; column < columnCount(); ++column) setItem(to, column, items[static_cast<std::size_t>(column)]);
  }
  SelectRow(to);
}

void TMergeFileGrid::SelectRow(int index) {
  // Clearing comes before the range check, so an index out of range leaves nothing selected.
  clearSelection();
  if (index < 0 || index >= rowCount()) return;
  setCurrentCell(index, ColumnFileName, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TMergeFileGrid::SelectedRow() const {
  const int row = currentRow();
  // The current row can outlast its selection, as after clearSelection, so both are checked.
  return row >= 0 && selectionModel()->isRowSelected(row, QModelIndex()) ? row : -1;
}

void TMergeFileGrid::dropEvent(QDropEvent* event) {
  // Only rows of this list are taken, and the list moves them itself: the drag must not remove the source
  // rows afterwards as it would after a move between lists.
  const int from = SelectedRow();
  int to = indexAt(event->position().toPoint()).row();
  // A drop below the last row means the end of the list.
  if (to < 0) to = rowCount() - 1;
  if (event->source() != nullptr && event->source() != this) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  if (from < 0 || from == to) return;
  MoveRow(from, to);
  // Only a drag reports here; a direct call of MoveRow does not.
  if (AfterRowMove) AfterRowMove();
}

}  // namespace pvx
