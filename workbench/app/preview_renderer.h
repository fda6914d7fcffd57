// The preview's pages rendered on a thread of their own, so that the window goes on drawing and answering
// while a large page renders. The thread keeps an engine object of its own with the open file loaded: the
// window's engine object stays the window's alone. While no request waits it renders the neighbours of the
// page shown, so that turning the page shows the next one at once. A page too large to be one picture (past
// the size of an A4 page at the largest zoom, past what a drawing surface takes on either side, or larger
// than four A4 pages at its zoom) is rendered in part: the part the view asks for, around what it shows.
#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/render/page_area.h"

namespace pvx {

class TParvix;

// What the thread answers to a request.
struct TPreviewAnswer {
  std::int32_t Page = 0;
  std::int32_t Dpi = 0;
  // The page, or the part of it in Area when Part; a null picture when it could not be rendered.
  QImage Picture;
  bool Part = false;
  // Of a part: where it lies on the page, and the whole page's size, in pixels at Dpi.
  TPageArea Area;
};

class TPreviewRenderer {
public:
  // A page as the preview shows it; a null picture when it could not be rendered.
  using TRenderFunction = std::function<QImage(TParvix& pdf, std::int32_t page, std::int32_t dpi)>;
  // The answer to request number request, delivered on the thread that made this object.
  using TResultEvent = std::function<void(std::uint64_t request, const TPreviewAnswer& answer)>;

  // render is what the thread does with a request; tests hold it back to see the window at work meanwhile.
  explicit TPreviewRenderer(TResultEvent onResult, TRenderFunction render = RenderPreviewPage);
  // Waits for a page still rendering: it belongs to an engine object this one owns.
  ~TPreviewRenderer();
  TPreviewRenderer(const TPreviewRenderer&) = delete;
  TPreviewRenderer& operator=(const TPreviewRenderer&) = delete;

  // The file whose pages the requests from now on ask for, loaded on the thread with the first of them;
  // an empty name closes it.
  void Open(const QString& fileName);
  // Asks for a page at a resolution; the number that its answer carries. The newest request wins: it
  // replaces one still waiting, which is never rendered and never answered. Of a page too large to be one
  // picture, the part in wanted (pixels of the page at dpi) is rendered, moved onto the page where it lies
  // past its edges.
  std::uint64_t Request(std::int32_t page, std::int32_t dpi, const QRect& wanted = QRect());

  // True when a page of that size in pixels at dpi is rendered in part.
  static bool IsTooLargeForOnePicture(std::int32_t width, std::int32_t height, std::int32_t dpi);

  // One page in BMP through the engine interface, as the preview has always shown it. What the page left out
  // (a picture too large to decode, content that failed) is the picture's text under kLeftOutKey.
  static QImage RenderPreviewPage(TParvix& pdf, std::int32_t page, std::int32_t dpi);
  // The same, stopping once *cancelled (when given) turns true: a null picture then. The picture is RGB32, or
  // RGB888 when that format is asked for.
  static QImage RenderPagePicture(TParvix& pdf, std::int32_t page, std::int32_t dpi, const std::atomic<bool>* cancelled,
                                  QImage::Format format = QImage::Format_RGB32);
  static constexpr const char* kLeftOutKey = "Left out";
  // The part of a page in wanted, moved onto the page where it lies past its edges; Area tells where it lies.
  // An answer with a null picture when it could not be rendered.
  static TPreviewAnswer RenderPagePart(TParvix& pdf, std::int32_t page, std::int32_t dpi, const QRect& wanted);

private:
  struct TJob {
    std::uint64_t Request;
    std::uint64_t Document;  // the Open it belongs to
    QString FileName;
    std::int32_t Page;
    std::int32_t Dpi;
    QRect Wanted;
  };
  void Run();

  TResultEvent fOnResult;
  TRenderFunction fRender;
  QObject fReceiver;  // answers are queued to it, on the thread that made this object

  std::mutex fLock;
  std::condition_variable fWake;
  bool fStopping = false;
  std::uint64_t fDocument = 0;  // counts the Opens
  QString fFileName;
  std::optional<TJob> fWaiting;
  std::uint64_t fLastRequest = 0;
  std::thread fThread;  // last: it starts once everything above is made
};

}  // namespace pvx
