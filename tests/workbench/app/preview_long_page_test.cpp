// A page too large to be one picture (a till roll at 400 %): the preview shows the part in view, at every
// zoom, and the parts that scrolling brings into view are the page's own; a document loaded after a fit gets
// its own fit.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QScrollBar>

#include "engine/api/parvix.h"
#include "tests/support/pdf_builder.h"
#include "tests/workbench/app/workbench_test_support.h"
#include "workbench/app/form_main.h"
#include "workbench/app/preview_renderer.h"
#include "workbench/app/preview_view.h"

namespace pvx {
namespace {

using test::kAllTabsOn;
using test::TOpenWindow;

// The pixels dark enough to be text.
int DarkPixels(const QImage& picture) {
  int dark = 0;
  const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x) dark += row[x] < 128;
  }
  return dark;
}

QRect AreaRect(const TPageArea& area) { return QRect(area.Left, area.Top, area.Width, area.Height); }

class LongPageTest : public ::testing::Test {
protected:
  void SetUp() override { test::WindowTestApplication(); }
  // A file of its own in the test's folder.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = fDir.File(name);
    test::WriteFileBytes(path, bytes);
    return path;
  }
  test::TTempDir fDir;
};

TEST_F(LongPageTest, APartIsTheWholePageCutWhereItLies) {
  // Short enough at 72 DPI to be one picture as well: 226 x 1,440 pixels.
  const std::string path = Write("roll.pdf", test::LongPagePdf(226, 1440, 100));
  TParvix pdf;
  ASSERT_EQ(pdf.LoadFromFile(QString::fromStdString(path).toStdU16String(), u""), 1);
  const QImage whole = TPreviewRenderer::RenderPreviewPage(pdf, 1, 72);
  ASSERT_EQ(whole.size(), QSize(226, 1440));
  struct Case {
    QRect wanted;
    QRect drawn;  // moved onto the page where it lies past an edge, cut where it is larger
  };
  const Case cases[] = {
      {QRect(0, 0, 100, 100), QRect(0, 0, 100, 100)},
      {QRect(50, 700, 120, 300), QRect(50, 700, 120, 300)},
      {QRect(200, 1400, 100, 100), QRect(126, 1340, 100, 100)},
      {QRect(-20, -30, 50, 60), QRect(0, 0, 50, 60)},
      {QRect(10, 100, 1000, 5000), QRect(0, 0, 226, 1440)},
      {QRect(), QRect(0, 0, 226, 1440)},  // none named: the top-left corner, as much as a default part holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wanted.x() << "," << c.wanted.y() << " " << c.wanted.width() << "x"
                                    << c.wanted.height());
    const TPreviewAnswer answer = TPreviewRenderer::RenderPagePart(pdf, 1, 72, c.wanted);
    EXPECT_TRUE(answer.Part);
    EXPECT_EQ(answer.Area.PageWidth, 226);
    EXPECT_EQ(answer.Area.PageHeight, 1440);
    EXPECT_EQ(AreaRect(answer.Area), c.drawn);
    ASSERT_EQ(answer.Picture.size(), c.drawn.size());
    EXPECT_EQ(answer.Picture.convertToFormat(QImage::Format_RGB32), whole.copy(c.drawn).convertToFormat(QImage::Format_RGB32));
  }
}

TEST_F(LongPageTest, PagesPastTheLimitsOfOnePictureAreRenderedInPart) {
  struct Case {
    int width, height, dpi;
    bool inPart;
  };
  const Case cases[] = {
      {2381, 3368, 288, false},  // A4 at 400 %
      {2448, 3168, 288, false},  // Letter at 400 %
      {1684, 2382, 144, false},  // A3 at 200 %
      {1684, 2384, 72, true},    // A1 at 100 %: eight A4 pages
      {2384, 3370, 72, true},    // A0 at 100 %
      {904, 57600, 288, true},   // the till roll at 400 %
      {226, 14400, 72, true},    // the till roll at 100 %: 13 MB, six A4 pages
      {22, 1440, 7, false},      // the till roll at 10 %: a small picture
      {4, 57600, 288, true},     // a page one point wide at 400 %: small, but past what a drawing surface takes
      {32767, 10, 288, false},
      {32768, 10, 288, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TPreviewRenderer::IsTooLargeForOnePicture(c.width, c.height, c.dpi), c.inPart)
        << c.width << "x" << c.height << " at " << c.dpi;
}

// Waits until the view's part covers the rows in view, the page no wider than the view, and answers them as
// the part shows them.
QImage RowsInView(TFormMain& form) {
  TPreviewView& view = form.Preview();
  const int top = view.verticalScrollBar()->value();
  const int bottom = std::min(top + view.ClientHeight(), view.PageSize().height());
  EXPECT_LE(view.PageSize().width(), view.ClientWidth());
  EXPECT_TRUE(test::WaitUntil([&] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QRect part = view.PartArea();
    return view.ShowsPart() && part.top() <= top && part.top() + part.height() >= bottom && part.left() == 0 &&
           part.width() == view.PageSize().width();
  }));
  return view.Bitmap().copy(0, top - view.PartArea().top(), view.Bitmap().width(), bottom - top);
}

// The till roll of 1,000 lines at 400 % and at Fit Width: its top, middle and bottom show their own text,
// and the part held is no larger than an A4 page at that zoom.
TEST_F(LongPageTest, ATillRollShowsItsTextAtEveryZoomAsItScrolls) {
  const std::string path = Write("roll.pdf", test::LongPagePdf(226, 14400, 1000));
  TOpenWindow window(kAllTabsOn);
  window.Form->resize(1000, 800);
  window.Open(path);
  TFormMain& form = *window.Form;
  TPreviewView& view = form.Preview();
  // At 100 % it is six A4 pages large: in part too.
  EXPECT_TRUE(view.ShowsPart());
  EXPECT_GT(DarkPixels(view.Bitmap()), 0);

  TParvix pdf;
  ASSERT_EQ(pdf.LoadFromFile(QString::fromStdString(path).toStdU16String(), u""), 1);
  const auto zoomBy = [&](const char* how) {
    if (std::string(how) == "400%")
      const_cast<QComboBox&>(form.ZoomCombo()).setCurrentIndex(8);
    else
      form.dxBarLargeButtonFitWidthClick();
    form.WaitForPreview();
  };
  for (const char* how : {"400%", "fit width"}) {
    SCOPED_TRACE(how);
    zoomBy(how);
    const std::int32_t dpi = form.Zoom() * 72 / 100;
    ASSERT_TRUE(view.ShowsPart());
    EXPECT_EQ(view.PageSize().height(), 14400 * dpi / 72);
    const std::int64_t a4Bytes = std::int64_t{4} * (595 * dpi / 72 + 1) * (842 * dpi / 72 + 1);
    for (const double at : {0.0, 0.5, 1.0}) {
      SCOPED_TRACE(at);
      QScrollBar& bar = *view.verticalScrollBar();
      bar.setValue(static_cast<int>(bar.maximum() * at));
      const QImage rows = RowsInView(form);
      EXPECT_GT(DarkPixels(rows), 200);
      EXPECT_LE(view.Bitmap().sizeInBytes(), a4Bytes);
      // The rows are the page's own at that place.
      const TPreviewAnswer direct = TPreviewRenderer::RenderPagePart(
          pdf, 1, dpi, QRect(0, bar.value(), view.PageSize().width(), rows.height()));
      EXPECT_EQ(rows.convertToFormat(QImage::Format_RGB32), direct.Picture.convertToFormat(QImage::Format_RGB32));
    }
  }
}

// Fit Width of a page one point wide picks a zoom of thousands of percent; the till roll loaded next is
// fitted to its own width, and a zoom chosen from the box stays for the document after it.
TEST_F(LongPageTest, ADocumentLoadedAfterAFitGetsItsOwnFit) {
  const std::string thin = Write("thin.pdf", test::LongPagePdf(1, 14400, 10));
  const std::string roll = Write("roll.pdf", test::LongPagePdf(226, 14400, 1000));
  TOpenWindow window(kAllTabsOn);
  window.Form->resize(1000, 800);
  TFormMain& form = *window.Form;
  window.Open(thin);
  form.dxBarLargeButtonFitWidthClick();
  form.WaitForPreview();
  const std::int32_t client = form.Preview().ClientWidth();
  EXPECT_EQ(form.Zoom(), client * 100);
  EXPECT_FALSE(form.Preview().Bitmap().isNull());

  window.Open(roll);
  EXPECT_EQ(form.Zoom(), static_cast<std::int32_t>(std::nearbyint(form.Preview().ClientWidth() * 100.0 / 226)));
  EXPECT_EQ(form.ZoomCombo().placeholderText(), QString::number(form.Zoom()) + "%");
  EXPECT_GT(DarkPixels(RowsInView(form)), 200);

  const_cast<QComboBox&>(form.ZoomCombo()).setCurrentIndex(7);  // 200%
  form.WaitForPreview();
  window.Open(thin);
  EXPECT_EQ(form.Zoom(), 200);
}

}  // namespace
}  // namespace pvx
