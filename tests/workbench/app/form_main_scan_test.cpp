// The Scan to PDF / JPG to PDF page driven through the main window: import, scan, order, edit, undo, and the
// PDF it saves or mails, checked with qpdf and poppler.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <QToolBar>
#include <sys/stat.h>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/imaging/ie_qimage.h"
#include "tests/support/fake_command.h"
#include "tests/support/child_answer.h"
#include "tests/support/env_override.h"
#include "tests/support/progress_cancel.h"
#include "tests/support/sane_test_backend.h"
#include "tests/workbench/app/workbench_test_support.h"
#include "workbench/app/form_main.h"
#include "workbench/app/preview_view.h"
#include "workbench/app/ribbon.h"
#include "workbench/pages/image_editor.h"
#include "workbench/pages/thumbnail_list.h"

namespace pvx {
namespace {

using test::kAllTabsOn;
using test::RunCommand;
using test::ShellQuote;

// A configuration home of the test's own (where Send PDF writes its file) while it lives.
class TConfigHome {
public:
  std::string Path() const { return fFolder.Path(); }

private:
  test::TTempDir fFolder;
  test::TEnvOverride fHome{"XDG_CONFIG_HOME", fFolder.Path()};
};

// A shown window on the scan tab whose dialogs answer from the test.
class FormMainScan : public ::testing::Test {
protected:
  FormMainScan() : Folder(kAllTabsOn) {
    test::WindowTestApplication();
    SetApplicationTitle("Test Bench");
    Form = std::make_unique<TFormMain>(Folder.Path(), Recorder.Dialogs());
    Form->show();
    Form->Ribbon().SetActiveTab(RibbonTabScantoPDF);
    Form->ChooseConversionFolder = [this](QWidget*, const std::string& title) {
      FolderTitle = title;
      return std::optional<std::string>(Output.Path());
    };
    Form->OpenImages = [this](QWidget*) { return FilesToImport; };
  }

  TScanPage& Page() { return Form->ScanPage(); }
  TIEMultiImage& Images() { return Page().Images(); }

  // Pictures of distinct sizes: a three-frame TIFF, a JPEG and a PNG.
  void MakeInputs() {
    const QSize frames[] = {{100, 50}, {60, 80}, {70, 70}};
    std::string tiffs;
    for (int i = 0; i < 3; ++i) {
      QImage frame(frames[i], QImage::Format_RGB888);
      frame.fill(QColor(40 * i, 100, 200));
      const std::string name = Output.File("frame" + std::to_string(i) + ".tif");
      ASSERT_TRUE(frame.save(QString::fromStdString(name), "TIFF"));
      tiffs += ShellQuote(name) + " ";
    }
    ASSERT_EQ(RunCommand("tiffcp " + tiffs + ShellQuote(Output.File("three.tif"))).Status, 0);
    QImage jpeg(120, 90, QImage::Format_RGB888);
    jpeg.fill(Qt::yellow);
    ASSERT_TRUE(jpeg.save(QString::fromStdString(Output.File("photo.jpg")), "JPEG"));
    QImage png(40, 30, QImage::Format_Mono);
    png.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    png.fill(0);
    for (int x = 5; x < 20; ++x) png.setPixel(x, 10, 1);
    ASSERT_TRUE(png.save(QString::fromStdString(Output.File("line.png")), "PNG"));
    FilesToImport = {QString::fromStdString(Output.File("three.tif")), QString::fromStdString(Output.File("photo.jpg")),
                     QString::fromStdString(Output.File("line.png"))};
  }

  std::vector<QSize> PageSizes() {
    std::vector<QSize> sizes;
    for (int i = 0; i < Images().ImageCount(); ++i) sizes.emplace_back(Images().Bitmap(i).Width(), Images().Bitmap(i).Height());
    return sizes;
  }

  // pdfimages' list of the file: width, height, colour and encoding of each image.
  std::vector<std::string> ListedImages(const std::string& pdf) {
    const std::string listing = RunCommand("pdfimages -list " + ShellQuote(pdf) + " | tail -n +3 | awk '{print $4\"x\"$5\" \"$6\" \"$9}'").Output;
    std::vector<std::string> lines;
    std::istringstream stream(listing);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
  }

  std::string PageSizesOf(const std::string& pdf) {
    return RunCommand("pdfinfo -f 1 -l 99 " + ShellQuote(pdf) + " | grep '^Page.*size:' | awk '{print $4\"x\"$6}' | sort -u").Output;
  }

  test::TProgramFolder Folder;
  test::TRecordingDialogs Recorder;
  std::unique_ptr<TFormMain> Form;
  test::TTempDir Output;
  QStringList FilesToImport;
  std::string FolderTitle;
};

TEST_F(FormMainScan, TabShowsItsGroupsAndStartsWithThePlaceholder) {
  EXPECT_EQ(Form->Ribbon().ShownGroups(), (std::vector<QString>{"Scan to PDF", "Image View", "Image Edit"}));
  EXPECT_TRUE(Page().isVisible());
  EXPECT_FALSE(Form->Preview().isVisible());
  EXPECT_EQ(Page().ImageEnVect().Image().size(), QSize(640, 480));
  EXPECT_EQ(Page().ImageEnVect().Zoom(), 100);
  EXPECT_EQ(Page().ImageEnVect().UndoLimit(), 5u);
  EXPECT_EQ(Page().PaperSizeCombo().currentText(), "A4");
  EXPECT_EQ(Page().PaperSizeCombo().itemText(8), "letter (8.5\"x11\")");
  EXPECT_EQ(Page().CompressionCombo().currentText(), "JPEG");
  Form->FormActivate();
  EXPECT_TRUE(Page().ImageEnMView().SoftShadow());
  Form->Ribbon().SetActiveTab(RibbonTabOCR);
  EXPECT_FALSE(Page().isVisible());
}

TEST_F(FormMainScan, ImportMakesEveryFrameAPageInOrder) {
  MakeInputs();
  // Pictures are read while the window turns.
  QString shown;
  QTimer::singleShot(0, [&shown] { shown = test::ShownProgressText(); });
  Page().dxBarLargeButtonAddClick();
  EXPECT_EQ(shown, "Importing the pictures...");
  EXPECT_EQ(PageSizes(), (std::vector<QSize>{{100, 50}, {60, 80}, {70, 70}, {120, 90}, {40, 30}}));
  EXPECT_EQ(Page().ImageEnMView().Count(), 5);
  EXPECT_EQ(Page().ImageEnMView().SelectedIndex(), 0);
  EXPECT_EQ(Page().ImageEnVect().Image().size(), QSize(100, 50));
  EXPECT_EQ(Form->windowTitle(), FilesToImport.back()) << "the caption keeps the last file's path";

  // An unreadable file is reported and the others still come in.
  test::WriteFileBytes(Output.File("broken.png"), "not a picture");
  FilesToImport = {QString::fromStdString(Output.File("broken.png")), QString::fromStdString(Output.File("photo.jpg"))};
  Page().dxBarLargeButtonAddClick();
  EXPECT_EQ(Images().ImageCount(), 6);
  ASSERT_EQ(Recorder.Messages.size(), 1u);
  EXPECT_EQ(Recorder.Messages[0].Icon, QMessageBox::Critical);
}

TEST_F(FormMainScan, OrderCommandsAndDraggingMoveThePages) {
  MakeInputs();
  Page().dxBarLargeButtonAddClick();
  const std::vector<QSize> start = PageSizes();
  Page().ImageEnMView().SetSelectedIndex(2);
  Page().dxBarLargeButtonScanTopClick();
  Page().dxBarLargeButtonScanMoveDownClick();
  EXPECT_EQ(PageSizes(), (std::vector<QSize>{start[0], start[2], start[1], start[3], start[4]}));
  Page().dxBarLargeButtonBottomClick();
  Page().dxBarLargeButtonScanMoveUpClick();
  EXPECT_EQ(PageSizes(), (std::vector<QSize>{start[0], start[1], start[3], start[2], start[4]}));
  EXPECT_EQ(Page().ImageEnMView().SelectedIndex(), 3);

  // Dragging the thumbnail at place 4 with the mouse and dropping it on the upper half of the first.
  TThumbnailList& list = Page().ImageEnMView();
  QWidget* viewport = list.viewport();
  list.resize(TThumbnailList::kListWidth, 2000);
  const QPoint from = list.CellRect(4).center();
  const QPoint to = list.CellRect(0).topLeft() + QPoint(50, 10);
  QMouseEvent press(QEvent::MouseButtonPress, from, viewport->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  QApplication::sendEvent(viewport, &move);
  EXPECT_EQ(list.DragInsertionPoint(), 0);
  QApplication::sendEvent(viewport, &release);
  EXPECT_EQ(list.DragInsertionPoint(), -1);
  EXPECT_EQ(PageSizes(), (std::vector<QSize>{start[4], start[0], start[1], start[3], start[2]}));
  EXPECT_EQ(Page().ImageEnVect().Image().size(), start[4]) << "the dragged page is the one shown";
}

TEST_F(FormMainScan, RotateCropUndoAndRedoReachTheSavedPDF) {
  MakeInputs();
  Page().dxBarLargeButtonAddClick();
  TImageEditor& editor = Page().ImageEnVect();
  Page().dxBarLargeButtonRotateCWClick();
  EXPECT_EQ(Images().Bitmap(0).Width(), 50);
  EXPECT_EQ(Images().Bitmap(0).Height(), 100);
  Page().dxBarLargeButtonCropimageClick();
  ASSERT_EQ(Recorder.Messages.size(), 1u);
  EXPECT_EQ(Recorder.Messages[0].Text, "Please select an area of the image to crop.");
  editor.Select(QRect(10, 20, 30, 40));
  Page().dxBarLargeButtonCropimageClick();
  EXPECT_EQ(Images().Bitmap(0).Width(), 30);
  EXPECT_EQ(Images().Bitmap(0).Height(), 40);
  EXPECT_EQ(editor.UndoCaption(), "Crop");
  Page().dxBarLargeButtonUndoClick();
  EXPECT_EQ(Images().Bitmap(0).Width(), 50);
  EXPECT_EQ(editor.RedoCaption(), "Crop");
  Page().dxBarLargeButtonUndoClick();
  EXPECT_EQ(Images().Bitmap(0).Width(), 100);
  Page().dxBarLargeButtonRedoClick();
  Page().dxBarLargeButtonRedoClick();
  EXPECT_EQ(Images().Bitmap(0).Width(), 30);
  Page().dxBarLargeButtonRotateACWClick();
  EXPECT_FALSE(editor.CanRedo()) << "an edit drops the redo steps";

  // Showing another page drops the steps, so they never reach a page they were not made on.
  Page().ImageEnMView().SetSelectedIndex(1);
  Page().ImageEnMViewImageSelect(1);
  EXPECT_FALSE(editor.CanUndo());
  Page().dxBarLargeButtonUndoClick();
  EXPECT_EQ(Images().Bitmap(1).Width(), 60);
  EXPECT_EQ(Images().Bitmap(0).Width(), 40);

  Page().dxBarLargeButtonSaveClick();
  EXPECT_EQ(FolderTitle, "Please select a folder");
  const std::string pdf = Output.File("Scaned_PDF.pdf");
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(Recorder.Messages.back().Text, "The pages were saved successfully.");
  EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(pdf) + " > /dev/null").Status, 0);
  const std::vector<std::string> images = ListedImages(pdf);
  ASSERT_EQ(images.size(), 5u);
  EXPECT_EQ(images[0], "40x30 rgb jpeg");
  EXPECT_EQ(images[1], "60x80 rgb jpeg");
  EXPECT_EQ(images[4], "40x30 gray ccitt") << "JPEG turns to fax coding for a black-and-white page";
  EXPECT_EQ(PageSizesOf(pdf), "595x842\n");
}

TEST_F(FormMainScan, PaperSizeAndCompressionReachEveryPage) {
  MakeInputs();
  FilesToImport = {FilesToImport[2], FilesToImport[2], FilesToImport[1]};
  Page().dxBarLargeButtonAddClick();
  struct TCase {
    const char* Compression;
    const char* Paper;
    const char* Encoding;
    const char* FilterMark;
    const char* Size;
  };
  const TCase cases[] = {
      {"G4Fax", "letter (8.5\"x11\")", "ccitt", "/K -1", "612x792\n"},
      {"G3Fax", "A3", "ccitt", "/K 2", "842x1190\n"},
      {"RLE", "11\"x17\"", "image", "/RunLengthDecode", "792x1224\n"},
      {"JPEG", "B5", "ccitt", "/DCTDecode", "501x709\n"},
  };
  for (const TCase& c : cases) {
    Page().CompressionCombo().setCurrentText(c.Compression);
    Page().PaperSizeCombo().setCurrentText(c.Paper);
    std::filesystem::remove_all(Output.File("Scaned_PDF.pdf"));
    Page().dxBarLargeButtonSaveClick();
    const std::string pdf = Output.File("Scaned_PDF.pdf");
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(pdf) + " > /dev/null").Status, 0) << c.Compression;
    EXPECT_EQ(PageSizesOf(pdf), c.Size) << c.Compression;
    const std::vector<std::string> images = ListedImages(pdf);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0], std::string("40x30 gray ") + c.Encoding) << c.Compression;
    EXPECT_EQ(images[1], std::string("40x30 gray ") + c.Encoding) << "the second page too: " << c.Compression;
    EXPECT_NE(test::ReadFileBytes(pdf).find(c.FilterMark), std::string::npos) << c.Compression;
  }
}

TEST_F(FormMainScan, SavingTwiceNumbersTheFileAndFailuresAreReported) {
  MakeInputs();
  FilesToImport = {FilesToImport[1]};
  Page().dxBarLargeButtonAddClick();
  Page().dxBarLargeButtonSaveClick();
  Page().dxBarLargeButtonSaveClick();
  EXPECT_TRUE(std::filesystem::exists(Output.File("Scaned_PDF.pdf")));
  EXPECT_TRUE(std::filesystem::exists(Output.File("Scaned_PDF(1).pdf")));
  Form->ChooseConversionFolder = [this](QWidget*, const std::string&) {
    return std::optional<std::string>(Output.File("no/such/folder"));
  };
  Recorder.Messages.clear();
  Page().dxBarLargeButtonSaveClick();
  ASSERT_EQ(Recorder.Messages.size(), 1u);
  EXPECT_TRUE(Recorder.Messages[0].Text.startsWith("The pages could not be saved")) << Recorder.Messages[0].Text.toStdString();
  EXPECT_EQ(Recorder.Messages[0].Icon, QMessageBox::Critical);
}

// Save PDF and Send PDF write the file behind the progress dialog, off the window's thread, as the other long
// commands do.
TEST_F(FormMainScan, SaveAndSendWriteThePDFBehindTheProgressDialog) {
  const TConfigHome config;
  MakeInputs();
  FilesToImport = {FilesToImport[1]};
  Page().dxBarLargeButtonAddClick();
  test::TFakeCommand mailClient("xdg-mime", 0, "mail-client.desktop\n");
  test::TFakeCommand mail("xdg-email", 0);
  const std::pair<const char*, void (TScanPage::*)()> commands[] = {{"Save PDF", &TScanPage::dxBarLargeButtonSaveClick},
                                                                   {"Send PDF", &TScanPage::dxBarLargeButtonSendClick}};
  for (const auto& [name, command] : commands) {
    QString shown;
    QTimer::singleShot(0, [&shown] { shown = test::ShownProgressText(); });
    (Page().*command)();
    EXPECT_EQ(shown, "Saving the PDF...") << name;
  }
  EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(Output.File("Scaned_PDF.pdf")) + " > /dev/null").Status, 0);
  EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(Page().MailFileName()) + " > /dev/null").Status, 0);
}

// A large scan is drawn where the screen shows it, at any zoom, not copied whole at its shown size first.
TEST_F(FormMainScan, ALargePictureIsDrawnWithoutAPictureAtItsShownSize) {
  QImage scan(2550, 3300, QImage::Format_RGB888);
  scan.fill(Qt::white);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) scan.setPixelColor(x, y, Qt::blue);
  const std::string file = Output.File("scan.png");
  ASSERT_TRUE(scan.save(QString::fromStdString(file)));
  FilesToImport = {QString::fromStdString(file)};
  Page().dxBarLargeButtonAddClick();
  TImageEditor& editor = Page().ImageEnVect();
  editor.resize(600, 400);
  editor.SetZoom(100);
  auto* picture = qobject_cast<QLabel*>(editor.widget());
  ASSERT_TRUE(picture);
  EXPECT_TRUE(picture->pixmap().isNull());
  EXPECT_EQ(picture->size(), QSize(2550, 3300));
  const QImage drawn = picture->grab(QRect(0, 0, 400, 300)).toImage();
  EXPECT_EQ(drawn.pixelColor(10, 10), QColor(Qt::blue));
  EXPECT_EQ(drawn.pixelColor(350, 250), QColor(Qt::white));
  editor.SetZoom(10);
  EXPECT_TRUE(picture->pixmap().isNull());
  EXPECT_EQ(picture->size(), QSize(255, 330));
  const QImage small = picture->grab().toImage();
  EXPECT_EQ(small.pixelColor(5, 5), QColor(Qt::blue));
  EXPECT_EQ(small.pixelColor(100, 100), QColor(Qt::white));
}

// Closing the window while pictures are read stops the import as Cancel does and closes the window once the
// reading has ended; what was read is not used, and nothing is told over a window that is gone (a file that
// could not be read would otherwise say so, and the program would live on without a window).
TEST_F(FormMainScan, ClosingTheWindowDuringAnImportEndsItSilently) {
  QImage scan(1275, 1650, QImage::Format_RGB888);
  scan.fill(Qt::white);
  const std::string file = Output.File("scan.png");
  ASSERT_TRUE(scan.save(QString::fromStdString(file)));
  FilesToImport = {QString::fromStdString(Output.File("missing.png")), QString::fromStdString(file)};
  bool closeRefused = false;
  QTimer::singleShot(0, [this, &closeRefused] {
    ASSERT_TRUE(Form->windowHandle());
    closeRefused = !Form->windowHandle()->close();
  });
  Page().dxBarLargeButtonAddClick();
  EXPECT_TRUE(closeRefused);
  EXPECT_FALSE(Form->isVisible());
  EXPECT_TRUE(Recorder.Messages.empty()) << Recorder.Messages.front().Text.toStdString();
  EXPECT_EQ(Images().ImageCount(), 0);
}

// The window's title shows the picture imported last while the Scan to PDF page is shown, and the
// program's title elsewhere, where a PDF may be shown.
TEST_F(FormMainScan, ThePicturesPathTitlesOnlyTheScanPage) {
  MakeInputs();
  FilesToImport = {FilesToImport[1]};
  Page().dxBarLargeButtonAddClick();
  EXPECT_EQ(Form->windowTitle(), FilesToImport[0]);
  Form->Ribbon().SetActiveTab(RibbonTabHome);
  EXPECT_EQ(Form->windowTitle(), "Test Bench");
  Form->Ribbon().SetActiveTab(RibbonTabScantoPDF);
  EXPECT_EQ(Form->windowTitle(), FilesToImport[0]);
}

TEST_F(FormMainScan, DeleteAndClearBringBackThePlaceholder) {
  MakeInputs();
  FilesToImport = {FilesToImport[1], FilesToImport[2]};
  Page().dxBarLargeButtonAddClick();
  Page().dxBarLargeButtonScanDeleteClick();
  EXPECT_EQ(Images().ImageCount(), 1);
  EXPECT_EQ(Page().ImageEnVect().Image().size(), QSize(40, 30));
  Page().ImageEnVect().SetZoom(250);
  Page().dxBarLargeButtonScanDeleteClick();
  EXPECT_EQ(Images().ImageCount(), 0);
  EXPECT_EQ(Page().ImageEnVect().Image().size(), QSize(640, 480));
  EXPECT_EQ(Page().ImageEnVect().Zoom(), 100);
  Page().dxBarLargeButtonAddClick();
  Page().dxBarLargeButtonScanClearClick();
  EXPECT_EQ(Images().ImageCount(), 0);
  EXPECT_EQ(Page().ImageEnMView().Count(), 0);
  Page().dxBarLargeButtonSaveClick();
  EXPECT_FALSE(std::filesystem::exists(Output.File("Scaned_PDF.pdf"))) << "nothing to save without pages";
}

TEST_F(FormMainScan, ScanAcquiresFromTheChosenSource) {
  test::TSaneTestBackend backend({"mode Color", "test-picture \"Color pattern\""});
  std::vector<std::string> offered;
  Form->ChooseScanSource = [&](QWidget*, const std::vector<TIEAcquireSource>& sources) {
    for (const TIEAcquireSource& source : sources) offered.push_back(source.Name);
    return offered.empty() ? std::nullopt : std::optional<std::string>(offered.front());
  };
  // The window goes on handling events while the scanner works.
  int ticks = 0;
  QTimer clock;
  QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
  clock.start(10);
  Page().dxBarLargeButtonScanClick();
  Page().dxBarLargeButtonScanClick();
  clock.stop();
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(offered, (std::vector<std::string>{"test:0", "test:1", "test:0", "test:1"}));
  ASSERT_EQ(Images().ImageCount(), 2);
  EXPECT_EQ(Images().Bitmap(0).PixelFormat(), TIEPixelFormat::ie24RGB);
  EXPECT_EQ(Page().ImageEnMView().SelectedIndex(), 0);
  EXPECT_EQ(Page().ImageEnVect().Image().size(), QSize(Images().Bitmap(0).Width(), Images().Bitmap(0).Height()));
  Form->ChooseScanSource = [](QWidget*, const std::vector<TIEAcquireSource>&) { return std::optional<std::string>(); };
  Page().dxBarLargeButtonScanClick();
  EXPECT_EQ(Images().ImageCount(), 2) << "cancelling the source dialog scans nothing";

  Page().dxBarLargeButtonSaveClick();
  const std::string pdf = Output.File("Scaned_PDF.pdf");
  EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(pdf) + " > /dev/null").Status, 0);
  EXPECT_EQ(RunCommand("pdfinfo " + ShellQuote(pdf) + " | grep -q 'Pages: *2'").Status, 0);
}

// With no scanner the user is told so, instead of being shown an empty list whose OK does nothing. The
// scanner service reads its configuration once per process (ctest runs each test in a process of its own);
// the search runs in a child so that the empty configuration does not outlive the test.
TEST_F(FormMainScan, ScanWithoutAScannerSaysSo) {
  test::TTempDir noBackends;
  test::WriteFileBytes(noBackends.File("dll.conf"), "");
  const std::string answer = test::AnswerFromChild([&] {
    ::setenv("SANE_CONFIG_DIR", noBackends.Path().c_str(), 1);
    bool asked = false;
    Form->ChooseScanSource = [&](QWidget*, const std::vector<TIEAcquireSource>&) {
      asked = true;
      return std::optional<std::string>();
    };
    // Scanners are looked for while the window turns.
    QString looking;
    QTimer::singleShot(0, [&looking] { looking = test::ShownProgressText(); });
    Page().dxBarLargeButtonScanClick();
    std::string shown = (looking == "Looking for scanners..." ? "looked|" : "not looked|") +
                        std::string(asked ? "asked" : "not asked");
    for (const auto& message : Recorder.Messages) shown += "|" + message.Text.toStdString();
    return shown + "|" + std::to_string(Images().ImageCount());
  });
  EXPECT_EQ(answer.rfind("looked|not asked|No scanner was found.", 0), 0u) << answer;
  EXPECT_EQ(answer.substr(answer.rfind('|')), "|0");
}

// Converting a large page for the editor takes a second: the page shown after an import, the list's first,
// is made ready off the window's thread, also when the list held a page before.
TEST_F(FormMainScan, ThePageShownAfterAnImportIsMadeOffTheWindowsThread) {
  MakeInputs();
  const QStringList inputs = FilesToImport;
  std::vector<std::thread::id> converters;
  Page().PrepareShownPage = [&converters](const TIEBitmap& page) {
    converters.push_back(std::this_thread::get_id());
    return TScanPage::ShownPage(page);
  };
  for (const QString& file : {inputs[1], inputs[2]}) {
    FilesToImport = {file};
    Page().dxBarLargeButtonAddClick();
  }
  EXPECT_EQ(Images().ImageCount(), 2);
  EXPECT_EQ(Page().ImageEnMView().SelectedIndex(), 0);
  EXPECT_EQ(Page().ImageEnVect().Image().size(), QSize(120, 90));
  EXPECT_EQ(Page().ImageEnVect().Image().pixelColor(60, 45), QColor(Qt::yellow));
  ASSERT_FALSE(converters.empty());
  for (const std::thread::id converter : converters) EXPECT_NE(converter, std::this_thread::get_id());
}

// Qt converts and scales a large picture with the tasks of its global pool, for which the window's painting
// waits too: the import's work (reading, thumbnails, the page shown) gets by without the pool, into an empty
// list and into one that holds a page.
TEST_F(FormMainScan, AnImportNeedsNoThreadOfQtsPool) {
  QImage large(1200, 1600, QImage::Format_RGB32);
  large.fill(QColor(30, 140, 220));
  const QString picture = QString::fromStdString(Output.File("large.png"));
  ASSERT_TRUE(large.save(picture));
  FilesToImport = {picture};
  for (const bool holdsAPage : {false, true}) {
    SCOPED_TRACE(holdsAPage ? "a list that holds a page" : "an empty list");
    if (Images().ImageCount() > 0) Page().dxBarLargeButtonScanClearClick();
    if (holdsAPage) Page().dxBarLargeButtonAddClick();
    {
      test::THeldPool pool;
      Page().PrepareShownPage = [&pool](const TIEBitmap& page) {
        const QImage shown = TScanPage::ShownPage(page);
        pool.Reached();
        return shown;
      };
      Page().dxBarLargeButtonAddClick();
      EXPECT_TRUE(pool.ReachedWhileHeld());
    }
    Page().PrepareShownPage = TScanPage::ShownPage;
    EXPECT_EQ(Images().ImageCount(), holdsAPage ? 2 : 1);
    EXPECT_EQ(Page().ImageEnMView().Count(), Images().ImageCount());
    EXPECT_EQ(Page().ImageEnVect().Image().size(), QSize(1200, 1600));
    EXPECT_EQ(Page().ImageEnVect().Image().pixelColor(600, 800), QColor(30, 140, 220));
  }
}

// Looking for the mail program (xdg-mime) and handing it the mail take seconds: both run off the window's
// thread, behind a progress dialog, as the word processor's lookup does.
TEST_F(FormMainScan, SendPDFLooksForTheMailProgramBehindTheProgressDialog) {
  const TConfigHome config;
  MakeInputs();
  FilesToImport = {FilesToImport[1]};
  Page().dxBarLargeButtonAddClick();
  // An xdg-mime that answers only once the window has shown what it waits for (ten seconds at most, so that
  // a window that waits for it cannot hang the test).
  test::TTempDir commands;
  const std::string seen = commands.File("seen");
  test::WriteFileBytes(commands.File("xdg-mime"), "#!/bin/sh\nfor i in $(seq 1000); do [ -e " + ShellQuote(seen) +
                                                       " ] && break; sleep 0.01; done\necho mail-client.desktop\n");
  ::chmod(commands.File("xdg-mime").c_str(), 0755);
  test::TEnvOverride path("PATH", commands.Path() + ":" + std::getenv("PATH"));
  test::TFakeCommand mail("xdg-email", 0);
  QString shown;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const QString text = test::ShownProgressText();
    if (text.isEmpty() || text == "Saving the PDF...") return;
    shown = text;
    test::WriteFileBytes(seen, "");
    watch.stop();
  });
  watch.start(10);
  Page().dxBarLargeButtonSendClick();
  EXPECT_EQ(shown, "Starting the e-mail program...");
  EXPECT_NE(mail.Arguments().find("--attach\n" + Page().MailFileName()), std::string::npos);
  EXPECT_TRUE(Recorder.Messages.empty());
}

TEST_F(FormMainScan, SendPDFMailsTheFileWithSubjectAndBody) {
  const TConfigHome config;
  MakeInputs();
  FilesToImport = {FilesToImport[1], FilesToImport[2]};
  Page().dxBarLargeButtonAddClick();
  test::TFakeCommand mailClient("xdg-mime", 0, "mail-client.desktop\n");
  test::TFakeCommand mail("xdg-email", 0);
  Page().dxBarLargeButtonSendClick();
  Page().dxBarLargeButtonSendClick();
  const std::string attachment = config.Path() + "/Test Bench/Scaned_PDF.pdf";
  EXPECT_EQ(Page().MailFileName(), attachment);
  const std::string body = "\r--------------------------\rPlease open the attached document. It was scanned and sent "
                           "to you using Test Bench.\r\rAttachment File Type: PDF\rNumber of pages: 2\rFor more "
                           "information on our products and solutions, please visit:\rhttps://home.example";
  EXPECT_EQ(mail.Arguments(), "--utf8\n--subject\nScan from Test Bench\n--body\n" + body + "\n--attach\n" + attachment + "\n");
  EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(attachment) + " > /dev/null").Status, 0);
  EXPECT_FALSE(std::filesystem::exists(config.Path() + "/Test Bench/Scaned_PDF(1).pdf")) << "the mail file is replaced";
  EXPECT_TRUE(Recorder.Messages.empty());
  {
    // Without a mail client nothing is started and the user is told where the PDF is.
    test::TFakeCommand noClient("xdg-mime", 0, "");
    Page().dxBarLargeButtonSendClick();
    ASSERT_EQ(Recorder.Messages.size(), 1u);
    EXPECT_TRUE(Recorder.Messages[0].Text.startsWith("No e-mail program could be started.")) << Recorder.Messages[0].Text.toStdString();
    EXPECT_TRUE(Recorder.Messages[0].Text.contains(QString::fromStdString(attachment)));
  }
}

// A mail folder that cannot be made (the configuration home is a file) is told with the system's reason, and
// nothing more is tried.
TEST_F(FormMainScan, SendPDFIntoAFolderThatCannotBeMadeSaysWhy) {
  const std::string home = Output.File("home");
  test::WriteFileBytes(home, "a file, not a folder");
  const test::TEnvOverride config("XDG_CONFIG_HOME", home);
  MakeInputs();
  FilesToImport = {FilesToImport[1]};
  Page().dxBarLargeButtonAddClick();
  Page().dxBarLargeButtonSendClick();
  // The one message: neither a failed write nor a missing mail program follows it.
  ASSERT_EQ(Recorder.Messages.size(), 1u);
  EXPECT_EQ(Recorder.Messages[0].Text.toStdString(), "Cannot create folder \"" + home + "/Test Bench\": Not a directory.");
  EXPECT_EQ(Recorder.Messages[0].Icon, QMessageBox::Critical);
}

}  // namespace
}  // namespace pvx
