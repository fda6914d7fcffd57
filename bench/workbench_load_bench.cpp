// The workbench's wait for a document: the main window is made over the program folder of the build, the
// Load PDF command opens the given file (its open dialog answering at once), and the time runs until the
// preview has drawn page 1. Then it pages forward and back through up to 50 pages and gives, for each
// page, how much later it was drawn than its render alone takes (the render timed on an engine object of
// its own). Usage: workbench_load_bench FILE [RUNS] [--screenshot PNG].
// Prints "first page drawn MS ms (median of RUNS), pages N, paging: worst excess MS ms, median MS ms".
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/scripted_dialogs.h"
#include "engine/api/parvix.h"
#include "platform/os/stream.h"
#include "platform/os/user_folders.h"
#include "workbench/app/application_title.h"
#include "workbench/app/form_main.h"
#include "workbench/app/preview_view.h"

namespace {

// Notes each time the preview's picture is painted while it holds a page.
class TPaintWatch : public QObject {
public:
  explicit TPaintWatch(const pvx::TPreviewView& view) : fView(view) {}
  int Paints = 0;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !fView.Bitmap().isNull()) ++Paints;
    return QObject::eventFilter(watched, event);
  }

private:
  const pvx::TPreviewView& fView;
};

// Runs the event loop until the preview's picture has been painted once more; the milliseconds since start.
double WaitForPaint(TPaintWatch& watch, const QElapsedTimer& start) {
  const int before = watch.Paints;
  while (watch.Paints == before) {
    if (start.elapsed() > 60000) {
      std::fprintf(stderr, "the page was not drawn within a minute\n");
      std::exit(1);
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return static_cast<double>(start.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The time one render of the page takes at the preview's zoom, on an engine object apart from the window.
double RenderTime(pvx::TParvix& pdf, std::int32_t page, std::int32_t dpi) {
  pvx::TMemoryStream stream;
  QElapsedTimer timer;
  timer.start();
  pdf.RenderPageToStream(dpi, page, 0, stream);
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: workbench_load_bench FILE [RUNS] [--screenshot PNG]\n");
    return 2;
  }
  const QString file = QString::fromLocal8Bit(argv[1]);
  int runs = 5;
  std::string screenshot;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--screenshot" && i + 1 < argc)
      screenshot = argv[++i];
    else
      runs = std::max(1, std::atoi(argv[i]));
  }
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  pvx::SetApplicationTitle("workbench_load_bench");

  pvx::TFormMain form(pvx::ExecutableFolder() + "../workbench/app/", pvx::bench::ScriptedDialogs(file));
  form.show();
  TPaintWatch watch(form.Preview());
  form.Preview().widget()->installEventFilter(&watch);
  std::vector<double> firstPage;
  for (int run = 0; run < runs; ++run) {
    form.dxBarLargeButtonCloseClick();
    // The time a user takes in the open dialog: the window is idle when the file is chosen.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QElapsedTimer start;
    start.start();
    form.dxBarLargeButtonLoadClick();
    if (form.FileName().isEmpty()) return 1;
    firstPage.push_back(WaitForPaint(watch, start));
  }
  // The page count arrives once the window has been idle; the combos show it.
  QElapsedTimer idle;
  idle.start();
  while (idle.elapsed() < 2000 && form.PageCountLabel().text().isEmpty())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  const int pages = form.PageCombo().count();
  if (!screenshot.empty()) form.grab().save(QString::fromStdString(screenshot));

  // Paging: forward through up to 50 pages, then back, each page drawn before the next is asked for.
  pvx::TParvix oracle;
  oracle.LoadFromFile(file.toStdU16String(), u"");
  const std::int32_t dpi = form.Zoom() * 72 / 100;
  const int steps = std::min(50, pages - 1);
  std::vector<double> excess;
  for (int direction : {1, -1}) {
    for (int step = 0; step < steps; ++step) {
      QElapsedTimer start;
      start.start();
      if (direction > 0)
        form.dxBarLargeButtonNextClick();
      else
        form.dxBarLargeButtonPreClick();
      const double drawn = WaitForPaint(watch, start);
      excess.push_back(drawn - RenderTime(oracle, form.CurrentPage(), dpi));
    }
  }
  std::printf("first page drawn %.1f ms (median of %d), pages %d", Median(firstPage), runs, pages);
  if (!excess.empty())
    std::printf(", paging: worst excess %.1f ms, median %.1f ms", *std::max_element(excess.begin(), excess.end()),
                Median(excess));
  std::printf("\n");
  return 0;
}
