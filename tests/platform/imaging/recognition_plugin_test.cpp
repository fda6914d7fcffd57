// The recognition plug-in of the build, loaded by name as the workbench loads it, on pages of known text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QSet>
#include <QString>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/imaging/ie_qimage.h"
#include "platform/imaging/recognition_plugin.h"
#include "tests/platform/imaging/ocr_page_oracle.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

std::string PluginPath() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/../workbench/app/libievision.so";
}

using test::Words;

// The processes this one started that still exist (zombies included), by their names.
std::vector<std::pair<pid_t, std::string>> ChildProcesses() {
  std::vector<std::pair<pid_t, std::string>> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (name) state ppid ...; the name may hold blanks and parentheses.
    const std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == ::getpid())
      children.emplace_back(std::stoi(line.substr(0, open)), line.substr(open + 1, close - open - 1));
  }
  return children;
}

// The first page of a manual page rendered at 300 DPI, and pdftotext's text of it.
class RecognitionPluginTest : public ::testing::Test {
protected:
  void SetUp() override {
    Plugin = TRecognitionPlugin::Load(PluginPath());
    ASSERT_TRUE(Plugin);
    OCR = Plugin->CreateOCR(":ENG", 0);
    ASSERT_TRUE(OCR);
    OCR->SetLayout(0, 0);
    OCR->SetResolution(0, 0);
    const std::string pdf = test::TestDataPath("pdf/gs-manpage.pdf");
    ASSERT_EQ(test::RenderFirstPageAt300DPI(pdf, Folder.File("page")), 0);
    const QImage page(QString::fromStdString(Folder.File("page.png")));
    ASSERT_FALSE(page.isNull());
    Page = BitmapFromImage(page);
    Expected = test::FirstPageWords(pdf);
  }
  QString Recognize(const TOCRRect& rect) { return QString::fromStdU16String(OCR->Recognize(Page, rect, 0)->Text()); }

  test::TTempDir Folder;
  std::shared_ptr<TRecognitionPlugin> Plugin;
  std::shared_ptr<TOCRObject> OCR;
  TIEBitmap Page;
  QSet<QString> Expected;
};

TEST_F(RecognitionPluginTest, FindsTheWordsOfAPageRenderedAt300DPI) {
  ASSERT_GT(Expected.size(), 50);
  const QString found = Recognize({0, 0, Page.Width(), Page.Height()});
  const QSet<QString> seen = Words(found);
  int hits = 0;
  for (const QString& word : Expected) hits += seen.contains(word);
  EXPECT_GE(hits * 10, Expected.size() * 9) << hits << " of " << Expected.size() << "\n" << found.toStdString();
}

TEST_F(RecognitionPluginTest, RecognisesOnlyTheRectangleAndRefusesOnesOutside) {
  // The top tenth holds the running head and the NAME section, not the DESCRIPTION further down.
  const QString top = Recognize({0, 0, Page.Width(), Page.Height() / 10});
  EXPECT_TRUE(top.contains("User Commands")) << top.toStdString();
  EXPECT_FALSE(top.contains("DESCRIPTION")) << top.toStdString();
  EXPECT_THROW(OCR->Recognize(Page, {1, 0, Page.Width(), 10}, 0), EOCRError);
  EXPECT_THROW(OCR->Recognize(Page, {0, 0, 0, 10}, 0), EOCRError);
  EXPECT_THROW(OCR->SetLayout(-3, 0), EOCRError);
}

// Recognition's threads spin against each other on a busy machine, and the program cannot limit them from
// its environment once started: recognition runs on the thread that asks for it, as the program is started
// (the tests' environment sets no thread limit either).
TEST_F(RecognitionPluginTest, RecognisesOnTheCallingThreadAlone) {
  // Qt's pool threads, which come and go with the test's own picture conversions, are not counted.
  const auto threads = [] {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      std::getline(comm, name);
      count += name != "Thread (pooled)";
    }
    return count;
  };
  const auto before = threads();
  std::thread recognition([this] { EXPECT_FALSE(Recognize({0, 0, Page.Width(), Page.Height() / 4}).isEmpty()); });
  recognition.join();
  EXPECT_FALSE(Recognize({0, 0, Page.Width(), Page.Height() / 4}).isEmpty());
  EXPECT_EQ(threads(), before);
}

// A cancelled recognition stops between words and says so; the object then serves the next one.
TEST_F(RecognitionPluginTest, StopsWhenCancelled) {
  std::atomic<bool> cancel{true};
  EXPECT_THROW(OCR->Recognize(Page, {0, 0, Page.Width(), Page.Height()}, 0, &cancel), EOCRCancelled);
  cancel = false;
  EXPECT_TRUE(QString::fromStdU16String(OCR->Recognize(Page, {0, 0, Page.Width(), Page.Height() / 10}, 0, &cancel)->Text())
                  .contains("User Commands"));
}

// Tesseract's page layout analysis does not look at the cancel flag and can run for seconds: recognition
// runs in a worker process of its own, which a cancel ends at once, whatever recognition was doing.
TEST_F(RecognitionPluginTest, ACancelEndsTheWorkerProcessAtOnce) {
  std::atomic<bool> cancel{false};
  std::atomic<bool> ended{false};
  bool cancelled = false;
  std::thread recognition([&] {
    try {
      OCR->Recognize(Page, {0, 0, Page.Width(), Page.Height()}, 0, &cancel);
    } catch (const EOCRCancelled&) {
      cancelled = true;
    }
    ended = true;
  });
  pid_t worker = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!worker && !ended && std::chrono::steady_clock::now() < deadline) {
    for (const auto& [pid, name] : ChildProcesses())
      if (std::string("ievision_recognizer").rfind(name, 0) == 0) worker = pid;
    if (!worker) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  cancel = true;
  recognition.join();
  ASSERT_NE(worker, 0) << "the recognition ran in no worker process";
  EXPECT_TRUE(cancelled);
  // The worker was ended and reaped before the recognition returned.
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(worker)));
  cancel = false;
  EXPECT_TRUE(Recognize({0, 0, Page.Width(), Page.Height() / 10}).contains("User Commands"));
}

TEST(RecognitionPluginLoadTest, AMissingLibraryOrLanguageIsNoPlugin) {
  EXPECT_FALSE(TRecognitionPlugin::Load("/nonexistent/libievision.so"));
  const auto plugin = TRecognitionPlugin::Load(PluginPath());
  ASSERT_TRUE(plugin);
  EXPECT_FALSE(plugin->CreateOCR(":XQZ", 0));
}

}  // namespace
}  // namespace pvx
