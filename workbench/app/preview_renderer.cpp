#include "workbench/app/preview_renderer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "engine/api/parvix.h"
#include "engine/render/page_render.h"
#include "platform/os/stream.h"

namespace pvx {

TPreviewRenderer::TPreviewRenderer(TResultEvent onResult, TRenderFunction render)
    : fOnResult(std::move(onResult)), fRender(std::move(render)), fThread([this] { Run(); }) {}

TPreviewRenderer::~TPreviewRenderer() {
  {
    const std::lock_guard lock(fLock);
    fStopping = true;
  }
  fWake.notify_one();
  fThread.join();
}

void TPreviewRenderer::Open(const QString& fileName) {
  {
    const std::lock_guard lock(fLock);
    ++fDocument;
    fFileName = fileName;
    fWaiting.reset();
  }
  fWake.notify_one();
}

std::uint64_t TPreviewRenderer::Request(std::int32_t page, std::int32_t dpi, const QRect& wanted) {
  std::uint64_t request = 0;
  {
    const std::lock_guard lock(fLock);
    request = ++fLastRequest;
    fWaiting = TJob{request, fDocument, fFileName, page, dpi, wanted};
  }
  fWake.notify_one();
  return request;
}

QImage TPreviewRenderer::RenderPreviewPage(TParvix& pdf, std::int32_t page, std::int32_t dpi) {
  return RenderPagePicture(pdf, page, dpi, nullptr);
}

namespace {

// The pages kept: the one shown and its two neighbours; none larger than an A4 page at the largest zoom,
// which is also the largest page rendered as one picture.
constexpr std::size_t kKeptPages = 3;
constexpr qsizetype kLargestKeptPage = 32 << 20;
// Drawing surfaces take no more pixels than this on either side: a larger picture shows as nothing.
constexpr std::int32_t kLargestPictureSide = 32767;
// A page of more than this many A4 pages (a till roll, a poster) is shown in part once its picture passes
// kSmallPicture, so that it costs what an A4 page at that zoom costs; pages up to A2 stay whole.
constexpr double kA4Points = 595.0 * 842.0;
constexpr double kA4PagesShownWhole = 4;
constexpr std::int64_t kSmallPicture = 8 << 20;
// The part rendered when the view names none: its top-left corner.
constexpr int kDefaultPartSide = 2048;

QImage PictureOfBMP(const TMemoryStream& stream, TParvix& pdf) {
  const std::string& bytes = stream.Data();
  QImage picture = QImage::fromData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), "BMP");
  if (!picture.isNull() && !pdf.RenderError().empty())
    picture.setText(TPreviewRenderer::kLeftOutKey, QString::fromStdString(pdf.RenderError()));
  return picture;
}

// The whole page's size in pixels at dpi; nothing when the page cannot be read.
std::optional<TPageArea> PageSizeAt(TParvix& pdf, std::int32_t page, std::int32_t dpi) {
  TPageArea size;  // empty: the size alone is asked for
  TMemoryStream nothing;
  if (pdf.RenderPageAreaToStream(dpi, page, size, nothing) == 0) return std::nullopt;
  return size;
}

}  // namespace

QImage TPreviewRenderer::RenderPagePicture(TParvix& pdf, std::int32_t page, std::int32_t dpi,
                                           const std::atomic<bool>* cancelled) {
  TMemoryStream stream;
  if (pdf.RenderPageToStream(dpi, page, kFormatBMP, stream, cancelled) == 0) return {};
  return PictureOfBMP(stream, pdf);
}

bool TPreviewRenderer::IsTooLargeForOnePicture(std::int32_t width, std::int32_t height, std::int32_t dpi) {
  const std::int64_t bytes = std::int64_t{4} * width * height;
  const double pixelsPerPoint = std::max(dpi, 1) / 72.0;
  const double a4Pixels = kA4Points * pixelsPerPoint * pixelsPerPoint;
  return width > kLargestPictureSide || height > kLargestPictureSide || bytes > kLargestKeptPage ||
         (bytes > kSmallPicture && double(width) * height > kA4PagesShownWhole * a4Pixels);
}

TPreviewAnswer TPreviewRenderer::RenderPagePart(TParvix& pdf, std::int32_t page, std::int32_t dpi,
                                                const QRect& wanted) {
  TPreviewAnswer answer{page, dpi, QImage(), true, {}};
  const std::optional<TPageArea> size = PageSizeAt(pdf, page, dpi);
  if (!size) return answer;
  const QRect part = wanted.isEmpty() ? QRect(0, 0, kDefaultPartSide, kDefaultPartSide) : wanted;
  TPageArea area = *size;
  area.Width = std::min(part.width(), area.PageWidth);
  area.Height = std::min(part.height(), area.PageHeight);
  area.Left = std::clamp(part.left(), 0, area.PageWidth - area.Width);
  area.Top = std::clamp(part.top(), 0, area.PageHeight - area.Height);
  TMemoryStream stream;
  if (pdf.RenderPageAreaToStream(dpi, page, area, stream) == 0) return answer;
  answer.Picture = PictureOfBMP(stream, pdf);
  answer.Area = area;
  return answer;
}

namespace {

// Pages are rendered ahead, when no request waits, only after a page that rendered this quickly: a request
// that comes meanwhile waits for the page under way, and must not wait long.
constexpr std::int64_t kQuickRenderMilliseconds = 100;

struct TKeptPage {
  std::int32_t Page;
  std::int32_t Dpi;
  QImage Picture;
  bool Quick;  // it rendered within kQuickRenderMilliseconds
};

// The kept page, moved to the front as the one used last; nullptr when it is not kept.
const TKeptPage* FindKept(std::deque<TKeptPage>& kept, std::int32_t page, std::int32_t dpi) {
  for (auto at = kept.begin(); at != kept.end(); ++at) {
    if (at->Page != page || at->Dpi != dpi) continue;
    std::rotate(kept.begin(), at, at + 1);
    return &kept.front();
  }
  return nullptr;
}

void Keep(std::deque<TKeptPage>& kept, TKeptPage page) {
  if (page.Picture.isNull() || page.Picture.sizeInBytes() > kLargestKeptPage) return;
  kept.push_front(std::move(page));
  if (kept.size() > kKeptPages) kept.pop_back();
}

TKeptPage RenderKept(const TPreviewRenderer::TRenderFunction& render, TParvix& pdf, std::int32_t page,
                     std::int32_t dpi) {
  QElapsedTimer clock;
  clock.start();
  QImage picture;
  try {
    picture = render(pdf, page, dpi);
  } catch (...) {
    // A page that fails shows as one that could not be rendered; the thread goes on serving.
    picture = QImage();
  }
  return {page, dpi, std::move(picture), clock.elapsed() <= kQuickRenderMilliseconds};
}

// True when the page is too large to be rendered as one picture.
bool RendersInPart(TParvix& pdf, std::int32_t page, std::int32_t dpi) {
  const std::optional<TPageArea> size = PageSizeAt(pdf, page, dpi);
  return size && TPreviewRenderer::IsTooLargeForOnePicture(size->PageWidth, size->PageHeight, dpi);
}

}  // namespace

void TPreviewRenderer::Run() {
  // Made, used and freed on this thread only.
  std::unique_ptr<TParvix> pdf;
  std::uint64_t document = 0;  // the Open that pdf belongs to
  std::deque<TKeptPage> kept;  // of that document, the one used last first
  std::vector<std::pair<std::int32_t, std::int32_t>> ahead;  // pages and resolutions to render ahead, the next last
  for (;;) {
    std::unique_lock lock(fLock);
    fWake.wait(lock, [&] { return fStopping || fWaiting || fDocument != document || !ahead.empty(); });
    if (fStopping) return;
    if (!fWaiting && fDocument != document) {
      // Another file, or none: the old one's memory goes now, not with the next page asked for.
      document = fDocument;
      lock.unlock();
      pdf.reset();
      kept.clear();
      ahead.clear();
      continue;
    }
    if (!fWaiting) {
      const auto [page, dpi] = ahead.back();
      ahead.pop_back();
      lock.unlock();
      if (!RendersInPart(*pdf, page, dpi)) Keep(kept, RenderKept(fRender, *pdf, page, dpi));
      continue;
    }
    const TJob job = *fWaiting;
    fWaiting.reset();
    lock.unlock();

    ahead.clear();
    if (!pdf || job.Document != document) {
      pdf.reset();
      kept.clear();
      document = job.Document;
      pdf = std::make_unique<TParvix>();
      if (job.FileName.isEmpty() || pdf->LoadFromFile(job.FileName.toStdU16String(), u"") != 1) pdf.reset();
    }
    TPreviewAnswer answer{job.Page, job.Dpi, QImage(), false, {}};
    bool quick = false;
    if (const TKeptPage* found = FindKept(kept, job.Page, job.Dpi)) {
      answer.Picture = found->Picture;
      quick = found->Quick;
    } else if (pdf && RendersInPart(*pdf, job.Page, job.Dpi)) {
      // Parts are neither kept nor followed by neighbours: the next part asked for lies elsewhere.
      answer = RenderPagePart(*pdf, job.Page, job.Dpi, job.Wanted);
    } else if (pdf) {
      TKeptPage page = RenderKept(fRender, *pdf, job.Page, job.Dpi);
      answer.Picture = page.Picture;
      quick = page.Quick;
      Keep(kept, std::move(page));
    }
    QMetaObject::invokeMethod(
        &fReceiver, [this, request = job.Request, answer] { fOnResult(request, answer); }, Qt::QueuedConnection);
    // The neighbours next, the following page first: readers page forward more than back.
    if (pdf && quick && !answer.Picture.isNull()) {
      try {
        const std::int32_t pageCount = pdf->PageCount();
        for (const std::int32_t page : {job.Page - 1, job.Page + 1})
          if (page >= 1 && page <= pageCount && !FindKept(kept, page, job.Dpi)) ahead.emplace_back(page, job.Dpi);
      } catch (...) {
        ahead.clear();  // a page tree that cannot be walked has no neighbours to render
      }
      // Looking them up made them the pages used last; the page shown is.
      FindKept(kept, job.Page, job.Dpi);
    }
  }
}

}  // namespace pvx
