// The preview's render thread: answers on the window's thread, the newest request winning over those that
// wait, and the engine object of its own following the file opened.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <atomic>
#include <map>
#include <vector>

#include "engine/api/parvix.h"
#include "engine/render/page_render.h"
#include "platform/os/stream.h"
#include "tests/workbench/app/held_render.h"
#include "tests/workbench/app/workbench_test_support.h"
#include "workbench/app/preview_renderer.h"

namespace pvx {
namespace {

struct TAnswers {
  std::map<std::uint64_t, QImage> Pages;
  TPreviewRenderer::TResultEvent Event() {
    return [this](std::uint64_t request, const TPreviewAnswer& answer) { Pages[request] = answer.Picture; };
  }
  // Turns the event loop until the request is answered (a minute at most, so a fault fails instead of hanging).
  const QImage& WaitFor(std::uint64_t request) {
    QElapsedTimer clock;
    clock.start();
    while (!Pages.contains(request) && clock.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return Pages[request];
  }
};

QImage DirectRender(const std::string& path, std::int32_t page, std::int32_t dpi) {
  TParvix pdf;
  EXPECT_EQ(pdf.LoadFromFile(QString::fromStdString(path).toStdU16String(), u""), 1);
  return TPreviewRenderer::RenderPreviewPage(pdf, page, dpi);
}

// The page picture is made from the rows of the BMP the engine renders as they come, never from a copy of the
// file: its pixels are those of that BMP, in RGB32 or in the RGB888 recognition reads, for a page small enough
// to be drawn at once and for one drawn in bands.
TEST(PreviewRenderer, ThePagePictureIsTheRenderedBitmap) {
  test::WindowTestApplication();
  TParvix pdf;
  ASSERT_EQ(pdf.LoadFromFile(QString::fromStdString(test::TestDataPath("pdf/gs-manpage.pdf")).toStdU16String(), u""), 1);
  for (const std::int32_t dpi : {36, 150}) {
    SCOPED_TRACE(dpi);
    TMemoryStream bmp;
    ASSERT_EQ(pdf.RenderPageToStream(dpi, 1, kFormatBMP, bmp), 1);
    const QImage expected =
        QImage::fromData(QByteArray(bmp.Data().data(), static_cast<qsizetype>(bmp.Data().size())), "BMP")
            .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull());
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
      const QImage picture = TPreviewRenderer::RenderPagePicture(pdf, 1, dpi, nullptr, format);
      EXPECT_EQ(picture.format(), format);
      EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), expected);
    }
  }
  EXPECT_EQ(TPreviewRenderer::RenderPreviewPage(pdf, 1, 36).format(), QImage::Format_RGB32);
  // A page that is cancelled before it is drawn gives no picture.
  const std::atomic<bool> cancelled{true};
  EXPECT_TRUE(TPreviewRenderer::RenderPagePicture(pdf, 1, 36, &cancelled).isNull());
}

TEST(PreviewRenderer, TheNewestRequestWinsOverThoseThatWait) {
  test::WindowTestApplication();
  const std::string path = test::TestDataPath("pdf/gs-manpage.pdf");
  test::THeldRender gate;
  TAnswers answers;
  TPreviewRenderer renderer(answers.Event(), gate.Render());
  renderer.Open(QString::fromStdString(path));
  const std::uint64_t first = renderer.Request(1, 36);
  ASSERT_TRUE(gate.WaitForRenders(1));
  // Page 1 is rendering: page 2 waits, and page 3 takes its place.
  const std::uint64_t second = renderer.Request(2, 36);
  const std::uint64_t third = renderer.Request(3, 36);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  // The answers come through the event loop, which turns while the thread is held at the gate.
  QCoreApplication::processEvents();
  EXPECT_TRUE(answers.Pages.empty());
  gate.Open();
  const QImage page3 = answers.WaitFor(third);
  EXPECT_EQ(page3, DirectRender(path, 3, 36));
  EXPECT_EQ(answers.Pages[first], DirectRender(path, 1, 36));
  const std::vector<std::int32_t> rendered = gate.Rendered();
  ASSERT_GE(rendered.size(), 2u);
  EXPECT_EQ(std::vector<std::int32_t>(rendered.begin(), rendered.begin() + 2), (std::vector<std::int32_t>{1, 3}));
  EXPECT_FALSE(answers.Pages.contains(second));
}

// A stand-in render that takes no time, so that every page counts as quick to render: a picture as wide
// and high as the resolution, its red the page number.
QImage QuickPicture(TParvix&, std::int32_t page, std::int32_t dpi) {
  QImage picture(dpi, dpi, QImage::Format_RGB32);
  picture.fill(QColor(page * 40, 0, 0));
  return picture;
}

// While no request waits, the neighbours of the page shown are rendered, the following page first; turning
// to one of them is answered with no render of its own, and pages are told apart by their resolution.
TEST(PreviewRenderer, TheNeighboursOfThePageShownAreRenderedAhead) {
  test::WindowTestApplication();
  test::THeldRender renders(QuickPicture);
  renders.Open();
  TAnswers answers;
  TPreviewRenderer renderer(answers.Event(), renders.Render());
  renderer.Open(QString::fromStdString(test::TestDataPath("pdf/gs-manpage.pdf")));
  TParvix unused;
  EXPECT_EQ(answers.WaitFor(renderer.Request(2, 36)), QuickPicture(unused, 2, 36));
  ASSERT_TRUE(renders.WaitForFinished(3));
  EXPECT_EQ(renders.Rendered(), (std::vector<std::int32_t>{2, 3, 1}));

  EXPECT_EQ(answers.WaitFor(renderer.Request(3, 36)), QuickPicture(unused, 3, 36));
  ASSERT_TRUE(renders.WaitForFinished(4));  // page 4, the new neighbour
  // Three pages are kept: page 1 made way for page 4, and comes again as page 2's neighbour.
  EXPECT_EQ(answers.WaitFor(renderer.Request(2, 36)), QuickPicture(unused, 2, 36));
  ASSERT_TRUE(renders.WaitForFinished(5));
  EXPECT_EQ(renders.Rendered(), (std::vector<std::int32_t>{2, 3, 1, 4, 1}));
  // Another resolution is another picture; the last page has a neighbour on one side only.
  EXPECT_EQ(answers.WaitFor(renderer.Request(4, 72)), QuickPicture(unused, 4, 72));
  ASSERT_TRUE(renders.WaitForFinished(7));
  EXPECT_EQ(renders.Rendered(), (std::vector<std::int32_t>{2, 3, 1, 4, 1, 4, 3}));
}

}  // namespace
}  // namespace pvx
