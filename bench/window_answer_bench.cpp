// How long the workbench's window stops answering while its long commands run: a timer of the window's
// thread ticks every 10 ms, and the longest gap between two ticks during a command is the longest time the
// window could not draw or take input. The commands run on a book through the window's own handlers, their
// dialogs answered at once: open, paging, split every 10 pages, PDF to TXT of the whole book, Export to Word
// of the whole book, PDF to Image of 20 pages, import of a picture into an empty list and into one that holds
// a page, Save PDF and Send PDF of them, OCR of the page shown, Load Image of the picture and OCR of it, and
// how soon OCR's Cancel, or a close of the window, ends recognition of the picture or of a page when pressed
// at several moments, in time and in the CPU time the program spent meanwhile.
// Usage: window_answer_bench BOOK PICTURE [picture-commands] [--page-document FILE]... Prints one line a
// command: "<command>: longest wait MS ms, took MS ms". With picture-commands, the book is only opened:
// paging, split and the conversions are left out. With --page-document, Cancel and close are measured on the
// first page of each FILE given (pages slow to render) instead of the book's, each line naming the file.
#include <sys/resource.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/scripted_dialogs.h"
#include "platform/os/user_folders.h"
#include "tests/support/progress_cancel.h"
#include "workbench/app/application_title.h"
#include "workbench/app/form_main.h"
#include "workbench/app/ribbon.h"
#include "workbench/pages/merge_split_pages.h"

namespace {

// The longest gap between two turns of the window's event loop since the last reset.
class TAnswerWatch {
public:
  TAnswerWatch() {
    fClock.start();
    QObject::connect(&fTimer, &QTimer::timeout, [this] { Tick(); });
    fTimer.start(10);
  }
  void Reset() {
    fLast = fClock.elapsed();
    fWorst = 0;
  }
  void Tick() {
    const qint64 now = fClock.elapsed();
    fWorst = std::max(fWorst, now - fLast);
    fLast = now;
  }
  qint64 Worst() const { return fWorst; }

private:
  QElapsedTimer fClock;
  QTimer fTimer;
  qint64 fLast = 0;
  qint64 fWorst = 0;
};

void Settle(int milliseconds) {
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

void Measure(TAnswerWatch& watch, const char* name, const std::function<void()>& command) {
  Settle(300);
  watch.Reset();
  QElapsedTimer took;
  took.start();
  command();
  const qint64 elapsed = took.elapsed();
  Settle(100);
  watch.Tick();
  std::printf("%s: longest wait %lld ms, took %lld ms\n", name, static_cast<long long>(watch.Worst()),
              static_cast<long long>(elapsed));
  std::fflush(stdout);
}

// The CPU time of every thread of the program so far, in milliseconds.
long long CpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Runs command once for each delay, calling interrupt (which answers whether there was something to
// interrupt) that long after the command started; prints how long after the interruption the command ended,
// and the CPU time spent meanwhile.
void MeasureInterruptions(const std::string& name, std::initializer_list<int> delays,
                          const std::function<bool()>& interrupt, const std::function<void()>& command) {
  for (const int delay : delays) {
    Settle(200);
    QElapsedTimer interrupted;
    long long cpuAtInterrupt = 0;
    QTimer::singleShot(delay, [&] {
      if (!interrupt()) return;
      interrupted.start();
      cpuAtInterrupt = CpuMilliseconds();
    });
    command();
    if (interrupted.isValid())
      std::printf("%s after %d ms: ended %lld ms later (%lld ms of CPU)\n", name.c_str(), delay,
                  static_cast<long long>(interrupted.elapsed()), CpuMilliseconds() - cpuAtInterrupt);
    else
      std::printf("%s after %d ms: ended before\n", name.c_str(), delay);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_answer_bench BOOK PICTURE\n");
    return 2;
  }
  const QString book = QString::fromLocal8Bit(argv[1]);
  const QString picture = QString::fromLocal8Bit(argv[2]);
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // The window is closed during OCR and shown again.
  application.setQuitOnLastWindowClosed(false);
  pvx::SetApplicationTitle("window_answer_bench");
  const std::string output = std::filesystem::temp_directory_path() / ("window_answer_bench." + std::to_string(::getpid()));
  std::filesystem::create_directories(output);
  // Send PDF writes its file under the configuration home.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(output));
  pvx::TWorkbenchDialogs dialogs = pvx::bench::ScriptedDialogs(book);
  // The open dialog answers the book, and later the page document.
  QString toOpen = book;
  dialogs.OpenPdf = [&toOpen](QWidget*) { return toOpen; };
  // Load Image's open dialog answers the picture; save dialogs are cancelled.
  dialogs.FileDialog = [&picture](QWidget*, const pvx::TFileDialogRequest& request) -> std::optional<std::u16string> {
    if (request.Save) return std::nullopt;
    return picture.toStdU16String();
  };
  pvx::TFormMain form(pvx::ExecutableFolder() + "../workbench/app/", dialogs);
  form.show();
  form.ChooseConversionFolder = [&output](QWidget*, const std::string&) { return std::optional<std::string>(output); };
  form.OpenImages = [&picture](QWidget*) { return QStringList{picture}; };
  TAnswerWatch watch;

  Measure(watch, "open", [&] {
    form.dxBarLargeButtonLoadClick();
    form.WaitForPreview();
  });
  bool bookCommands = true;
  QStringList pageDocuments;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "picture-commands") bookCommands = false;
    if (arg == "--page-document" && i + 1 < argc) pageDocuments.append(QString::fromLocal8Bit(argv[++i]));
  }
  if (bookCommands) {
    Measure(watch, "paging 20 pages", [&] {
      for (int page = 0; page < 20; ++page) {
        form.dxBarLargeButtonNextClick();
        form.WaitForPreview();
      }
    });
    form.dxBarLargeButtonFirstClick();
    form.WaitForPreview();
    Measure(watch, "split every 10 pages", [&] {
      form.SplitModeButton(pvx::TSplitMode::EveryN).trigger();
      form.SplitEveryEdit().setValue(10);
      form.dxBarLargeButtonSplitPDFClick();
    });
    form.dxBarLargeButtonAllPagesClick();
    Measure(watch, "PDF to TXT of every page", [&] { form.dxBarLargeButtonPDFtoTXTClick(); });
    Measure(watch, "Export to Word of every page", [&] { form.dxBarLargeButtonExporttoWordClick(); });
    form.FromCombo(0).setCurrentIndex(0);
    form.ToCombo(0).setCurrentIndex(19);
    Measure(watch, "PDF to Image of 20 pages", [&] { form.dxBarLargeButtonPDFtoImageClick(); });
  }
  form.Ribbon().SetActiveTab(pvx::RibbonTabScantoPDF);
  Measure(watch, "import a picture", [&] { form.ScanPage().dxBarLargeButtonAddClick(); });
  Measure(watch, "import a picture into a list that holds a page", [&] { form.ScanPage().dxBarLargeButtonAddClick(); });
  Measure(watch, "Save PDF of the pictures", [&] { form.ScanPage().dxBarLargeButtonSaveClick(); });
  Measure(watch, "Send PDF of the pictures", [&] { form.ScanPage().dxBarLargeButtonSendClick(); });
  form.Ribbon().SetActiveTab(pvx::RibbonTabOCR);
  if (form.HasOCR()) {
    Measure(watch, "OCR of the page shown", [&] { form.dxBarLargeButtonOCRClick(); });
    Measure(watch, "Load Image of the picture", [&] { form.dxBarLargeButtonLoadImageClick(); });
    Measure(watch, "OCR of the loaded picture", [&] { form.dxBarLargeButtonOCRClick(); });
    // How soon Cancel ends recognition of the loaded picture, pressed at several moments of it.
    const auto cancel = [] { return pvx::test::ClickShownProgressCancel(); };
    const auto ocr = [&form] { form.dxBarLargeButtonOCRClick(); };
    MeasureInterruptions("OCR of the loaded picture cancelled", {0, 300, 700, 1500, 3000}, cancel, ocr);
    // The same for a page of the book shown, which recognition first renders at reading resolution and
    // converts, and for a close of the window instead of Cancel, which the window waits for before it closes.
    const auto showPage = [&form] {
      form.show();
      form.RenderPage(100);
      form.WaitForPreview();
    };
    const auto close = [&form] {
      if (pvx::test::ShownProgressText().isEmpty()) return false;
      form.close();
      return true;
    };
    const auto measurePage = [&](const std::string& of) {
      showPage();
      MeasureInterruptions("OCR of the page shown" + of + " cancelled", {0, 50, 150, 300, 700, 1500}, cancel, ocr);
      MeasureInterruptions("OCR of the page shown" + of + ", window closed", {0, 50, 150, 300, 700, 1500}, close,
                           [&] {
                             showPage();
                             ocr();
                           });
    };
    if (pageDocuments.isEmpty()) measurePage("");
    for (const QString& document : pageDocuments) {
      toOpen = document;
      form.dxBarLargeButtonLoadClick();
      measurePage(" (" + std::filesystem::path(document.toStdString()).filename().string() + ")");
    }
  }
  std::filesystem::remove_all(output);
  return 0;
}
