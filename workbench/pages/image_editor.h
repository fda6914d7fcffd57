// The scan editor: one picture shown at a zoom on white, a rectangle selection, the edits Scan to PDF
// offers (rotate, crop) and their undo and redo steps, each step the picture before it and a caption.
#pragma once

#include <QImage>
#include <QScrollArea>
#include <QString>
#include <cstddef>
#include <deque>

class QLabel;

namespace pvx {

class TRectangleSelection;

class TImageEditor : public QScrollArea {
public:
  explicit TImageEditor(QWidget* parent);

  const QImage& Image() const { return fImage; }
  // Shows a new picture; the selection goes, the undo and redo steps stay. A colour picture is held as
  // DisplayImage makes it.
  void SetImage(const QImage& image);
  // The picture in the format the editor draws fastest; it may be made off the window's thread, and
  // SetImage then takes it as it is.
  static QImage DisplayImage(const QImage& image);

  // Zoom in percent.
  double Zoom() const { return fZoom; }
  void SetZoom(double percent);
  void FitImage();
  void FitWidth();
  void ZoomIn();
  void ZoomOut();

  bool HasSelection() const;
  // The selection in the picture's pixels; empty without one.
  QRect Selection() const;
  void Select(const QRect& rect);
  void ClearSelection();

  // Turns the picture by a multiple of 90 degrees, positive anticlockwise, saving an undo step first.
  void Rotate(int degrees);
  // Crops the picture to the selection, saving an undo step first; false, nothing done, without one.
  bool CropToSelection();

  // At most this many undo steps are kept; the oldest go first.
  void SetUndoLimit(std::size_t limit);
  std::size_t UndoLimit() const { return fUndoLimit; }
  // Saves the picture before an edit as an undo step; the redo steps go.
  void SaveUndo(const QString& caption);
  bool CanUndo() const { return !fUndo.empty(); }
  bool CanRedo() const { return !fRedo.empty(); }
  // The caption of the latest step; empty without one.
  QString UndoCaption() const;
  QString RedoCaption() const;
  void Undo();
  void Redo();
  // Drops the undo and redo steps, as for another picture.
  void ClearSteps() {
    fUndo.clear();
    fRedo.clear();
  }

private:
  struct TStep {
    QString Caption;
    QImage Image;
  };
  void ShowImage();
  void Restore(std::deque<TStep>& from, std::deque<TStep>& to);

  QLabel* fPicture;
  TRectangleSelection* fSelection;
  QImage fImage;
  double fZoom = 100;
  std::size_t fUndoLimit = 5;
  std::deque<TStep> fUndo;
  std::deque<TStep> fRedo;
};

}  // namespace pvx
