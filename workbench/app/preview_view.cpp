#include "workbench/app/preview_view.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScrollBar>

#include "platform/imaging/pictures_on_this_thread.h"
#include "workbench/pages/rectangle_selection.h"

namespace pvx {

// The label that shows the page: its pixmap when the page is one picture; else, as large as the whole page,
// the part it was given where that lies, on white paper where it has none yet. Painting only what is exposed
// keeps every drawing within the drawing surface's limits, however long the page.
class TPagePicture : public QLabel {
public:
  bool ShowsPart() const { return fShowsPart; }
  const QRect& PartArea() const { return fArea; }

  void ShowPart(const QRect& area, const QImage& part) {
    fShowsPart = true;
    fArea = area;
    fPart = part;
    update();
  }
  void ShowWhole() {
    fShowsPart = false;
    fArea = QRect();
    fPart = QImage();
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    if (!fShowsPart) return QLabel::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    const QRect drawn = event->rect() & fArea;
    if (!drawn.isEmpty()) painter.drawImage(drawn.topLeft(), fPart, drawn.translated(-fArea.topLeft()));
  }

private:
  bool fShowsPart = false;
  QRect fArea;
  QImage fPart;
};

TPreviewView::TPreviewView(QWidget* parent) : QScrollArea(parent), fPicture(new TPagePicture) {
  QPalette colors = palette();
  colors.setColor(QPalette::Window, palette().color(QPalette::Dark));
  setPalette(colors);
  setBackgroundRole(QPalette::Window);
  setAlignment(Qt::AlignCenter);
  fPicture->setAlignment(Qt::AlignCenter);
  setWidget(fPicture);
  fSelection = new TRectangleSelection(fPicture);
  ShowScrollBars(false);
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    connect(bar, &QScrollBar::valueChanged, this, [this] { AskForPartIfNeeded(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { AskForPartIfNeeded(); });
  }
}

void TPreviewView::SetBitmap(const QImage& picture) {
  fBitmap = picture;
  Show(fBitmap);
}

void TPreviewView::SetPagePart(QSize pageSize, const QRect& area, const QImage& part, bool newPage) {
  if (newPage || !ShowsPart() || PageSize() != pageSize) {
    fSelection->Clear();
    fPicture->setPixmap(QPixmap());
    fPicture->resize(pageSize);
    fAskedFor = QRect();
  }
  fBitmap = part;
  fPicture->ShowPart(area, part);
  if (area.contains(fAskedFor)) fAskedFor = QRect();
  AskForPartIfNeeded();
}

bool TPreviewView::ShowsPart() const { return fPicture->ShowsPart(); }

QRect TPreviewView::PartArea() const { return fPicture->PartArea(); }

QSize TPreviewView::PageSize() const { return ShowsPart() ? fPicture->size() : fBitmap.size(); }

QRect TPreviewView::VisibleArea() const {
  return QRect(fPicture->mapFrom(viewport(), QPoint(0, 0)), viewport()->size());
}

QRect TPreviewView::WantedArea() const {
  // A quarter of the view more on every side.
  const int marginX = viewport()->width() / 4, marginY = viewport()->height() / 4;
  QRect wanted = VisibleArea().adjusted(-marginX, -marginY, marginX, marginY);
  // Not cut to the page shown: for another page or zoom it names what the view will show of that one, and
  // the render thread moves it onto whichever page it renders.
  wanted.moveTo(std::max(wanted.left(), 0), std::max(wanted.top(), 0));
  return wanted;
}

void TPreviewView::AskForPartIfNeeded() {
  if (!ShowsPart() || !OnPartWanted) return;
  const QRect page(QPoint(0, 0), PageSize());
  // An eighth of the view beyond what it shows: asked for before it comes into view.
  const int nearX = viewport()->width() / 8, nearY = viewport()->height() / 8;
  const QRect soon = VisibleArea().adjusted(-nearX, -nearY, nearX, nearY) & page;
  if (soon.isEmpty() || PartArea().contains(soon) || fAskedFor.contains(soon)) return;
  const QRect wanted = WantedArea();
  if (OnPartWanted(wanted)) fAskedFor = wanted;
}

QImage TPreviewView::ScreenImage(const QImage& picture) {
  return picture.hasAlphaChannel() ? picture : ConvertOnThisThread(picture, QImage::Format_RGB32);
}

QRect TPreviewView::Selection() const { return fSelection->Selection(PageSize()); }

void TPreviewView::ClearSelection() { fSelection->Clear(); }

void TPreviewView::Clear() {
  fBitmap = QImage();
  Show(fBitmap);
}

void TPreviewView::Show(const QImage& image) {
  fSelection->Clear();
  fPicture->ShowWhole();
  fAskedFor = QRect();
  fPicture->setPixmap(QPixmap::fromImage(image));
  fPicture->resize(image.size());
}

QSize TPreviewView::ShownSize() const { return ShowsPart() ? PageSize() : fPicture->pixmap().size(); }

void TPreviewView::ShowScrollBars(bool show) {
  const Qt::ScrollBarPolicy policy = show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  setHorizontalScrollBarPolicy(policy);
  setVerticalScrollBarPolicy(policy);
}

void TPreviewView::FitToWidth() {
  if (!fBitmap.isNull() && !ShowsPart())
    Show(fBitmap.scaledToWidth(std::max(ClientWidth(), 1), Qt::SmoothTransformation));
}

void TPreviewView::FitToHeight() {
  if (!fBitmap.isNull() && !ShowsPart())
    Show(fBitmap.scaledToHeight(std::max(ClientHeight(), 1), Qt::SmoothTransformation));
}

void TPreviewView::ScrollToTopLeft() {
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
}

int TPreviewView::ClientWidth() const { return viewport()->width(); }

int TPreviewView::ClientHeight() const { return viewport()->height(); }

}  // namespace pvx
