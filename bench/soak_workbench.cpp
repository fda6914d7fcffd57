// Opens a book in the workbench's window, pages through its first PAGES pages with the Next button and
// closes it, ROUNDS times in one process; prints the resident memory after each round and fails when the
// last round holds more than 10 % above the second. The window runs on the offscreen platform and is
// driven only through its command handlers, as the ribbon's buttons drive it.
// Usage: soak_workbench PROGRAM_FOLDER BOOK ROUNDS PAGES
// PROGRAM_FOLDER holds what the program finds beside itself (configuration, pictures, recognition plug-in).
#include <QApplication>
#include <QThreadPool>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/resident_memory.h"
#include "bench/scripted_dialogs.h"
#include "workbench/app/application_title.h"
#include "workbench/app/form_main.h"

namespace {

// Lets the window finish what the last command started: its events, paints and any work in the background.
void Settle() {
  QApplication::processEvents();
  QThreadPool::globalInstance()->waitForDone();
  QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: soak_workbench PROGRAM_FOLDER BOOK ROUNDS PAGES\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const std::string programFolder = std::string(argv[1]) + "/";
  const QString book = QString::fromLocal8Bit(argv[2]);
  const int rounds = std::atoi(argv[3]);
  const int pages = std::atoi(argv[4]);

  pvx::SetApplicationTitle("Soak");
  pvx::TFormMain form(programFolder, pvx::bench::ScriptedDialogs(book));
  if (form.Terminated()) {
    std::fprintf(stderr, "the window ended at start-up (is the recognition plug-in in %s?)\n", argv[1]);
    return 2;
  }
  form.show();
  Settle();

  std::vector<std::int64_t> kilobytes;
  for (int round = 1; round <= rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    form.dxBarLargeButtonLoadClick();
    Settle();
    if (form.FileName().isEmpty()) {
      std::fprintf(stderr, "the book did not open\n");
      return 2;
    }
    // Each page is drawn before the next is asked for, as a reader pages: the preview would otherwise drop
    // the requests overtaken by newer ones.
    form.WaitForPreview();
    for (int page = 2; page <= pages; ++page) {
      form.dxBarLargeButtonNextClick();
      form.WaitForPreview();
    }
    Settle();
    const std::int32_t reached = form.CurrentPage();
    form.dxBarLargeButtonCloseClick();
    Settle();
    kilobytes.push_back(pvx::bench::ResidentKilobytes());
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "round %d: paged to %d, %.1f s\n", round, reached, seconds);
  }
  return pvx::bench::ReportRounds(kilobytes, 0.10);
}
