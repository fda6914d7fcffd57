// The preview view: a scrolled picture of the rendered page on the work-space colour. A page too large to be
// one picture is shown in part: the view takes the page's whole size, draws the part it was given where it
// lies, and asks for another part when scrolling brings into view what the part lacks.
#pragma once

#include <QImage>
#include <QRect>
#include <QScrollArea>
#include <functional>

namespace pvx {

class TPagePicture;
class TRectangleSelection;

class TPreviewView : public QScrollArea {
public:
  explicit TPreviewView(QWidget* parent);

  void Clear();
  // The picture shown whole; of a page shown in part, the part.
  const QImage& Bitmap() const { return fBitmap; }
  // Shows a picture at its own size.
  void SetBitmap(const QImage& picture);
  // Shows a page of pageSize pixels of which part is the area given: a new page (another page, another
  // zoom), or another part of the page shown, which keeps the selection.
  void SetPagePart(QSize pageSize, const QRect& area, const QImage& part, bool newPage);
  bool ShowsPart() const;
  // Where the part shown lies on the page; empty when the page is shown whole.
  QRect PartArea() const;
  // The size of the page shown, whole or in part, in its own pixels.
  QSize PageSize() const;
  // The part of the page to render for what the view shows now, with a margin on every side so that
  // scrolling a little finds it drawn, in the page's pixels; not cut to the page shown, so that it serves
  // as well for a page of another size or zoom, the scroll position kept.
  QRect WantedArea() const;
  // Called when scrolling a page shown in part brings near what its part lacks; true when the part was asked
  // for, which the view then asks for no more until a part comes (SetPagePart).
  std::function<bool(const QRect& wanted)> OnPartWanted;
  // The picture in the format the screen shows without converting it, for SetBitmap; it may be made off the
  // window's thread, where converting a picture of 600 DPI takes its time. A one-bit picture becomes colour.
  static QImage ScreenImage(const QImage& picture);
  // The rectangle selected with the mouse, in the page's pixels; empty without one.
  QRect Selection() const;
  void ClearSelection();
  // The size the bitmap is shown at now.
  QSize ShownSize() const;

  void ShowScrollBars(bool show);
  // Scales the shown bitmap to the width or the height of the visible area. A page shown in part was
  // rendered at the fitted zoom already and stays as it is.
  void FitToWidth();
  void FitToHeight();
  void ScrollToTopLeft();
  int ClientWidth() const;
  int ClientHeight() const;

private:
  void Show(const QImage& image);
  // The part of the page in view now, in its pixels.
  QRect VisibleArea() const;
  void AskForPartIfNeeded();

  TPagePicture* fPicture;
  TRectangleSelection* fSelection;
  QImage fBitmap;
  QRect fAskedFor;  // the area asked for last, until a part comes
};

}  // namespace pvx
