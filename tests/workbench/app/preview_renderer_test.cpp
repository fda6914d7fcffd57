// The preview's render thread: answers on the window's thread, the newest request winning over those that
// wait, and the engine object of its own following the file opened.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <map>
#include <vector>

#include "engine/api/parvix.h"
#include "tests/workbench/app/held_render.h"
#include "tests/workbench/app/workbench_test_support.h"
#include "workbench/app/preview_renderer.h"

namespace pvx {
namespace {

struct TAnswers {
  std::map<std::uint64_t, QImage> Pages;
  TPreviewRenderer::TResultEvent Event() {
    return [this](std::uint64_t request, const QImage& page) { Pages[request] = page; };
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

TEST(PreviewRenderer, TheNewestRequestWinsOverThoseThatWait) {
  test::WindowTestApplication();
  const std::string path = test::TestDataPath("pdf/gs-manpage.pdf");
  test::THeldRender gate;
  TAnswers answers;
  TPreviewRenderer renderer(answers.Event(), gate.Render());
  renderer.Open(QString::fromStdString(path));
  const std::uint64_t first = renderer.Request(1, 36);
  gate.WaitForRenders(1);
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

// While no request waits, the neighbours of the page shown are rendered, the following page first; turning
// to one of them is answered with no render of its own, and pages are told apart by their resolution.
TEST(PreviewRenderer, TheNeighboursOfThePageShownAreRenderedAhead) {
  test::WindowTestApplication();
  const std::string path = test::TestDataPath("pdf/gs-manpage.pdf");
  test::THeldRender renders;
  renders.Open();
  TAnswers answers;
  TPreviewRenderer renderer(answers.Event(), renders.Render());
  renderer.Open(QString::fromStdString(path));
  EXPECT_EQ(answers.WaitFor(renderer.Request(2, 36)), DirectRender(path, 2, 36));
  renders.WaitForFinished(3);
  EXPECT_EQ(renders.Rendered(), (std::vector<std::int32_t>{2, 3, 1}));

  EXPECT_EQ(answers.WaitFor(renderer.Request(3, 36)), DirectRender(path, 3, 36));
  renders.WaitForFinished(4);  // page 4, the new neighbour
  // Three pages are kept: page 1 made way for page 4, and comes again as page 2's neighbour.
  EXPECT_EQ(answers.WaitFor(renderer.Request(2, 36)), DirectRender(path, 2, 36));
  renders.WaitForFinished(5);
  EXPECT_EQ(renders.Rendered(), (std::vector<std::int32_t>{2, 3, 1, 4, 1}));
  // Another resolution is another picture; the last page has a neighbour on one side only.
  EXPECT_EQ(answers.WaitFor(renderer.Request(4, 72)), DirectRender(path, 4, 72));
  renders.WaitForFinished(7);
  EXPECT_EQ(renders.Rendered(), (std::vector<std::int32_t>{2, 3, 1, 4, 1, 4, 3}));
}

TEST(PreviewRenderer, FollowsTheFileOpenedAndAnswersNothingLoadedWithANullPage) {
  test::WindowTestApplication();
  TAnswers answers;
  TPreviewRenderer renderer(answers.Event());
  const std::string letter = test::TestDataPath("pdf/tex-manual.pdf");
  const std::string a4 = test::TestDataPath("pdf/gs-manpage.pdf");
  renderer.Open(QString::fromStdString(letter));
  EXPECT_EQ(answers.WaitFor(renderer.Request(1, 72)).size(), QSize(612, 792));
  renderer.Open(QString::fromStdString(a4));
  EXPECT_EQ(answers.WaitFor(renderer.Request(2, 72)), DirectRender(a4, 2, 72));
  // Pages beyond the document are clipped to it, as the engine clips them.
  EXPECT_EQ(answers.WaitFor(renderer.Request(99, 72)), DirectRender(a4, 4, 72));

  test::TTempDir folder;
  test::WriteFileBytes(folder.File("notes.pdf"), "these are notes, not a document\n");
  for (const QString& name :
       {QString::fromStdString(folder.File("notes.pdf")), QString::fromStdString(folder.File("gone.pdf")), QString()}) {
    SCOPED_TRACE(name.toStdString());
    renderer.Open(name);
    const std::uint64_t request = renderer.Request(1, 72);
    EXPECT_TRUE(answers.WaitFor(request).isNull());
    EXPECT_TRUE(answers.Pages.contains(request));
  }
  // A page too large to render is answered as a null page, and the thread goes on serving.
  renderer.Open(QString::fromStdString(a4));
  EXPECT_TRUE(answers.WaitFor(renderer.Request(1, 1000000)).isNull());
  EXPECT_FALSE(answers.WaitFor(renderer.Request(1, 36)).isNull());
}

}  // namespace
}  // namespace pvx
