// The preview's pages rendered on a thread of their own, so that the window goes on drawing and answering
// while a large page renders. The thread keeps an engine object of its own with the open file loaded: the
// window's engine object stays the window's alone. While no request waits it renders the neighbours of the
// page shown, so that turning the page shows the next one at once.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace pvx {

class TParvix;

class TPreviewRenderer {
public:
  // A page as the preview shows it; a null picture when it could not be rendered.
  using TRenderFunction = std::function<QImage(TParvix& pdf, std::int32_t page, std::int32_t dpi)>;
  // The answer to request number request, delivered on the thread that made this object.
  using TResultEvent = std::function<void(std::uint64_t request, const QImage& page)>;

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
  // replaces one still waiting, which is never rendered and never answered.
  std::uint64_t Request(std::int32_t page, std::int32_t dpi);

  // One page in BMP through the engine interface, as the preview has always shown it.
  static QImage RenderPreviewPage(TParvix& pdf, std::int32_t page, std::int32_t dpi);
  // The same, stopping once *cancelled (when given) turns true: a null picture then. The picture is RGB32, or
  // RGB888 when that format is asked for.
  static QImage RenderPagePicture(TParvix& pdf, std::int32_t page, std::int32_t dpi, const std::atomic<bool>* cancelled,
                                  QImage::Format format = QImage::Format_RGB32);

private:
  struct TJob {
    std::uint64_t Request;
    std::uint64_t Document;  // the Open it belongs to
    QString FileName;
    std::int32_t Page;
    std::int32_t Dpi;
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
