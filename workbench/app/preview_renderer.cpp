#include "workbench/app/preview_renderer.h"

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

namespace {

// The stream a page is rendered into as a 24-bit BMP, whose rows go straight into a picture of the format
// asked for (RGB32 or RGB888) as they come, instead of a copy of the whole file that is then read into a
// picture beside it. Only the header is kept as it was written; a BMP of another kind gives no picture.
class TPictureStream : public TStream {
public:
  explicit TPictureStream(QImage::Format format) : fFormat(format) {}

  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t size) override { fSize = size; }

  // The picture, once every row has come; a null picture otherwise.
  QImage Picture() const { return fRowsDone == fPicture.height() ? fPicture : QImage(); }

private:
  static constexpr std::int64_t kHeaderBytes = 54;
  // Reads the header once it is whole and makes the picture its rows go to.
  void StartPicture();
  void PutRow(const std::uint8_t* row);

  QImage::Format fFormat;
  std::string fHeader;
  std::int64_t fPosition = 0;
  std::int64_t fSize = 0;
  bool fStarted = false;
  std::int64_t fPixelsAt = 0;  // where the rows begin; 0 until the header is read (or when it is not usable)
  std::int64_t fRowBytes = 0;
  bool fBottomUp = true;
  QImage fPicture;
  int fRowsDone = 0;
  std::string fRow;  // the part of a row that came in an earlier write
};

std::int64_t TPictureStream::Write(const void* buffer, std::int64_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    if (fPixelsAt == 0 || fPosition < fPixelsAt) {
      // The header (and, for a picture of another kind, whatever follows it, which is dropped).
      const std::int64_t end = fPixelsAt > 0 ? fPixelsAt : kHeaderBytes;
      const std::int64_t take = fPosition < end ? std::min(count - done, end - fPosition) : count - done;
      if (fPosition < end) {
        if (std::ssize(fHeader) < fPosition + take) fHeader.resize(static_cast<std::size_t>(fPosition + take));
        std::copy_n(bytes + done, take, fHeader.begin() + fPosition);
      }
      done += take;
      fPosition += take;
      if (!fStarted && std::ssize(fHeader) >= kHeaderBytes) StartPicture();
      continue;
    }
    // Rows, bottom-up as a BMP has them: whole ones straight from the buffer, pieces gathered first.
    if (fRow.empty() && count - done >= fRowBytes) {
      PutRow(bytes + done);
      done += fRowBytes;
      fPosition += fRowBytes;
      continue;
    }
    const std::int64_t take = std::min(count - done, fRowBytes - std::ssize(fRow));
    fRow.append(reinterpret_cast<const char*>(bytes + done), static_cast<std::size_t>(take));
    done += take;
    fPosition += take;
    if (std::ssize(fRow) == fRowBytes) {
      PutRow(reinterpret_cast<const std::uint8_t*>(fRow.data()));
      fRow.clear();
    }
  }
  fSize = std::max(fSize, fPosition);
  return count;
}

std::int64_t TPictureStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const std::int64_t base = origin == TSeekOrigin::Beginning ? 0 : origin == TSeekOrigin::Current ? fPosition : fSize;
  if (base + offset < 0) return -1;
  // Only the header may be written again: the rows go where they belong as they come.
  fPosition = base + offset;
  return fPosition;
}

void TPictureStream::StartPicture() {
  fStarted = true;
  const auto number = [this](std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(fHeader[at + static_cast<std::size_t>(i)]);
    return value;
  };
  const auto offset = static_cast<std::int64_t>(number(10, 4));
  const auto width = static_cast<std::int32_t>(number(18, 4));
  const auto height = static_cast<std::int32_t>(number(22, 4));
  if (fHeader.compare(0, 2, "BM") != 0 || number(28, 2) != 24 || number(30, 4) != 0 || width <= 0 || height == 0 ||
      offset < kHeaderBytes)
    return;
  fPicture = QImage(width, std::abs(height), fFormat);
  if (fPicture.isNull()) return;
  fBottomUp = height > 0;
  fRowBytes = (std::int64_t{width} * 3 + 3) / 4 * 4;
  fPixelsAt = offset;
}

void TPictureStream::PutRow(const std::uint8_t* row) {
  if (fRowsDone >= fPicture.height()) return;
  const int y = fBottomUp ? fPicture.height() - 1 - fRowsDone : fRowsDone;
  ++fRowsDone;
  std::uint8_t* target = fPicture.scanLine(y);
  const int width = fPicture.width();
  // The BMP's pixels are blue, green, red.
  if (fFormat == QImage::Format_RGB888) {
    for (int x = 0; x < width; ++x, row += 3, target += 3) {
      target[0] = row[2];
      target[1] = row[1];
      target[2] = row[0];
    }
  } else {
    auto* pixel = reinterpret_cast<QRgb*>(target);
    for (int x = 0; x < width; ++x, row += 3) pixel[x] = qRgb(row[2], row[1], row[0]);
  }
}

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

// The picture rendered, with what the page left out (a picture too large to decode, content that failed) as
// its text under kLeftOutKey.
QImage WithLeftOut(QImage picture, TParvix& pdf) {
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

// The part of a page of the size given (as PageSizeAt gives it) in wanted, as RenderPagePart renders it.
TPreviewAnswer RenderPartOfPage(TParvix& pdf, std::int32_t page, std::int32_t dpi, const QRect& wanted,
                                const TPageArea& size) {
  TPreviewAnswer answer{page, dpi, QImage(), true, {}};
  const QRect part = wanted.isEmpty() ? QRect(0, 0, kDefaultPartSide, kDefaultPartSide) : wanted;
  TPageArea area = size;
  area.Width = std::min(part.width(), area.PageWidth);
  area.Height = std::min(part.height(), area.PageHeight);
  area.Left = std::clamp(part.left(), 0, area.PageWidth - area.Width);
  area.Top = std::clamp(part.top(), 0, area.PageHeight - area.Height);
  TPictureStream stream(QImage::Format_RGB32);
  if (pdf.RenderPageAreaToStream(dpi, page, area, stream) == 0) return answer;
  answer.Picture = WithLeftOut(stream.Picture(), pdf);
  answer.Area = area;
  return answer;
}

}  // namespace

QImage TPreviewRenderer::RenderPreviewPage(TParvix& pdf, std::int32_t page, std::int32_t dpi) {
  return RenderPagePicture(pdf, page, dpi, nullptr);
}

QImage TPreviewRenderer::RenderPagePicture(TParvix& pdf, std::int32_t page, std::int32_t dpi,
                                           const std::atomic<bool>* cancelled, QImage::Format format) {
  TPictureStream stream(format == QImage::Format_RGB888 ? format : QImage::Format_RGB32);
  if (pdf.RenderPageToStream(dpi, page, kFormatBMP, stream, cancelled) == 0) return {};
  return WithLeftOut(stream.Picture(), pdf);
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
  const std::optional<TPageArea> size = PageSizeAt(pdf, page, dpi);
  if (!size) return {page, dpi, QImage(), true, {}};
  return RenderPartOfPage(pdf, page, dpi, wanted, *size);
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

// The whole page's size when it is too large to be rendered as one picture; nothing otherwise.
std::optional<TPageArea> SizeRenderedInPart(TParvix& pdf, std::int32_t page, std::int32_t dpi) {
  const std::optional<TPageArea> size = PageSizeAt(pdf, page, dpi);
  if (!size || !TPreviewRenderer::IsTooLargeForOnePicture(size->PageWidth, size->PageHeight, dpi)) return std::nullopt;
  return size;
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
      if (!SizeRenderedInPart(*pdf, page, dpi)) Keep(kept, RenderKept(fRender, *pdf, page, dpi));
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
    } else if (const std::optional<TPageArea> size =
                   pdf ? SizeRenderedInPart(*pdf, job.Page, job.Dpi) : std::nullopt) {
      // Parts are neither kept nor followed by neighbours: the next part asked for lies elsewhere.
      answer = RenderPartOfPage(*pdf, job.Page, job.Dpi, job.Wanted, *size);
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
