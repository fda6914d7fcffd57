#include "workbench/pages/image_editor.h"

#include <QLabel>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "platform/imaging/pictures_on_this_thread.h"
#include "workbench/pages/rectangle_selection.h"

namespace pvx {

namespace {

constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 1;
constexpr double kMaxZoom = 3200;

// The picture drawn at the label's size, only where the screen needs it: a scan of 5100 x 6600 pixels made
// into a pixmap at its shown size would hold the window for a second each time it is shown or zoomed.
class TZoomedPicture : public QLabel {
public:
  explicit TZoomedPicture(const QImage& image) : fImage(image) {}

protected:
  void paintEvent(QPaintEvent*) override {
    if (fImage.isNull()) return;
    QPainter painter(this);
    painter.drawImage(rect(), fImage);
  }

private:
  const QImage& fImage;
};

}  // namespace

TImageEditor::TImageEditor(QWidget* parent) : QScrollArea(parent), fPicture(new TZoomedPicture(fImage)) {
  QPalette colors = palette();
  colors.setColor(QPalette::Window, Qt::white);
  setPalette(colors);
  setBackgroundRole(QPalette::Window);
  setAlignment(Qt::AlignCenter);
  fPicture->setAlignment(Qt::AlignCenter);
  fPicture->setAutoFillBackground(false);
  setWidget(fPicture);
  fSelection = new TRectangleSelection(fPicture);
}

QImage TImageEditor::DisplayImage(const QImage& image) {
  // The screen's own format draws without a conversion of the whole picture at every paint.
  return image.format() == QImage::Format_RGB888 ? ConvertOnThisThread(image, QImage::Format_RGB32) : image;
}

void TImageEditor::SetImage(const QImage& image) {
  fImage = DisplayImage(image);
  fSelection->Clear();
  ShowImage();
}

void TImageEditor::ShowImage() {
  if (fImage.isNull()) {
    fPicture->resize(0, 0);
    fPicture->update();
    return;
  }
  const QSize shown(std::max(1, int(std::lround(fImage.width() * fZoom / 100))),
                    std::max(1, int(std::lround(fImage.height() * fZoom / 100))));
  const QRect selection = Selection();
  fPicture->resize(shown);
  fPicture->update();
  if (!selection.isEmpty()) fSelection->Select(selection, fImage.size());
}

void TImageEditor::SetZoom(double percent) {
  fZoom = std::clamp(percent, kMinZoom, kMaxZoom);
  ShowImage();
}

void TImageEditor::FitImage() {
  if (fImage.isNull()) return;
  const QSize client = viewport()->size();
  SetZoom(std::min(100.0 * client.width() / fImage.width(), 100.0 * client.height() / fImage.height()));
}

void TImageEditor::FitWidth() {
  if (!fImage.isNull()) SetZoom(100.0 * viewport()->width() / fImage.width());
}

void TImageEditor::ZoomIn() { SetZoom(fZoom * kZoomStep); }

void TImageEditor::ZoomOut() { SetZoom(fZoom / kZoomStep); }

bool TImageEditor::HasSelection() const { return !Selection().isEmpty(); }

QRect TImageEditor::Selection() const { return fSelection->Selection(fImage.size()); }

void TImageEditor::Select(const QRect& rect) { fSelection->Select(rect, fImage.size()); }

void TImageEditor::ClearSelection() { fSelection->Clear(); }

void TImageEditor::Rotate(int degrees) {
  if (fImage.isNull()) return;
  SaveUndo("Rotate");
  // Quarter turns move pixels without blending them. QTransform turns clockwise for positive angles on a
  // downward y axis, so anticlockwise is the negative angle.
  fImage = fImage.transformed(QTransform().rotate(-degrees), Qt::FastTransformation);
  fSelection->Clear();
  ShowImage();
}

bool TImageEditor::CropToSelection() {
  const QRect selection = Selection();
  if (selection.isEmpty()) return false;
  SaveUndo("Crop");
  fImage = fImage.copy(selection);
  fSelection->Clear();
  ShowImage();
  return true;
}

void TImageEditor::SetUndoLimit(std::size_t limit) {
  fUndoLimit = limit;
  while (fUndo.size() > fUndoLimit) fUndo.pop_front();
}

void TImageEditor::SaveUndo(const QString& caption) {
  fUndo.push_back({caption, fImage});
  while (fUndo.size() > fUndoLimit) fUndo.pop_front();
  // A new edit leaves the undone steps nothing to be redone on.
  fRedo.clear();
}

QString TImageEditor::UndoCaption() const { return fUndo.empty() ? QString() : fUndo.back().Caption; }

QString TImageEditor::RedoCaption() const { return fRedo.empty() ? QString() : fRedo.back().Caption; }

void TImageEditor::Restore(std::deque<TStep>& from, std::deque<TStep>& to) {
  if (from.empty()) return;
  to.push_back({from.back().Caption, fImage});
  while (to.size() > fUndoLimit) to.pop_front();
  fImage = from.back().Image;
  from.pop_back();
  fSelection->Clear();
  ShowImage();
}

void TImageEditor::Undo() { Restore(fUndo, fRedo); }

void TImageEditor::Redo() { Restore(fRedo, fUndo); }

}  // namespace pvx
