// The preview's Print command and PDF to TXT's Export to Word, driven through the window: the print dialog
// it opens, and the document a stand-in word processor on PATH receives (or the message without one).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QSpinBox>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/env_override.h"
#include "tests/support/progress_cancel.h"
#include "tests/workbench/app/workbench_test_support.h"
#include "tests/workbench/pages/numbered_pages_pdf.h"
#include "workbench/app/form_main.h"
#include "workbench/pages/print_dialog.h"

namespace pvx {
namespace {

using test::kAllTabsOn;
using test::Press;
using test::TOpenWindow;

// The exported documents waiting in the temporary folder.
QStringList ExportedDocuments() { return QDir(QDir::tempPath()).entryList({"pdf-text-*.rtf"}, QDir::Files); }

// Waits (bounded) for a file that a program started without waiting will write.
std::string WaitForFile(const std::string& path) {
  for (int attempt = 0; attempt < 400 && access(path.c_str(), R_OK) != 0; ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return access(path.c_str(), R_OK) == 0 ? test::ReadFileBytes(path) : std::string();
}

class FormMainPrintExport : public ::testing::Test {
protected:
  FormMainPrintExport() : Window(kAllTabsOn) {
    Document = Files.File("words.pdf");
    test::WriteFileBytes(Document, test::NumberedPagesPdf("W", 4));
  }
  TOpenWindow Window;
  test::TTempDir Files;
  std::string Document;
};

TEST_F(FormMainPrintExport, PrintOpensTheDialogOverTheOpenDocument) {
  int shown = 0;
  Window.Recorder.OnModal = [&shown](QDialog& dialog) {
    auto& print = dynamic_cast<TPrintDialog&>(dialog);
    ++shown;
    EXPECT_EQ(print.ToSpin().value(), 4);
  };
  Press(*Window.Form, "PDF Preview", "&Print");
  EXPECT_EQ(shown, 0);  // nothing to print without a document
  Window.Open(Document);
  Press(*Window.Form, "PDF Preview", "&Print");
  EXPECT_EQ(shown, 1);
}

TEST_F(FormMainPrintExport, ExportToWordHandsTheRangeToTheWordProcessor) {
  test::TTempDir standIn;
  const std::string received = standIn.File("received");
  // The stand-in takes the document away, as nothing else would remove it from the temporary folder.
  test::WriteFileBytes(standIn.File("lowriter"), "#!/bin/sh\n/bin/mv \"$2\" '" + received + ".rtf'\nprintf '%s\\n' \"$@\" > '" +
                                                     received + ".part' && /bin/mv '" + received + ".part' '" + received + "'\n");
  chmod(standIn.File("lowriter").c_str(), 0755);
  const QStringList before = ExportedDocuments();
  Window.Open(Document);
  Window.Form->FromCombo(1).setCurrentIndex(2);
  Window.Form->ToCombo(1).setCurrentIndex(1);  // 3 to 2: taken as 2 to 3
  {
    const test::TEnvOverride path("PATH", standIn.Path());
    Press(*Window.Form, "PDF to TXT", "Export to Word");
  }
  const std::string arguments = WaitForFile(received);
  ASSERT_EQ(arguments.rfind("-n\n", 0), 0u) << arguments;
  const std::string rtf = test::ReadFileBytes(received + ".rtf");
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  const std::size_t second = rtf.find("W page 2");
  const std::size_t third = rtf.find("W page 3");
  EXPECT_NE(second, std::string::npos) << rtf;
  EXPECT_NE(third, std::string::npos) << rtf;
  EXPECT_LT(second, third);
  EXPECT_EQ(rtf.find("W page 1"), std::string::npos);
  EXPECT_EQ(rtf.find("W page 4"), std::string::npos);
  EXPECT_TRUE(Window.Recorder.Messages.empty());
  EXPECT_EQ(ExportedDocuments(), before);
}

// The pages' text is read behind a progress dialog while the window turns; its Cancel hands nothing over.
TEST_F(FormMainPrintExport, ExportReadsThePagesBehindAProgressDialogWhoseCancelHandsNothingOver) {
  test::TTempDir standIn;
  test::WriteFileBytes(standIn.File("lowriter"), "#!/bin/sh\n/usr/bin/touch '" + standIn.File("started") + "'\n");
  chmod(standIn.File("lowriter").c_str(), 0755);
  Window.Open(Document);
  // The word processor is looked for first, behind a dialog of its own; Cancel is pressed once the pages
  // are read.
  bool cancelled = false;
  QTimer clicker;
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    if (!cancelled && test::ShownProgressText() == "Reading the text of the pages...")
      cancelled = test::ClickShownProgressCancel();
  });
  clicker.start(0);
  {
    const test::TEnvOverride path("PATH", standIn.Path());
    Press(*Window.Form, "PDF to TXT", "Export to Word");
  }
  clicker.stop();
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(Window.Recorder.Messages.empty());
  EXPECT_FALSE(std::filesystem::exists(standIn.File("started")));
}

// Without a word processor the user is told first, before the pages are read; the desktop is asked while
// the window turns.
TEST_F(FormMainPrintExport, WithoutAWordProcessorTheUserIsToldFirst) {
  test::TTempDir empty;
  Window.Open(Document);
  QString shown;
  QTimer::singleShot(0, [&] { shown = test::ShownProgressText(); });
  {
    const test::TEnvOverride path("PATH", empty.Path());
    Press(*Window.Form, "PDF to TXT", "Export to Word");
  }
  EXPECT_EQ(shown, "Looking for a word processor...");
  ASSERT_EQ(Window.Recorder.Messages.size(), 1u);
  EXPECT_EQ(Window.Recorder.Messages[0].Text,
            "No word processor could be started: install LibreOffice Writer or a program that opens RTF documents.");
  EXPECT_EQ(Window.Recorder.Messages[0].Icon, QMessageBox::Critical);
}

}  // namespace
}  // namespace pvx
