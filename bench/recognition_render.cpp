// The render OCR reads a page of the open document from, as the workbench's OCR command makes it (a BMP of
// the page rendered band by band into the picture recognition reads), for bench/render_bench.sh to set its
// peak memory beside that of rendering the page at the same resolution as `pdfprobe render` does. With OUT.png
// the page is rendered so instead (into the file, through the engine interface), in this same program: the
// Qt libraries the workbench runs on are then counted on both sides.
// Usage: recognition_render FILE PAGE DPI [OUT.png]. Exits 1 when the page gives no picture.
#include <QImage>
#include <QString>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "engine/api/parvix.h"
#include "engine/render/page_render.h"
#include "platform/os/file_stream.h"
#include "workbench/app/preview_renderer.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: recognition_render FILE PAGE DPI [OUT.png]\n");
    return 2;
  }
  pvx::TParvix pdf;
  if (pdf.LoadFromFile(QString::fromLocal8Bit(argv[1]).toStdU16String(), u"") != 1) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  const std::int32_t page = std::atoi(argv[2]), dpi = std::atoi(argv[3]);
  if (argc == 5) {
    pvx::TAtomicFileWriter file(argv[4]);
    file.GuardReplace = false;
    if (!file.IsOpen() || pdf.RenderPageToStream(dpi, page, pvx::kFormatPNG, file.Stream()) != 1 || !file.Commit())
      return 1;
    return 0;
  }
  const std::atomic<bool> cancelled{false};
  // The format the OCR command asks for (TFormMain::RenderForRecognition).
  const QImage picture =
      pvx::TPreviewRenderer::RenderPagePicture(pdf, page, dpi, &cancelled, QImage::Format_RGB888);
  if (picture.isNull()) return 1;
  std::printf("%d x %d\n", picture.width(), picture.height());
  return 0;
}
