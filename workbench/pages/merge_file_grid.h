// The list of files to merge: one 90-pixel slide per file with its picture, full path, folder, size and
// date; whole rows selected, several at once, and rows reordered by dragging them.
#pragma once

#include <QTableWidget>
#include <functional>
#include <string>
#include <vector>

namespace pvx {

class TMergeFileGrid : public QTableWidget {
public:
  explicit TMergeFileGrid(QWidget* parent);

  // Appends the file's row: column 1 the path, 2 its folder with a trailing "/", 3 the size in mebibytes
  // ("%4.2f M"), 4 the last-write date. The file must exist.
  void AppendFile(const std::string& path);
  // The paths of column 1, in row order.
  std::vector<std::u16string> Files() const;
  // Moves a row to another place (both in range) and selects it there.
  void MoveRow(int from, int to);
  // Selects the one row at index (none when out of range).
  void SelectRow(int index);
  // The selected row with the focus; -1 when none.
  int SelectedRow() const;

  // Told after a row was dragged to a new place (NextGridAfterRowMove).
  std::function<void()> AfterRowMove;

protected:
  void dropEvent(QDropEvent* event) override;
};

}  // namespace pvx
