// The PDF Merge and PDF Split tabs driven through the window: the merge list filled by the Add dialog,
// reordered by its buttons and by dragging, merged; the split settings and their edit; and the ribbon
// showing every control of every tab at the window's starting size.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QMimeData>
#include <QSpinBox>
#include <QTabBar>
#include <QToolBar>
#include <QWidgetAction>
#include <QToolButton>
#include <algorithm>
#include <filesystem>

#include "tests/support/file_size_limit.h"
#include "tests/support/link_oracle.h"
#include "tests/workbench/app/workbench_test_support.h"
#include "tests/workbench/pages/numbered_pages_pdf.h"
#include "tests/workbench/pages/pdf_output_oracle.h"
#include "workbench/app/form_main.h"
#include "workbench/app/preview_view.h"
#include "workbench/app/ribbon.h"
#include "workbench/pages/merge_file_grid.h"
#include "workbench/pages/page_range_edit.h"

namespace pvx {
namespace {

using test::Captions;
using test::kAllTabsOn;
using test::NumberedPagesPdf;
using test::PageNames;
using test::Press;
using test::TOpenWindow;
using test::TPageLink;

class FormMainMerge : public ::testing::Test {
protected:
  FormMainMerge() : Window(kAllTabsOn) {
    Window.Form->ChooseConversionFolder = [this](QWidget*, const std::string&) {
      return std::optional<std::string>(Output.Path());
    };
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = Inputs.File(name);
    test::WriteFileBytes(path, bytes);
    return path;
  }
  std::vector<std::string> FileNames() {
    std::vector<std::string> names;
    for (const std::u16string& file : Window.Form->MergeGrid().Files())
      names.push_back(std::filesystem::path(QString::fromStdU16String(file).toStdString()).filename());
    return names;
  }
  // Drops the selected row onto another row as a drag inside the list ends.
  void DragSelectedRowOnto(int row) {
    TMergeFileGrid& grid = Window.Form->MergeGrid();
    const QRect target = grid.visualRect(grid.model()->index(row, 1));
    std::unique_ptr<QMimeData> data(grid.model()->mimeData(grid.selectionModel()->selectedIndexes()));
    QDragEnterEvent enter(target.center(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &enter);
    QDragMoveEvent move(target.center(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &move);
    QDropEvent drop(QPointF(target.center()), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &drop);
  }

  TOpenWindow Window;
  test::TTempDir Inputs;
  test::TTempDir Output;
};

TEST_F(FormMainMerge, AddedFilesAreReorderedAndMergedInListOrder) {
  TFormMain& form = *Window.Form;
  form.Ribbon().SetActiveTab(RibbonTabPDFMerge);
  EXPECT_EQ(form.Ribbon().ShownGroups(), (std::vector<QString>{"File List", "PDF Merge"}));
  EXPECT_EQ(Captions(form, "File List"), (std::vector<QString>{"Add", "Remove", "Clear", "", "Move Up", "Move Down"}));
  EXPECT_TRUE(form.MergeGrid().isVisible());
  EXPECT_FALSE(form.Preview().isVisible());

  // Files that are not there or are not named .pdf are left out; the extension's case does not matter.
  Write("notes.txt", NumberedPagesPdf("T", 1));
  Window.Recorder.FilesToAdd = {QString::fromStdString(Write("a.pdf", NumberedPagesPdf("A", 2))),
                                QString::fromStdString(Inputs.File("missing.pdf")),
                                QString::fromStdString(Write("b.PDF", NumberedPagesPdf("B", 3))),
                                QString::fromStdString(Inputs.File("notes.txt")),
                                QString::fromStdString(Write("c.pdf", NumberedPagesPdf("C", 1)))};
  Press(form, "File List", "Add");
  ASSERT_EQ(FileNames(), (std::vector<std::string>{"a.pdf", "b.PDF", "c.pdf"}));
  TMergeFileGrid& grid = form.MergeGrid();
  EXPECT_EQ(grid.item(0, 2)->text().toStdString(), Inputs.Path() + "/");
  EXPECT_EQ(grid.item(0, 3)->text(), "0.00 M");
  EXPECT_EQ(grid.item(0, 4)->text(), "Today");

  grid.SelectRow(2);
  Press(form, "File List", "Move Up");  // a, c, b
  Press(form, "File List", "Move Up");  // c, a, b
  Press(form, "File List", "Move Up");  // the first row stays
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"c.pdf", "a.pdf", "b.PDF"}));
  EXPECT_EQ(grid.SelectedRow(), 0);
  Press(form, "File List", "Move Down");  // a, c, b
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"a.pdf", "c.pdf", "b.PDF"}));
  grid.SelectRow(2);
  Press(form, "File List", "Move Down");  // the last row stays
  DragSelectedRowOnto(0);  // b, a, c
  ASSERT_EQ(FileNames(), (std::vector<std::string>{"b.PDF", "a.pdf", "c.pdf"}));
  EXPECT_EQ(grid.SelectedRow(), 0);

  Press(form, "PDF Merge", "&Merge PDF");
  ASSERT_EQ(Window.Recorder.Messages.size(), 1u);
  EXPECT_EQ(Window.Recorder.Messages[0].Text,
            QString::fromStdString("3 files were merged successfully into " + Output.File("merged_files.pdf") + "."));
  EXPECT_EQ(Window.Recorder.Messages[0].Caption, "Test Bench");
  const std::string merged = Output.File("merged_files.pdf");
  EXPECT_TRUE(test::QpdfCheckPasses(merged));
  EXPECT_EQ(test::PdfinfoPages(merged), 6);
  std::vector<std::string> expected = PageNames("B", 1, 3);
  for (const std::string& page : PageNames("A", 1, 2)) expected.push_back(page);
  expected.push_back("C page 1");
  EXPECT_EQ(test::PdfPageTexts(merged), expected);

  // Remove selects the row that takes the removed one's place, the last one at the end.
  grid.SelectRow(2);
  Press(form, "File List", "Remove");
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"b.PDF", "a.pdf"}));
  EXPECT_EQ(grid.SelectedRow(), 1);
  Press(form, "File List", "Clear");
  EXPECT_EQ(grid.rowCount(), 0);
  Press(form, "File List", "Remove");
  Press(form, "PDF Merge", "&Merge PDF");
  EXPECT_EQ(Window.Recorder.Messages.back().Text, "Please add the PDF files you want to merge!");
}

// The merge asks for no passwords: an encrypted file is refused with the place where it can be opened.
TEST_F(FormMainMerge, AnEncryptedFileIsRefusedWithWhereToRemoveItsPassword) {
  TFormMain& form = *Window.Form;
  form.Ribbon().SetActiveTab(RibbonTabPDFMerge);
  const std::string encrypted = test::TestDataPath("pdf/enc-aes-128.pdf");
  Window.Recorder.FilesToAdd = {QString::fromStdString(Write("a.pdf", NumberedPagesPdf("A", 2))),
                                QString::fromStdString(encrypted)};
  Press(form, "File List", "Add");
  Press(form, "PDF Merge", "&Merge PDF");
  ASSERT_EQ(Window.Recorder.Messages.size(), 1u);
  EXPECT_EQ(Window.Recorder.Messages[0].Text,
            QString::fromStdString("The files could not be merged: \"" + encrypted +
                                   "\" is encrypted. Remove its password with Tools -> Remove Open Password, then "
                                   "merge the copy it saves."));
  EXPECT_FALSE(std::filesystem::exists(Output.File("merged_files.pdf")));
}

// A file that has only an owner password opens without one, and merges so: the merged file holds its pages
// without its encryption and restrictions.
TEST_F(FormMainMerge, AFileWithOnlyAnOwnerPasswordMerges) {
  TFormMain& form = *Window.Form;
  form.Ribbon().SetActiveTab(RibbonTabPDFMerge);
  const std::string owned = Inputs.File("owned.pdf");
  ASSERT_EQ(test::RunCommand("qpdf --encrypt '' owner 256 --print=none --modify=none -- " +
                             test::ShellQuote(Write("b.pdf", NumberedPagesPdf("B", 3))) + " " + test::ShellQuote(owned))
                .Status,
            0);
  Window.Recorder.FilesToAdd = {QString::fromStdString(Write("a.pdf", NumberedPagesPdf("A", 2))),
                                QString::fromStdString(owned)};
  Press(form, "File List", "Add");
  Press(form, "PDF Merge", "&Merge PDF");
  const std::string merged = Output.File("merged_files.pdf");
  ASSERT_EQ(Window.Recorder.Messages.size(), 1u);
  EXPECT_EQ(Window.Recorder.Messages[0].Text,
            QString::fromStdString("2 files were merged successfully into " + merged + "."));
  EXPECT_TRUE(test::QpdfCheckPasses(merged));
  EXPECT_EQ(test::RunCommand("qpdf --show-encryption " + test::ShellQuote(merged)).Output, "File is not encrypted\n");
  std::vector<std::string> expected = PageNames("A", 1, 2);
  for (const std::string& page : PageNames("B", 1, 3)) expected.push_back(page);
  EXPECT_EQ(test::PdfPageTexts(merged), expected);
}

TEST_F(FormMainMerge, SplitSettingsChooseHowTheOpenDocumentIsCut) {
  TFormMain& form = *Window.Form;
  form.Ribbon().SetActiveTab(RibbonTabPDFSplit);
  EXPECT_EQ(Captions(form, "PDF Split"), std::vector<QString>{"Split PDF"});
  EXPECT_TRUE(form.SplitModeButton(TSplitMode::EveryN).isChecked());
  EXPECT_EQ(form.SplitEveryEdit().value(), 10);
  Press(form, "Split Settings", "Each bookmark");
  EXPECT_FALSE(form.SplitModeButton(TSplitMode::EveryN).isChecked());
  EXPECT_TRUE(form.SplitModeButton(TSplitMode::Bookmarks).isChecked());

  // Typed letters and blanks never enter the page-range edit; pasted text is taken as it is.
  TPageRangeEdit& edit = form.PageRangeEdit();
  for (const char* typed : {"1", ",", "a", "3", " ", "-", "5", "x"}) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
    QCoreApplication::sendEvent(&edit, &press);
  }
  EXPECT_EQ(edit.text(), "1,3-5");
  QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, "\b");
  QCoreApplication::sendEvent(&edit, &backspace);
  EXPECT_EQ(edit.text(), "1,3-");
  edit.insert("7 x");
  EXPECT_EQ(edit.text(), "1,3-7 x");

  // Split without a document says so and asks nothing else.
  Press(form, "PDF Split", "Split PDF");
  ASSERT_EQ(Window.Recorder.Messages.size(), 1u);
  EXPECT_EQ(Window.Recorder.Messages[0].Text, "No PDF is open. Please load one with Load PDF first.");
  Window.Recorder.Messages.clear();

  const std::string document = Write("report.pdf", NumberedPagesPdf("R", 23));
  Window.Open(document);
  Press(form, "Split Settings", "Split after every ");
  form.SplitEveryEdit().setValue(10);
  Press(form, "PDF Split", "Split PDF");
  const std::string folder = Output.File("report_Splited_Files/");
  EXPECT_EQ(test::PdfPageTexts(folder + "report-11-20.pdf"), PageNames("R", 11, 20));
  EXPECT_EQ(test::PdfinfoPages(folder + "report-21-23.pdf"), 3);
  ASSERT_EQ(Window.Recorder.Messages.size(), 1u);
  EXPECT_EQ(Window.Recorder.Messages[0].Text, QString::fromStdString("The document was split into 3 files in " + folder + "."));
  form.SplitEveryEdit().setValue(0);
  Press(form, "PDF Split", "Split PDF");
  ASSERT_EQ(Window.Recorder.Messages.size(), 2u);
  EXPECT_EQ(Window.Recorder.Messages[1].Text, "Please enter a number of pages of at least 1.");

  Press(form, "Split Settings", "Page range (example: 1,3,5-10,13,16-20)");
  edit.setText("2,22-23");
  Press(form, "PDF Split", "Split PDF");
  EXPECT_EQ(test::PdfPageTexts(folder + "report-new.pdf"), (std::vector<std::string>{"R page 2", "R page 22", "R page 23"}));
  EXPECT_EQ(Window.Recorder.Messages.back().Text,
            QString::fromStdString("The pages were extracted successfully into " + folder + "report-new.pdf."));
}

// The book split at its top-level bookmarks and by a page range: every part is sound, holds its pages, and
// keeps the outline items and named destinations that lead into them, so that its links still work.
TEST_F(FormMainMerge, PartsOfTheBookKeepTheOutlineAndDestinationsOfTheirPages) {
  ASSERT_TRUE(std::filesystem::exists(test::kAnnotationsBook)) << "c++-annotations-pdf is not installed";
  const std::vector<TPageLink> outline = test::OutlineLinks(test::kAnnotationsBook);
  const std::vector<TPageLink> destinations = test::DestinationLinks(test::kAnnotationsBook);
  ASSERT_EQ(outline.size(), 627u);
  ASSERT_EQ(destinations.size(), 1992u);
  const auto sorted = [](std::vector<TPageLink> links) {
    std::sort(links.begin(), links.end(), [](const TPageLink& a, const TPageLink& b) { return a.Name < b.Name; });
    return links;
  };
  std::size_t keptItems = 0;
  std::size_t keptDestinations = 0;
  const auto expectPart = [&](const std::string& file, int first, int last) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(test::QpdfCheckPasses(file));
    EXPECT_EQ(test::PdfinfoPages(file), last - first + 1);
    const std::vector<TPageLink> items = test::WithoutLevels(test::OutlineLinks(file));
    EXPECT_EQ(items, test::LinksIntoPart(outline, first, last));
    const std::vector<TPageLink> names = test::DestinationLinks(file);
    EXPECT_EQ(sorted(names), sorted(test::LinksIntoPart(destinations, first, last)));
    keptItems += items.size();
    keptDestinations += names.size();
  };

  TFormMain& form = *Window.Form;
  Window.Open(test::kAnnotationsBook);
  Press(form, "Split Settings", "Each bookmark");
  Press(form, "PDF Split", "Split PDF");
  const std::string folder = Output.File("cplusplus_Splited_Files/");
  // Part k + 1 runs from the k-th top-level item to the page before the next one; the pages before the
  // first item are the part named by the stem alone.
  std::vector<int> starts = {1};
  for (const TPageLink& item : outline)
    if (item.Top) starts.push_back(item.Page);
  starts.push_back(test::PdfinfoPages(test::kAnnotationsBook) + 1);
  std::size_t parts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const std::size_t dash = name.rfind('-');
    const std::size_t part = name == "cplusplus.pdf" ? 0 : std::stoul(name.substr(dash + 1)) - 1;
    ASSERT_LT(part + 1, starts.size()) << name;
    expectPart(entry.path().string(), starts[part], starts[part + 1] - 1);
    ++parts;
  }
  EXPECT_EQ(parts, 27u);
  EXPECT_EQ(keptItems, outline.size());
  EXPECT_EQ(keptDestinations, destinations.size());
  ASSERT_EQ(Window.Recorder.Messages.size(), 1u);
  EXPECT_EQ(Window.Recorder.Messages[0].Text,
            QString::fromStdString("The document was split into 27 files in " + folder + "."));

  Press(form, "Split Settings", "Page range (example: 1,3,5-10,13,16-20)");
  form.PageRangeEdit().setText("571-580");
  Press(form, "PDF Split", "Split PDF");
  expectPart(folder + "cplusplus-new.pdf", 571, 580);
  EXPECT_EQ(Window.Recorder.Messages.back().Text,
            QString::fromStdString("The pages were extracted successfully into " + folder + "cplusplus-new.pdf."));
}

// A split that cannot write its files says why, in the system's words, in every mode.
TEST_F(FormMainMerge, AFailedSplitSaysWhy) {
  TFormMain& form = *Window.Form;
  Window.Open(Write("book.pdf", NumberedPagesPdf("B", 23, {{"One", 1, {}}, {"Two", 12, {}}})));
  const std::string folder = Output.File("book_Splited_Files/");
  const struct {
    const char* Mode;
    const char* Range;
    std::string Message;
  } kCases[] = {
      {"Split after every ", "", "3 files of 3 could not be written to " + folder + ".\nbook-1-10.pdf: File too large."},
      {"Each bookmark", "", "2 files of 2 could not be written to " + folder + ".\nbook-One-2.pdf: File too large."},
      {"Page range (example: 1,3,5-10,13,16-20)", "2-4",
       "The pages could not be extracted.\nbook-new.pdf: File too large."},
      {"Page range (example: 1,3,5-10,13,16-20)", "30-40",
       "The pages could not be extracted.\nbook-new.pdf: no page of the document is in the range."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Mode);
    Window.Recorder.Messages.clear();
    Press(form, "Split Settings", c.Mode);
    form.PageRangeEdit().setText(c.Range);
    {
      // Every part is larger than this.
      const test::TFileSizeLimit limit(512);
      ASSERT_TRUE(limit.Held());
      Press(form, "PDF Split", "Split PDF");
    }
    ASSERT_EQ(Window.Recorder.Messages.size(), 1u);
    EXPECT_EQ(Window.Recorder.Messages[0].Text, QString::fromStdString(c.Message));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
  }
}

// The "»" button of a tool bar that cannot show all its items.
bool HasOverflowButton(const QToolBar& bar) {
  for (const QToolButton* button : bar.findChildren<QToolButton*>())
    if (button->objectName() == "qt_toolbar_ext_button" && button->isVisible()) return true;
  return false;
}

// Every control of every tab is shown, whole, inside the window.
void ExpectEveryControlReachable(TFormMain& form) {
  const QRect inside(QPoint(0, 0), form.size());
  for (int tab = 0; tab < form.Ribbon().TabCount(); ++tab) {
    SCOPED_TRACE(form.Ribbon().TabCaption(tab).toStdString());
    form.Ribbon().SetActiveTab(tab);
    QCoreApplication::processEvents();
    for (QToolBar* bar : form.Ribbon().findChildren<QToolBar*>()) {
      if (!bar->isVisible()) continue;
      EXPECT_FALSE(HasOverflowButton(*bar)) << bar->windowTitle().toStdString();
      for (QAction* action : bar->actions()) {
        if (action->isSeparator()) continue;
        const QWidget* control = bar->widgetForAction(action);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->isVisible()) << bar->windowTitle().toStdString() << ": " << action->text().toStdString();
        const QRect place(control->mapTo(&form, QPoint(0, 0)), control->size());
        EXPECT_TRUE(inside.contains(place)) << bar->windowTitle().toStdString() << ": " << action->text().toStdString();
      }
    }
  }
}

TEST(FormMainRibbon, EveryControlOfEveryTabIsReachableAtTheStartingSize) {
  TOpenWindow window(kAllTabsOn);
  TFormMain& form = *window.Form;
  const QSize start = form.size();
  EXPECT_EQ(start, QSize(1132, 600));
  ExpectEveryControlReachable(form);
  // The ribbon leaves the working area room to show a page.
  form.Ribbon().SetActiveTab(RibbonTabPDFSplit);
  QCoreApplication::processEvents();
  EXPECT_GT(form.Preview().height(), 200);
}

// A narrow window wraps the groups into more rows rather than cutting any off.
TEST(FormMainRibbon, EveryControlIsReachableInANarrowWindow) {
  TOpenWindow window(kAllTabsOn);
  window.Form->resize(800, 600);
  QCoreApplication::processEvents();
  ASSERT_EQ(window.Form->width(), 800);
  ExpectEveryControlReachable(*window.Form);
}



// Every command button carries a picture: large over its caption in a group of commands, small beside it in
// a group that holds fields.
TEST(FormMainRibbon, EveryButtonHasAPicture) {
  TOpenWindow window(kAllTabsOn);
  TFormMain& form = *window.Form;
  for (QToolBar* bar : form.Ribbon().findChildren<QToolBar*>()) {
    bool holdsFields = false;
    for (QAction* action : bar->actions()) holdsFields = holdsFields || qobject_cast<QWidgetAction*>(action);
    EXPECT_EQ(bar->iconSize().width(), holdsFields ? 16 : 32) << bar->windowTitle().toStdString();
    for (QAction* action : bar->actions()) {
      if (action->isSeparator() || qobject_cast<QWidgetAction*>(action)) continue;
      EXPECT_FALSE(action->icon().pixmap(16).isNull()) << bar->windowTitle().toStdString() << ": " << action->text().toStdString();
    }
  }
}

// The dark scheme darkens the tab bar too, not only the strip below it.
TEST(FormMainRibbon, TheBlackSchemeDarkensTheTabs) {
  TOpenWindow window(kAllTabsOn);
  TRibbon& ribbon = window.Form->Ribbon();
  ribbon.SetColorScheme("Black");
  QCoreApplication::processEvents();
  QTabBar* tabs = ribbon.findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  const QImage picture = tabs->grab().toImage();
  double lightness = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) lightness += qGray(picture.pixel(x, y));
  EXPECT_LT(lightness / (picture.width() * picture.height()), 128);
}

}  // namespace
}  // namespace pvx
