// The thumbnail list of Scan to PDF: one column of page pictures, several selectable (the selection is
// taken when the mouse button is released), reordered by dragging with a red line at the insertion point,
// and a context menu on the right button.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPixmap>
#include <functional>
#include <set>
#include <vector>

namespace pvx {

class TThumbnailList : public QAbstractScrollArea {
public:
  static constexpr int kThumbnailSize = 170;
  static constexpr int kListWidth = 205;

  explicit TThumbnailList(QWidget* parent);

  // What a thumbnail shows of an image: the image scaled to fit the thumbnail's square. Picture work only,
  // so it may run off the window's thread; a picture made by it is shown as it is.
  static QImage ThumbnailPicture(const QImage& image);

  int Count() const { return static_cast<int>(fThumbnails.size()); }
  void AppendThumbnail(const QImage& image);
  void SetThumbnail(int index, const QImage& image);
  void RemoveThumbnail(int index);
  void MoveThumbnail(int from, int to);
  // The thumbnails in this order of their present indices; the selection follows them.
  void ReorderThumbnails(const std::vector<int>& order);
  void ClearThumbnails();

  // The selected thumbnail that commands work on; -1 when none is selected.
  int SelectedIndex() const { return fCurrent; }
  // Every selected thumbnail, ascending.
  std::vector<int> SelectedIndices() const { return {fSelected.begin(), fSelected.end()}; }
  // Selects this one thumbnail alone (none for -1) without telling OnImageSelect.
  void SetSelectedIndex(int index);

  bool SoftShadow() const { return fSoftShadow; }
  void SetSoftShadow(bool on);

  // The place a drop at this point of the viewport inserts before (Count() after the last).
  int InsertionPointAt(QPoint point) const;
  // The insertion point shown while dragging; -1 when not dragging.
  int DragInsertionPoint() const { return fDragging ? fInsertion : -1; }
  // The rectangle of a thumbnail's cell in the viewport.
  QRect CellRect(int index) const;

  // The selection changed by the user: the index now selected.
  std::function<void(int index)> OnImageSelect;
  // The selected thumbnails (ascending) were dropped before this insertion point.
  std::function<void(const std::vector<int>& moved, int insertion)> OnDrop;
  // The right button was released at this screen position.
  std::function<void(QPoint globalPosition)> OnContextMenu;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  int IndexAt(QPoint point) const;
  void Changed();
  void ClickSelect(int index, Qt::KeyboardModifiers modifiers);

  std::vector<QPixmap> fThumbnails;
  std::set<int> fSelected;
  int fCurrent = -1;
  bool fSoftShadow = false;
  int fPressed = -1;
  bool fDragging = false;
  int fInsertion = -1;
};

}  // namespace pvx
