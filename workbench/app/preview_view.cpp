#include "workbench/app/preview_view.h"

#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QScrollBar>

#include "platform/imaging/pictures_on_this_thread.h"
#include "workbench/pages/rectangle_selection.h"

namespace pvx {

TPreviewView::TPreviewView(QWidget* parent) : QScrollArea(parent), fPicture(new QLabel) {
  QPalette colors = palette();
  colors.setColor(QPalette::Window, palette().color(QPalette::Dark));
  setPalette(colors);
  setBackgroundRole(QPalette::Window);
  setAlignment(Qt::AlignCenter);
  fPicture->setAlignment(Qt::AlignCenter);
  setWidget(fPicture);
  fSelection = new TRectangleSelection(fPicture);
  ShowScrollBars(false);
}

void TPreviewView::SetBitmap(const QImage& picture) {
  fBitmap = picture;
  Show(fBitmap);
}

QImage TPreviewView::ScreenImage(const QImage& picture) {
  return picture.hasAlphaChannel() ? picture : ConvertOnThisThread(picture, QImage::Format_RGB32);
}

QRect TPreviewView::Selection() const { return fSelection->Selection(fBitmap.size()); }

void TPreviewView::ClearSelection() { fSelection->Clear(); }

void TPreviewView::Clear() {
  fBitmap = QImage();
  Show(fBitmap);
}

void TPreviewView::Show(const QImage& image) {
  fSelection->Clear();
  fPicture->setPixmap(QPixmap::fromImage(image));
  fPicture->resize(image.size());
}

QSize TPreviewView::ShownSize() const { return fPicture->pixmap().size(); }

void TPreviewView::ShowScrollBars(bool show) {
  const Qt::ScrollBarPolicy policy = show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  setHorizontalScrollBarPolicy(policy);
  setVerticalScrollBarPolicy(policy);
}

void TPreviewView::FitToWidth() {
  if (!fBitmap.isNull()) Show(fBitmap.scaledToWidth(std::max(ClientWidth(), 1), Qt::SmoothTransformation));
}

void TPreviewView::FitToHeight() {
  if (!fBitmap.isNull()) Show(fBitmap.scaledToHeight(std::max(ClientHeight(), 1), Qt::SmoothTransformation));
}

void TPreviewView::ScrollToTopLeft() {
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
}

int TPreviewView::ClientWidth() const { return viewport()->width(); }

int TPreviewView::ClientHeight() const { return viewport()->height(); }

}  // namespace pvx
