// The OCR page driven through the main window: Load Image, recognition through the plug-in of the build,
// and the text window's commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "tests/platform/imaging/ocr_page_oracle.h"
#include "tests/support/fake_command.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/progress_cancel.h"
#include "tests/workbench/app/workbench_test_support.h"
#include "workbench/app/form_main.h"
#include "workbench/app/preview_view.h"
#include "workbench/app/ribbon.h"
#include "platform/imaging/recognition_plugin.h"
#include "workbench/pages/ocr_page.h"

namespace pvx {
namespace {

using test::kAllTabsOn;
using test::Words;

std::u16string Wide(const std::string& path) { return QString::fromStdString(path).toStdU16String(); }

class FormMainOCR : public ::testing::Test {
protected:
  FormMainOCR() : Folder(kAllTabsOn) {
    test::WindowTestApplication();
    SetApplicationTitle("Test Bench");
    Form = std::make_unique<TFormMain>(Folder.Path(), Recorder.Dialogs());
    Form->show();
    Form->Ribbon().SetActiveTab(RibbonTabOCR);
  }

  // The first page of a manual page rendered at 300 DPI, loaded with Load Image.
  void LoadRenderedPage() {
    ASSERT_EQ(test::RenderFirstPageAt300DPI(Document, Output.File("page")), 0);
    Recorder.FileAnswers.push_back(Wide(Output.File("page.png")));
    Form->dxBarLargeButtonLoadImageClick();
  }

  QPlainTextEdit& Memo() { return Form->OCRPage().MemoDoc(); }

  test::TProgramFolder Folder;
  test::TRecordingDialogs Recorder;
  std::unique_ptr<TFormMain> Form;
  test::TTempDir Output;
  const std::string Document = test::TestDataPath("pdf/gs-manpage.pdf");
};

TEST_F(FormMainOCR, TabShowsThePreviewBesideTheTextWindow) {
  EXPECT_EQ(Form->Ribbon().ShownGroups(), (std::vector<QString>{"Image", "PDF Preview", "Settings", "OCR"}));
  EXPECT_TRUE(Form->OCRPage().isVisible());
  EXPECT_TRUE(Form->Preview().isVisible());
  EXPECT_EQ(Form->Preview().maximumWidth(), 500);
  Form->Ribbon().SetActiveTab(RibbonTabHome);
  EXPECT_FALSE(Form->OCRPage().isVisible());
}

TEST_F(FormMainOCR, RecognisesTheLoadedPictureAndItsSelection) {
  LoadRenderedPage();
  EXPECT_EQ(Form->OCRImageFile(), QString::fromStdString(Output.File("page.png")));
  ASSERT_EQ(Form->Preview().Bitmap().size(), QSize(2480, 3509));
  EXPECT_EQ(Recorder.FileRequests.back().Title, u"Open");
  Form->dxBarLargeButtonOCRClick();
  const QSet<QString> expected = test::FirstPageWords(Document);
  const QSet<QString> seen = Words(Memo().toPlainText());
  int hits = 0;
  for (const QString& word : expected) hits += seen.contains(word);
  EXPECT_GE(hits * 10, expected.size() * 9) << hits << " of " << expected.size();

  // A selection on the preview limits recognition to it: the running head at the top of the page.
  Form->Preview().resize(500, 700);
  Form->Preview().SetBitmap(Form->Preview().Bitmap());
  QApplication::processEvents();
  const QRect top(0, 0, 2480, 350);
  // The preview shows the page at its own size, so a selection in its pixels is one in the page's.
  QWidget* picture = Form->Preview().widget();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), picture->mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent move(QEvent::MouseMove, QPointF(top.right(), top.bottom()), picture->mapToGlobal(QPointF(top.right(), top.bottom())),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(top.right(), top.bottom()),
                      picture->mapToGlobal(QPointF(top.right(), top.bottom())), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(picture, &press);
  QApplication::sendEvent(picture, &move);
  QApplication::sendEvent(picture, &release);
  ASSERT_FALSE(Form->Preview().Selection().isEmpty());
  Form->dxBarLargeButtonOCRClick();
  EXPECT_TRUE(Memo().toPlainText().contains("User Commands")) << Memo().toPlainText().toStdString();
  EXPECT_FALSE(Memo().toPlainText().contains("DESCRIPTION")) << Memo().toPlainText().toStdString();
}

// A picture of 600 DPI takes seconds to read: Load Image reads it off the window's thread, behind a progress
// dialog; a file that is no picture is still reported.
TEST_F(FormMainOCR, LoadImageReadsThePictureBehindTheProgressDialog) {
  ASSERT_EQ(test::RenderFirstPageAt300DPI(Document, Output.File("page")), 0);
  Recorder.FileAnswers.push_back(Wide(Output.File("page.png")));
  QString shown;
  QTimer::singleShot(0, [&shown] { shown = test::ShownProgressText(); });
  Form->dxBarLargeButtonLoadImageClick();
  EXPECT_EQ(shown, "Loading the picture...");
  EXPECT_EQ(Form->Preview().Bitmap().size(), QSize(2480, 3509));
  EXPECT_TRUE(Recorder.Messages.empty());

  test::WriteFileBytes(Output.File("broken.png"), "not a picture");
  Recorder.FileAnswers.push_back(Wide(Output.File("broken.png")));
  Form->dxBarLargeButtonLoadImageClick();
  ASSERT_EQ(Recorder.Messages.size(), 1u);
  EXPECT_EQ(Recorder.Messages[0].Text,
            "Cannot open file \"" + QString::fromStdString(Output.File("broken.png")) + "\".");
}

// Qt converts a large picture with the tasks of its global pool, for which the window's painting waits too:
// the rows that recognition reads are made from a loaded picture without the pool.
TEST_F(FormMainOCR, TheRowsRecognitionReadsAreMadeWithoutQtsPool) {
  LoadRenderedPage();
  ASSERT_EQ(Form->Preview().Bitmap().size(), QSize(2480, 3509));
  {
    test::THeldPool pool;
    Form->OCRPage().PrepareRows = [&pool](const QImage& picture, const QRect& area, const std::atomic<bool>& cancelled) {
      const QImage rows = TOCRPage::RecognitionRows(picture, area, cancelled);
      pool.Reached();
      return rows;
    };
    Form->dxBarLargeButtonOCRClick();
    EXPECT_TRUE(pool.ReachedWhileHeld());
  }
  Form->OCRPage().PrepareRows = TOCRPage::RecognitionRows;
  EXPECT_TRUE(Memo().toPlainText().contains("User Commands")) << Memo().toPlainText().toStdString();
}

// The share of the first page's words (by pdftotext) that the text window holds.
double FirstPageWordsFound(const std::string& document, const QString& text) {
  const QSet<QString> expected = test::FirstPageWords(document);
  const QSet<QString> seen = Words(text);
  int hits = 0;
  for (const QString& word : expected) hits += seen.contains(word);
  return expected.isEmpty() ? 0 : static_cast<double>(hits) / expected.size();
}

// A PDF page shown to fit the preview (far below reading resolution) is read from a rendering of its own,
// and the window keeps handling events while the plug-in works.
TEST_F(FormMainOCR, APdfPageIsReadAtReadingResolutionWhateverTheZoom) {
  Recorder.FileToOpen = QString::fromStdString(Document);
  Form->dxBarLargeButtonLoadClick();
  Form->Ribbon().SetActiveTab(RibbonTabOCR);
  Form->dxBarLargeButtonFitPageClick();
  Form->WaitForPreview();
  ASSERT_LT(Form->Zoom(), 80);
  ASSERT_LT(Form->Preview().Bitmap().width(), 700);
  int ticks = 0;
  QTimer clock;
  QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
  clock.start(10);
  Form->dxBarLargeButtonOCRClick();
  clock.stop();
  EXPECT_GT(ticks, 0);
  EXPECT_GE(FirstPageWordsFound(Document, Memo().toPlainText()), 0.95) << Memo().toPlainText().toStdString();
}

// The OCR tab's Settings group turns the preview's pages with its own copy of the page combo, which follows
// the page however it is turned.
TEST_F(FormMainOCR, TheSettingsGroupTurnsThePagesWithItsOwnCombo) {
  Recorder.FileToOpen = QString::fromStdString(Document);
  Form->dxBarLargeButtonLoadClick();
  Form->Ribbon().SetActiveTab(RibbonTabOCR);
  QComboBox& pages = Form->OCRPageCombo();
  EXPECT_TRUE(pages.isVisible());
  ASSERT_EQ(pages.count(), 4);
  EXPECT_EQ(pages.currentText(), "1");
  pages.setCurrentIndex(2);
  EXPECT_EQ(Form->CurrentPage(), 3);
  EXPECT_EQ(Form->PageCombo().currentText(), "3");
  Form->dxBarLargeButtonNextClick();
  EXPECT_EQ(pages.currentText(), "4");
  Form->dxBarLargeButtonCloseClick();
  EXPECT_EQ(pages.currentText(), "0");
}

// Cancel stops recognition and leaves the text window as it was; the next recognition reads the picture as
// usual.
TEST_F(FormMainOCR, CancelKeepsTheTextAndTheNextRecognitionWorks) {
  // The running head of the page, to keep recognition short.
  ASSERT_EQ(test::RenderFirstPageAt300DPI(Document, Output.File("page")), 0);
  QImage head(QString::fromStdString(Output.File("page.png")));
  ASSERT_TRUE(head.copy(0, 0, head.width(), 350).save(QString::fromStdString(Output.File("head.png"))));
  Recorder.FileAnswers.push_back(Wide(Output.File("head.png")));
  Form->dxBarLargeButtonLoadImageClick();
  Form->OCRPage().SetText(u"kept");
  bool cancelled = false;
  QTimer::singleShot(0, [&cancelled] { cancelled = test::ClickShownProgressCancel(); });
  Form->dxBarLargeButtonOCRClick();
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(Memo().toPlainText(), "kept");
  Form->dxBarLargeButtonOCRClick();
  EXPECT_TRUE(Memo().toPlainText().contains("User Commands")) << Memo().toPlainText().toStdString();
}

// OCR with neither a document nor a picture says what it needs.
TEST_F(FormMainOCR, WithNothingToReadTheUserIsTold) {
  Form->dxBarLargeButtonOCRClick();
  ASSERT_EQ(Recorder.Messages.size(), 1u);
  EXPECT_EQ(Recorder.Messages[0].Text, "There is nothing to recognise: open a PDF document or load a picture first.");
  EXPECT_EQ(Recorder.Messages[0].Icon, QMessageBox::Information);
}

// Closing the window while recognition runs (its close button, a window manager's close) stops the
// recognition, as Cancel does, and closes the window once it has stopped; the text window keeps its text.
TEST_F(FormMainOCR, ClosingTheWindowStopsTheRecognitionAndCloses) {
  LoadRenderedPage();
  Form->OCRPage().SetText(u"kept");
  bool closeRefused = false;
  QTimer::singleShot(0, [this, &closeRefused] {
    ASSERT_TRUE(Form->windowHandle());
    closeRefused = !Form->windowHandle()->close();
  });
  Form->dxBarLargeButtonOCRClick();
  EXPECT_TRUE(closeRefused);
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Memo().toPlainText(), "kept");
  EXPECT_TRUE(test::ShownProgressText().isEmpty());
}

// Cancel, and a close of the window, during the render of a PDF page at reading resolution stop the render
// within the page's content: it answers no picture, recognition does not run, and the text window keeps its
// text. The page is small enough to be drawn in one band, which no check between bands would stop. The render
// is held until the interruption has come, so that it is under way then however loaded the machine is.
TEST_F(FormMainOCR, CancelAndCloseStopTheRenderOfThePageWithinItsContent) {
  std::string content;
  for (int line = 0; line < 40; ++line) content += "BT /F1 4 Tf 10 " + std::to_string(5 * line) + " Td (Line) Tj ET\n";
  const std::string document = Output.File("small.pdf");
  test::WriteFileBytes(document,
                       test::OnePagePdf("<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>", content));
  Recorder.FileToOpen = QString::fromStdString(document);
  Form->dxBarLargeButtonLoadClick();
  Form->Ribbon().SetActiveTab(RibbonTabOCR);
  Form->WaitForPreview();
  Form->OCRPage().SetText(u"kept");

  const auto render = Form->RenderForRecognition;
  std::atomic<bool> started{false};
  std::optional<bool> rendered;
  Form->RenderForRecognition = [&](TParvix& pdf, std::int32_t page, std::int32_t dpi, const std::atomic<bool>& cancelled) {
    started = true;
    // A test that fails before it interrupts must still end.
    for (int wait = 0; wait < 6000 && !cancelled; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QImage picture = render(pdf, page, dpi, cancelled);
    rendered = !picture.isNull();
    return picture;
  };
  const std::function<void()> interruptions[] = {
      [] { test::ClickShownProgressCancel(); },
      [this] { Form->windowHandle()->close(); },
  };
  for (const auto& interrupt : interruptions) {
    started = false;
    rendered.reset();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!started || test::ShownProgressText().isEmpty()) return;
      poll.stop();
      interrupt();
    });
    poll.start(5);
    Form->dxBarLargeButtonOCRClick();
    ASSERT_TRUE(rendered.has_value());
    EXPECT_FALSE(*rendered);
    EXPECT_EQ(Memo().toPlainText(), "kept");
    EXPECT_TRUE(test::ShownProgressText().isEmpty());
  }
  EXPECT_FALSE(Form->isVisible());
}

// What recognition reads is made off the window's thread (a page is rendered at reading resolution, which
// takes seconds), behind the progress dialog.
TEST_F(FormMainOCR, ThePictureIsMadeBehindTheProgressDialog) {
  const auto plugin = TRecognitionPlugin::Load(
      std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/../workbench/app/libievision.so");
  ASSERT_TRUE(plugin);
  const std::shared_ptr<TOCRObject> ocr = plugin->CreateOCR(":ENG", 0);
  ASSERT_TRUE(ocr);
  Form->OCRPage().SetText(u"kept");
  std::thread::id maker;
  QString shown;
  Form->OCRPage().dxBarLargeButtonOCRClick(ocr, [&](const std::atomic<bool>&) {
    maker = std::this_thread::get_id();
    QMetaObject::invokeMethod(qApp, [&shown] { shown = test::ShownProgressText(); }, Qt::BlockingQueuedConnection);
    return TOCRInput{};  // nothing to read
  });
  EXPECT_NE(maker, std::thread::id());
  EXPECT_NE(maker, std::this_thread::get_id());
  EXPECT_EQ(shown, "Recognising the text...");
  EXPECT_EQ(Memo().toPlainText(), "kept");
}

TEST_F(FormMainOCR, TextWindowCommands) {
  TOCRPage& page = Form->OCRPage();
  page.SetText(u"first line\r\nsecond\r\n\r\nthird");
  page.dxBarLargeButtonRemoveLineBreaksClick();
  EXPECT_EQ(Memo().toPlainText(), "first line second  third");
  page.dxBarLargeButtonCopyallClick();
  EXPECT_EQ(QApplication::clipboard()->text(), "first line second  third");

  // Save Text: a new file, then an existing one kept on No and replaced on Yes.
  // UTF-8, as PDF to TXT writes: characters outside any one code page are kept.
  page.SetText(u"caf\u00e9 \u0141\u00f3d\u017a \u2211\r\nline two");
  const std::string saved = Output.File("notes.txt");
  Recorder.FileAnswers.push_back(Wide(Output.File("notes")));
  page.dxBarLargeButtonSaveTextClick();
  EXPECT_EQ(Recorder.FileRequests.back().Filter, u"Text Files (*.txt)|*.txt");
  EXPECT_EQ(test::ReadFileBytes(saved), "caf\xC3\xA9 \xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x88\x91\r\nline two\r\n");
  std::vector<std::u16string> questions;
  QMessageBox::StandardButton answer = QMessageBox::No;
  Form->ConfirmOverwrite = [&](const std::u16string& question) {
    questions.push_back(question);
    return answer;
  };
  page.SetText(u"replacement");
  Recorder.FileAnswers.push_back(Wide(saved));
  page.dxBarLargeButtonSaveTextClick();
  EXPECT_EQ(test::ReadFileBytes(saved), "caf\xC3\xA9 \xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x88\x91\r\nline two\r\n");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], u"OK to overwrite " + Wide(saved));
  answer = QMessageBox::Yes;
  Recorder.FileAnswers.push_back(Wide(saved));
  page.dxBarLargeButtonSaveTextClick();
  EXPECT_EQ(test::ReadFileBytes(saved), "replacement\r\n");

  page.dxBarLargeButtonClearTextWindowClick();
  EXPECT_TRUE(Memo().toPlainText().isEmpty());
}

TEST_F(FormMainOCR, ExportOpensTheTextInTheWordProcessor) {
  Form->OCRPage().SetText(u"Heading {1}\r\nBody \\ text \u00e9");
  test::TFakeCommand writer("lowriter", 0);
  Form->OCRPage().dxBarLargeButtonExportTextClick();
  const std::string arguments = writer.Arguments();
  ASSERT_EQ(arguments.rfind("-n\n", 0), 0u) << arguments;
  const std::string document = arguments.substr(3, arguments.size() - 4);
  EXPECT_EQ(std::filesystem::path(document).extension(), ".rtf");
  const std::string rtf = test::ReadFileBytes(document);
  EXPECT_NE(rtf.find("Heading \\{1\\}\\par\nBody \\\\ text \\u233?"), std::string::npos) << rtf;
  std::filesystem::remove(document);
  EXPECT_TRUE(Recorder.Messages.empty());
}

}  // namespace
}  // namespace pvx
