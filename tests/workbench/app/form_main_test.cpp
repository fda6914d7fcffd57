// The main window under an offscreen display: tabs and scheme from the configuration, the plug-in check,
// opening documents and moving through their pages.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <memory>

#include "engine/api/parvix.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/progress_cancel.h"
#include "tests/support/ramp_pictures.h"
#include "tests/workbench/app/held_render.h"
#include "tests/workbench/app/workbench_test_support.h"
#include "workbench/app/form_main.h"
#include "workbench/app/global_vars.h"
#include "workbench/app/preview_view.h"
#include "workbench/app/ribbon.h"
#include "workbench/pages/ocr_page.h"
#include "workbench/pages/page_range_edit.h"

namespace pvx {
namespace {

using test::kAllTabsOn;
using test::TOpenWindow;
using test::TRecordingDialogs;

std::vector<bool> VisibleTabs(const TRibbon& ribbon) {
  std::vector<bool> visible;
  for (int tab = 0; tab < ribbon.TabCount(); ++tab) visible.push_back(ribbon.IsTabVisible(tab));
  return visible;
}

struct TabCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<bool> visible;  // the nine tabs, Help last
  const char* scheme;
};

TEST(FormMain, TabsAndSchemeFollowTheConfiguration) {
  const TabCase cases[] = {
      {"all on", kAllTabsOn, {true, true, true, true, true, true, true, true, true}, "Blue"},
      {"no switch", {"[SYSTEM]"}, {false, false, false, false, false, false, false, false, true}, "Blue"},
      {"lower-case true",
       {"[SYSTEM]", "PDFPreview=true", "PDFMerge=True", "Tools=True", "Color=1"},
       {false, false, false, true, false, false, false, true, true},
       "Silver"},
      {"scan and OCR", {"[system]", "scantopdf=True", "OCR=True", "Color=-1"},
       {false, false, false, false, false, true, true, false, true}, "Black"},
  };
  for (const TabCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOpenWindow window(c.lines);
    ASSERT_FALSE(window.Form->Terminated());
    EXPECT_EQ(VisibleTabs(window.Form->Ribbon()), c.visible);
    EXPECT_EQ(window.Form->Ribbon().ColorScheme(), c.scheme);
  }
}

TEST(FormMain, TitleAndTabCaptions) {
  TOpenWindow window(kAllTabsOn);
  EXPECT_EQ(window.Form->windowTitle(), "Test Bench");
  EXPECT_EQ(window.Form->StatusText(), "Test Bench");
  EXPECT_TRUE(window.Form->HasOCR());
  const char* captions[] = {"PDF Preview", "PDF to Image", "PDF to TXT", "PDF Merge", "PDF Split",
                            "Scan to PDF / JPG to PDF", "OCR", "Tools", "Help"};
  ASSERT_EQ(window.Form->Ribbon().TabCount(), 9);
  for (int tab = 0; tab < 9; ++tab) EXPECT_EQ(window.Form->Ribbon().TabCaption(tab), captions[tab]);
  EXPECT_EQ(window.Form->Ribbon().ShownGroups(), (std::vector<QString>{"PDF Preview", "Zoom", "Page"}));
  window.Form->Ribbon().SetActiveTab(RibbonTabHelp);
  EXPECT_EQ(window.Form->Ribbon().ShownGroups(), std::vector<QString>{"Help"});
  window.Form->Ribbon().SetActiveTab(RibbonTabPDFMerge);
  EXPECT_FALSE(window.Form->Preview().isVisible());
  window.Form->Ribbon().SetActiveTab(RibbonTabPDFSplit);
  EXPECT_TRUE(window.Form->Preview().isVisible());
  EXPECT_EQ(window.Form->Ribbon().ShownGroups(),
            (std::vector<QString>{"PDF Preview", "Page", "Split Settings", "PDF Split"}));
}

TEST(FormMain, MissingPluginEndsTheProgramWithItsMessage) {
  TOpenWindow window(kAllTabsOn, false);
  EXPECT_TRUE(window.Form->Terminated());
  EXPECT_FALSE(window.Form->HasOCR());
  ASSERT_EQ(window.Recorder.Messages.size(), 1u);
  EXPECT_EQ(window.Recorder.Messages[0].Text,
            "This application requires OCR dll plugin. Please download it from our website.");
  EXPECT_EQ(window.Recorder.Messages[0].Caption, "Test Bench");
  EXPECT_EQ(window.Recorder.Messages[0].Icon, QMessageBox::Information);
}

TEST(FormMain, PluginThatIsNoLibraryIsMissing) {
  TOpenWindow window(kAllTabsOn, false);
  std::filesystem::copy_file(test::BuiltProgramFolder() + "leftlogo.bmp", window.Folder.File("libievision.so"));
  TRecordingDialogs recorder;
  TFormMain form(window.Folder.Path(), recorder.Dialogs());
  EXPECT_TRUE(form.Terminated());
  EXPECT_EQ(recorder.Messages.size(), 1u);
}

// The page's size in pixels at a zoom, as the engine measures the page.
QSize PageSizeAt(const std::string& path, std::int32_t page, std::int32_t zoom) {
  TParvix pdf;
  EXPECT_EQ(pdf.LoadFromFile(QString::fromStdString(path).toStdU16String(), u""), 1);
  pdf.SelectPage(page);
  const double dpi = zoom * 72 / 100;
  return {static_cast<int>(std::lround(pdf.PageWidth() * dpi / 72)),
          static_cast<int>(std::lround(pdf.PageHeight() * dpi / 72))};
}

// The page that was asked for last, once its thread has rendered it.
void ExpectShowsPage(TFormMain& form, std::int32_t page, int pageCount) {
  form.WaitForPreview();
  EXPECT_EQ(form.CurrentPage(), page);
  EXPECT_EQ(form.PageCombo().count(), pageCount);
  EXPECT_EQ(form.PageCombo().currentText(), QString::number(page));
  EXPECT_FALSE(form.Preview().Bitmap().isNull());
}

TEST(FormMain, OpeningADocumentShowsPageOneAndThePageCount) {
  TOpenWindow window(kAllTabsOn);
  const std::string path = test::TestDataPath("pdf/tex-manual.pdf");
  QApplication::processEvents();  // the empty window is laid out before the document comes
  window.Open(path);
  EXPECT_TRUE(window.Recorder.Messages.empty());
  EXPECT_EQ(window.Form->FileName().toStdString(), path);
  EXPECT_EQ(window.Form->Zoom(), 100);
  ExpectShowsPage(*window.Form, 1, 38);
  // The count stands beside the page combo, and the combo is wide enough for the last page's number.
  EXPECT_EQ(window.Form->PageCountLabel().text().trimmed(), "of 38");
  QApplication::processEvents();
  QComboBox widest;
  widest.setFont(window.Form->PageCombo().font());
  widest.addItem("38");
  EXPECT_GE(window.Form->PageCombo().width(), widest.sizeHint().width());
  const QSize size = PageSizeAt(path, 1, 100);
  EXPECT_NEAR(window.Form->Preview().Bitmap().width(), size.width(), 1);
  EXPECT_NEAR(window.Form->Preview().Bitmap().height(), size.height(), 1);
  // Not a blank page: text is drawn in dark pixels somewhere.
  const QImage bitmap = window.Form->Preview().Bitmap().convertToFormat(QImage::Format_Grayscale8);
  int dark = 0;
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < bitmap.width(); ++x) dark += qGray(bitmap.pixel(x, y)) < 128;
  EXPECT_GT(dark, 100);
}

TEST(FormMain, PageButtonsMoveWithinTheDocument) {
  TOpenWindow window(kAllTabsOn);
  window.Open(test::TestDataPath("pdf/gs-manpage.pdf"));
  TFormMain& form = *window.Form;
  ExpectShowsPage(form, 1, 4);
  const QImage first = form.Preview().Bitmap();
  form.dxBarLargeButtonPreClick();
  ExpectShowsPage(form, 1, 4);
  form.dxBarLargeButtonNextClick();
  ExpectShowsPage(form, 2, 4);
  EXPECT_NE(form.Preview().Bitmap(), first);
  form.dxBarLargeButtonPreClick();
  ExpectShowsPage(form, 1, 4);
  EXPECT_EQ(form.Preview().Bitmap(), first);
  form.dxBarLargeButtonLastClick();
  ExpectShowsPage(form, 4, 4);
  form.dxBarLargeButtonNextClick();
  ExpectShowsPage(form, 4, 4);
  form.dxBarLargeButtonFirstClick();
  ExpectShowsPage(form, 1, 4);
}

TEST(FormMain, KeysAndThePageComboNavigate) {
  TOpenWindow window(kAllTabsOn);
  window.Open(test::TestDataPath("pdf/gs-manpage.pdf"));
  TFormMain& form = *window.Form;
  const auto press = [&](Qt::Key key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  };
  press(Qt::Key_Right);
  ExpectShowsPage(form, 2, 4);
  press(Qt::Key_Down);
  ExpectShowsPage(form, 4, 4);
  press(Qt::Key_Left);
  ExpectShowsPage(form, 3, 4);
  press(Qt::Key_Up);
  ExpectShowsPage(form, 1, 4);
  press(Qt::Key_Equal);
  EXPECT_EQ(form.Zoom(), 125);
  press(Qt::Key_Minus);
  EXPECT_EQ(form.Zoom(), 100);
  const_cast<QComboBox&>(form.PageCombo()).setCurrentIndex(2);
  ExpectShowsPage(form, 3, 4);
}

// Keys typed into a text box, a spin box or the recognised text are the control's own: "5-10" in the page
// range does not zoom out, Down in the OCR text does not turn to the last page.
TEST(FormMain, KeysTypedIntoTextControlsLeaveThePreviewAlone) {
  TOpenWindow window(kAllTabsOn);
  window.Open(test::TestDataPath("pdf/gs-manpage.pdf"));
  TFormMain& form = *window.Form;
  QApplication::setActiveWindow(&form);
  const std::pair<TRibbonTab, QWidget*> kTyped[] = {{RibbonTabPDFSplit, &form.PageRangeEdit()},
                                                    {RibbonTabPDFSplit, &form.SplitEveryEdit()},
                                                    {RibbonTabOCR, &form.OCRPage().MemoDoc()}};
  for (const auto& [tab, control] : kTyped) {
    SCOPED_TRACE(control->metaObject()->className());
    form.Ribbon().SetActiveTab(tab);
    control->setFocus();
    QWidget* target = QApplication::focusWidget();
    ASSERT_TRUE(target == control || control->isAncestorOf(target));
    for (const Qt::Key key : {Qt::Key_Minus, Qt::Key_Down, Qt::Key_Right, Qt::Key_Equal}) {
      QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(target, &event);
    }
    ExpectShowsPage(form, 1, 4);
    EXPECT_EQ(form.Zoom(), 100);
  }
}

struct ZoomCase {
  int item;
  std::int32_t zoom;
};

TEST(FormMain, ZoomItemsRenderAtTheirDpi) {
  TOpenWindow window(kAllTabsOn);
  const std::string path = test::TestDataPath("pdf/gs-manpage.pdf");
  window.Open(path);
  TFormMain& form = *window.Form;
  const ZoomCase cases[] = {{0, 10}, {5, 125}, {8, 400}, {4, 100}};
  for (const ZoomCase& c : cases) {
    SCOPED_TRACE(c.zoom);
    const_cast<QComboBox&>(form.ZoomCombo()).setCurrentIndex(c.item);
    EXPECT_EQ(form.Zoom(), c.zoom);
    form.WaitForPreview();
    const QSize size = PageSizeAt(path, 1, c.zoom);
    EXPECT_NEAR(form.Preview().Bitmap().width(), size.width(), 1);
  }
  form.dxBarLargeButtonZoomInClick();
  EXPECT_EQ(form.Zoom(), 125);
  form.dxBarLargeButtonZoom100Click();
  EXPECT_EQ(form.Zoom(), 100);
  form.dxBarLargeButtonFitWidthClick();
  form.WaitForPreview();
  EXPECT_EQ(form.Preview().ShownSize().width(), form.Preview().ClientWidth());
  form.dxBarLargeButtonFitPageClick();
  form.WaitForPreview();
  EXPECT_EQ(form.Preview().ShownSize().height(), form.Preview().ClientHeight());
}

// The darkest grey of the text the box shows.
int DarkestTextGrey(QComboBox& box) {
  QStyleOptionComboBox option;
  option.initFrom(&box);
  const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
  const QImage text = box.grab(field).toImage();
  int darkest = 255;
  for (int y = 0; y < text.height(); ++y)
    for (int x = 0; x < text.width(); ++x) darkest = std::min(darkest, qGray(text.pixel(x, y)));
  return darkest;
}

// The zoom box shows the zoom a fit chose, as an item of its own or as its own text, and zooming in or out
// goes on from it to the items beside it.
TEST(FormMain, TheZoomBoxShowsTheFittedZoom) {
  TOpenWindow window(kAllTabsOn);
  window.Open(test::TestDataPath("pdf/gs-manpage.pdf"));
  TFormMain& form = *window.Form;
  auto& zoom = const_cast<QComboBox&>(form.ZoomCombo());
  zoom.setCurrentIndex(6);  // 150%
  const auto shownZoom = [&zoom] { return zoom.currentIndex() < 0 ? zoom.placeholderText() : zoom.currentText(); };
  for (void (TFormMain::*fit)() : {&TFormMain::dxBarLargeButtonFitWidthClick, &TFormMain::dxBarLargeButtonFitPageClick}) {
    (form.*fit)();
    form.WaitForPreview();
    EXPECT_EQ(shownZoom(), QString::number(form.Zoom()) + "%");
  }
  const std::int32_t fitted = form.Zoom();
  // A fitted zoom reads as plainly as an item's, not greyed like a box with nothing chosen.
  ASSERT_LT(zoom.currentIndex(), 0);
  const int fittedGrey = DarkestTextGrey(zoom);
  zoom.setCurrentIndex(6);
  EXPECT_LE(fittedGrey, DarkestTextGrey(zoom) + 32);
  form.dxBarLargeButtonFitPageClick();
  form.WaitForPreview();
  form.dxBarLargeButtonZoomInClick();
  EXPECT_GT(form.Zoom(), fitted);
  EXPECT_EQ(shownZoom(), QString::number(form.Zoom()) + "%");
  EXPECT_GE(zoom.currentIndex(), 0);
}

// Nothing of a closed document is left in view: no page, no page count, page and range combos of "0".
void ExpectShowsNoDocument(TFormMain& form) {
  EXPECT_TRUE(form.FileName().isEmpty());
  EXPECT_TRUE(form.Preview().Bitmap().isNull());
  EXPECT_EQ(form.PageCombo().count(), 1);
  EXPECT_EQ(form.PageCombo().currentText(), "0");
  EXPECT_EQ(form.OCRPageCombo().currentText(), "0");
  EXPECT_TRUE(form.PageCountLabel().text().isEmpty());
  for (int group = 0; group < 2; ++group) {
    EXPECT_EQ(form.FromCombo(group).currentText(), "0");
    EXPECT_EQ(form.ToCombo(group).currentText(), "0");
  }
}

// A page whose grey picture decodes to 269 MB is shown as its picture says (not white); a page whose picture is
// still too large to decode is shown without it, and the status bar says so, naming the picture and why, in
// place of the window's title, which comes back with a page shown whole.
TEST(FormMain, ThePreviewShowsLargePicturesAndTellsOfThoseLeftOut) {
  TOpenWindow window(kAllTabsOn);
  const std::string path = window.Folder.File("ramps.pdf");
  test::WriteFileBytes(path, test::RampPicturesPdf({{16400, 16400}, {16400, 16400, test::TRampCoding::RunLength}}));
  window.Open(path);
  ExpectShowsPage(*window.Form, 1, 2);
  const QImage shown = window.Form->Preview().Bitmap();
  const auto grey = [&](double x, double y) {
    return qGray(shown.pixel(static_cast<int>(x * shown.width()), static_cast<int>(y * shown.height())));
  };
  for (const double x : {0.05, 0.5, 0.95}) {
    EXPECT_NEAR(grey(x, 0.2), test::RampLevel(x), 12) << x;
    EXPECT_LE(grey(x, 0.5), 12) << x;
  }
  EXPECT_EQ(window.Form->StatusText(), "Test Bench");
  window.Form->dxBarLargeButtonNextClick();
  ExpectShowsPage(*window.Form, 2, 2);
  const QString told = "Not everything on this page could be drawn: image 8 0 R not drawn: its 16400 x 16400 pixels "
                       "are more than this program decodes";
  EXPECT_EQ(window.Form->StatusText(), told);
  EXPECT_EQ(qGray(window.Form->Preview().Bitmap().pixel(50, 50)), 255);
  window.Form->dxBarLargeButtonPreClick();
  ExpectShowsPage(*window.Form, 1, 2);
  EXPECT_EQ(window.Form->StatusText(), "Test Bench");
}

TEST(FormMain, AFileThatIsNoPdfIsReportedAndLeavesNothingOpen) {
  TOpenWindow window(kAllTabsOn);
  test::TTempDir folder;
  test::WriteFileBytes(folder.File("notes.pdf"), "these are notes, not a document\n");
  test::WriteFileBytes(folder.File("picture.pdf"), std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11) + std::string(200, 'x'));
  const std::string manual = test::ReadFileBytes(test::TestDataPath("pdf/tex-manual.pdf"));
  test::WriteFileBytes(folder.File("cut.pdf"), manual.substr(0, manual.size() / 2));
  const std::pair<std::string, QString> kCases[] = {
      {folder.File("notes.pdf"), "The PDF could not be opened: the file is not a PDF document."},
      {folder.File("picture.pdf"), "The PDF could not be opened: the file is not a PDF document."},
      {folder.File("cut.pdf"),
       "The PDF could not be opened: its cross-reference data is damaged or missing; the file may be incomplete."},
      {folder.File("missing.pdf"), "The PDF could not be opened: the file cannot be read (No such file or directory)."},
      {test::TestDataPath("pdf/enc-aes-256.pdf"),
       "The PDF could not be opened: it is protected by an open password. Remove the password with Tools -> Remove "
       "Open Password, then load the copy it saves."},
  };
  for (const auto& [path, message] : kCases) {
    SCOPED_TRACE(path);
    window.Open(test::TestDataPath("pdf/gs-manpage.pdf"));
    window.Recorder.Messages.clear();
    window.Open(path);
    ASSERT_EQ(window.Recorder.Messages.size(), 1u);
    EXPECT_EQ(window.Recorder.Messages[0].Text, message);
    EXPECT_EQ(window.Recorder.Messages[0].Caption, "Test Bench");
    EXPECT_EQ(window.Recorder.Messages[0].Icon, QMessageBox::Critical);
    ExpectShowsNoDocument(*window.Form);
    // With nothing open the page commands do nothing.
    window.Form->dxBarLargeButtonNextClick();
    EXPECT_TRUE(window.Form->Preview().Bitmap().isNull());
  }
}

TEST(FormMain, CancelledLoadAndCloseLeaveNoDocument) {
  TOpenWindow window(kAllTabsOn);
  window.Open(test::TestDataPath("pdf/gs-manpage.pdf"));
  window.Open("");
  EXPECT_TRUE(window.Recorder.Messages.empty());
  ExpectShowsNoDocument(*window.Form);

  window.Open(test::TestDataPath("pdf/gs-manpage.pdf"));
  const_cast<QComboBox&>(window.Form->ZoomCombo()).setCurrentIndex(7);
  window.Form->dxBarLargeButtonCloseClick();
  EXPECT_TRUE(window.Form->Preview().Bitmap().isNull());
  EXPECT_EQ(window.Form->ZoomCombo().currentText(), "100%");
  EXPECT_EQ(window.Form->Zoom(), 200);
  ExpectShowsNoDocument(*window.Form);
}

// Every command that works on the open document says that there is none, and asks nothing else.
TEST(FormMain, CommandsWithoutADocumentSaySo) {
  TOpenWindow window(kAllTabsOn);
  int foldersAsked = 0;
  window.Form->ChooseConversionFolder = [&](QWidget*, const std::string&) {
    ++foldersAsked;
    return std::optional<std::string>();
  };
  window.Open(test::TestDataPath("pdf/gs-manpage.pdf"));
  window.Open("");
  const std::pair<const char*, const char*> kCommands[] = {
      {"PDF Preview", "&Print"},          {"PDF Preview", "&Save"},
      {"PDF Preview", "&Save as"},        {"PDF Preview", "&Document properties"},
      {"Set Page", "Set as From Page"},   {"Set Page", "Set as End Page"},
      {"Set Page", "All Pages"},          {"PDF to Image", "Convert PDF to Image"},
      {"PDF to TXT", "Convert PDF to TXT"}, {"PDF to TXT", "Export to Word"},
      {"PDF Split", "Split PDF"},
  };
  for (const auto& [group, command] : kCommands) {
    SCOPED_TRACE(command);
    window.Recorder.Messages.clear();
    test::Press(*window.Form, group, command);
    ASSERT_EQ(window.Recorder.Messages.size(), 1u);
    EXPECT_EQ(window.Recorder.Messages[0].Text, "No PDF is open. Please load one with Load PDF first.");
    EXPECT_EQ(window.Recorder.Messages[0].Icon, QMessageBox::Information);
  }
  EXPECT_EQ(foldersAsked, 0);
  EXPECT_TRUE(window.Recorder.FileRequests.empty());
}

// Pages render on a thread of their own: while page 1 is held back the window has the page count, its timers
// fire and its keys turn the pages; then only the newest page asked for is rendered and shown.
// Reading a book of a thousand pages and walking its page tree take a good part of a second: the document
// is read off the window's thread, behind a progress dialog, while page 1 renders.
TEST(FormMain, ADocumentIsReadBehindTheProgressDialog) {
  TOpenWindow window(kAllTabsOn);
  QString shown;
  QTimer::singleShot(0, [&shown] { shown = test::ShownProgressText(); });
  window.Open(test::TestDataPath("pdf/tex-manual.pdf"));
  EXPECT_EQ(shown, "Opening the document...");
  ExpectShowsPage(*window.Form, 1, 38);
  EXPECT_EQ(window.Form->ToPage(), 38);
}

TEST(FormMain, TheWindowAnswersWhileAPageRendersAndShowsTheNewestPageAskedFor) {
  test::THeldRender held;
  TOpenWindow window(kAllTabsOn);
  TFormMain& form = *window.Form;
  form.SetPreviewRender(held.Render());
  const std::string path = test::TestDataPath("pdf/gs-manpage.pdf");
  window.Recorder.FileToOpen = QString::fromStdString(path);
  form.dxBarLargeButtonLoadClick();
  ASSERT_TRUE(held.WaitForRenders(1));
  EXPECT_TRUE(form.PreviewPending());
  EXPECT_TRUE(form.Preview().Bitmap().isNull());
  EXPECT_EQ(form.PageCountLabel().text().trimmed(), "of 4");
  EXPECT_EQ(form.ToPage(), 4);

  bool fired = false;
  QTimer::singleShot(0, [&fired] { fired = true; });
  while (!fired) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  for (int i = 0; i < 3; ++i) {
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &form, &right);
  }
  EXPECT_EQ(form.CurrentPage(), 4);
  EXPECT_EQ(form.PageCombo().currentText(), "4");
  EXPECT_TRUE(form.PreviewPending());

  held.Open();
  ExpectShowsPage(form, 4, 4);
  TParvix pdf;
  ASSERT_EQ(pdf.LoadFromFile(QString::fromStdString(path).toStdU16String(), u""), 1);
  EXPECT_EQ(form.Preview().Bitmap(), TPreviewRenderer::RenderPreviewPage(pdf, 4, 72));
  // Page 1 was under way; pages 2 and 3 were asked for while it rendered and gave way to page 4. (Page 3
  // may follow, rendered ahead as page 4's neighbour.)
  const std::vector<std::int32_t> rendered = held.Rendered();
  ASSERT_GE(rendered.size(), 2u);
  EXPECT_EQ(std::vector<std::int32_t>(rendered.begin(), rendered.begin() + 2), (std::vector<std::int32_t>{1, 4}));
}

// A page of many thousand coloured paths, slow to render: the event loop turns while it renders.
TEST(FormMain, AnExpensivePageRendersWhileTheEventLoopTurns) {
  std::string content;
  for (int i = 0; i < 20000; ++i) {
    const int x = i * 37 % 190, y = i * 53 % 190;
    content += std::to_string((i % 7) / 7.0) + " 0.3 0.6 rg " + std::to_string(x) + " " + std::to_string(y) + " m " +
               std::to_string(x + 9) + " " + std::to_string(y + 3) + " l " + std::to_string(x + 4) + " " +
               std::to_string(y + 11) + " l f\n";
  }
  test::TTempDir folder;
  test::WriteFileBytes(folder.File("busy.pdf"), test::OnePagePdf("<< >>", content));
  TOpenWindow window(kAllTabsOn);
  TFormMain& form = *window.Form;
  int ticks = 0;
  QTimer clock;
  QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
  clock.start(5);
  window.Recorder.FileToOpen = QString::fromStdString(folder.File("busy.pdf"));
  form.dxBarLargeButtonLoadClick();
  form.WaitForPreview();
  clock.stop();
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(form.Preview().Bitmap().size(), QSize(200, 200));
}

// A picture loaded on the OCR tab while a page renders is what the preview keeps showing: the page, when it
// comes, is no longer wanted.
TEST(FormMain, APictureLoadedWhileAPageRendersIsNotCoveredByIt) {
  test::THeldRender held;
  TOpenWindow window(kAllTabsOn);
  TFormMain& form = *window.Form;
  form.SetPreviewRender(held.Render());
  window.Recorder.FileToOpen = QString::fromStdString(test::TestDataPath("pdf/gs-manpage.pdf"));
  form.dxBarLargeButtonLoadClick();
  ASSERT_TRUE(held.WaitForRenders(1));
  test::TTempDir folder;
  QImage picture(50, 40, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(QString::fromStdString(folder.File("picture.png"))));
  form.Ribbon().SetActiveTab(RibbonTabOCR);
  window.Recorder.FileAnswers.push_back(QString::fromStdString(folder.File("picture.png")).toStdU16String());
  form.dxBarLargeButtonLoadImageClick();
  EXPECT_FALSE(form.PreviewPending());

  held.Open();
  ASSERT_TRUE(held.WaitForFinished(1));
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(form.Preview().Bitmap().size(), QSize(50, 40));
  EXPECT_EQ(form.OCRImageFile().toStdString(), folder.File("picture.png"));
}

TEST(FormMain, HelpTourAndHomepageOpenTheConfiguredTargets) {
  TOpenWindow window(kAllTabsOn);
  window.Form->dxBarButtonHelpClick();
  window.Form->dxBarButtonTourClick();
  window.Form->dxBarLargeButtonHomepageClick();
  EXPECT_EQ(window.Recorder.Opened,
            (std::vector<QString>{"help.htm", "https://t.example", "https://home.example"}));
}

}  // namespace
}  // namespace pvx
