// The main window's "PDF Merge" and "PDF Split" pages: the merge list with its commands, the split settings,
// and the two commands over the engine.
#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <limits>

#include "workbench/app/form_main.h"
#include "workbench/app/ribbon.h"
#include "workbench/pages/merge_file_grid.h"
#include "workbench/pages/page_range_edit.h"
#include "workbench/util/util_funcs.h"

namespace pvx {

namespace {

// Builds the merge and split ribbon groups and carries out their commands. The merge side edits
// the rows of NextGrid and passes the grid's files to MergePDF, without using the open document.
// The split side keeps its mode in the checked state of three buttons, which ShowSplitMode sets
// and the Split PDF command reads back when it runs. The buttons are stored by the numeric value
// of TSplitMode, so their order and that of the enumeration have to match.
constexpr int kInitialEveryN = 10;

}  // namespace

TFormMain::TMergeSplitGroups TFormMain::CreateMergeSplitGroups() {
  TMergeSplitGroups groups{};
  groups.FileList = fRibbon->AddGroup("File List");
  groups.FileList->addAction("Add", this, [this] { dxBarLargeButtonAddtoListClick(); });
  groups.FileList->addAction("Remove", this, [this] { dxBarLargeButtonRemoveClick(); });
  groups.FileList->addAction("Clear", this, [this] { dxBarLargeButtonClearClick(); });
  groups.FileList->addSeparator();
  groups.FileList->addAction("Move Up", this, [this] { dxBarLargeButtonUpClick(); });
  groups.FileList->addAction("Move Down", this, [this] { dxBarLargeButtonDownClick(); });
  groups.PDFMerge = fRibbon->AddGroup("PDF Merge");
  groups.PDFMerge->addAction("&Merge PDF", this, [this] { dxBarLargeButton1Click(); });

  groups.SplitSettings = fRibbon->AddGroup("Split Settings");
  groups.SplitSettings->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto* modes = new QActionGroup(groups.SplitSettings);
  // Checking one button unchecks the others, so the split command finds no more than one mode
  // checked.
  modes->setExclusive(true);
  // Entry i becomes fSplitModeButtons[i], which SplitModeButton looks up by the mode's value. A
  // new mode needs its entry at the matching position, and the table needs at least as many
  // entries as the button array, whose size bounds the loop.
  const std::pair<const char*, std::function<void()>> kModes[] = {
      {"Split after every ", [this] { dxBarButtonSplitaftereveryClick(); }},
      {"Each bookmark", [this] { dxBarButtonTopbookmarksClick(); }},
      {"Page range (example: 1,3,5-10,13,16-20)", [this] { dxBarButtonPagerangeClick(); }}};
  for (std::size_t i = 0; i < fSplitModeButtons.size(); ++i) {
    QAction* button = groups.SplitSettings->addAction(kModes[i].first, this, kModes[i].second);
    button->setCheckable(true);
    modes->addAction(button);
    fSplitModeButtons[i] = button;
    // The spin edit and its static text follow the first button, the page-range edit the last.
    if (i == 0) {
      dxBarEditSplitafterevery = new QSpinBox(groups.SplitSettings);
      // The edit has no bounds of its own; the split refuses numbers below 1.
      dxBarEditSplitafterevery->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
      dxBarEditSplitafterevery->setValue(kInitialEveryN);
      dxBarEditSplitafterevery->setFixedWidth(80);
      groups.SplitSettings->addWidget(dxBarEditSplitafterevery);
      groups.SplitSettings->addWidget(new QLabel(" pages ", groups.SplitSettings));
    }
  }
  dxBarEditPagerange = new TPageRangeEdit(groups.SplitSettings);
  dxBarEditPagerange->setFixedWidth(140);
  groups.SplitSettings->addWidget(dxBarEditPagerange);
  // Touches every mode button, so it comes after the loop. It also gives the buttons their first
  // icons.
  ShowSplitMode(TSplitMode::EveryN);

  groups.PDFSplit = fRibbon->AddGroup("PDF Split");
  groups.PDFSplit->addAction("Split PDF", this, [this] { dxBarLargeButtonSplitPDFClick(); });
  return groups;
}

// Valid only after CreateMergeSplitGroups has filled the array, as the stored pointer is
// dereferenced unchecked.
QAction& TFormMain::SplitModeButton(TSplitMode mode) { return *fSplitModeButtons[static_cast<std::size_t>(mode)]; }

// The down button shows the ticked mark, the other two the unticked one.
void TFormMain::ShowSplitMode(TSplitMode mode) {
  for (std::size_t i = 0; i < fSplitModeButtons.size(); ++i) {
    const bool down = i == static_cast<std::size_t>(mode);
    // setChecked does not emit triggered, so setting the buttons here does not call their click
    // handlers again.
    fSplitModeButtons[i]->setChecked(down);
    fSplitModeButtons[i]->setIcon(style()->standardIcon(down ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogNoButton));
  }
}

void TFormMain::dxBarButtonSplitaftereveryClick() { ShowSplitMode(TSplitMode::EveryN); }

void TFormMain::dxBarButtonTopbookmarksClick() { ShowSplitMode(TSplitMode::Bookmarks); }

void TFormMain::dxBarButtonPagerangeClick() { ShowSplitMode(TSplitMode::PageRange); }

void TFormMain::AddMergeFile(const QString& path) {
  const std::string file = path.toStdString();
  // The extension is whatever RemoveFileExt cuts off the end, found by length: if 10 of 14
  // characters remain, the last 4 are the extension. This relies on the result never being longer
  // than the path.
  const std::string extension = file.substr(RemoveFileExt(file).size());
  // Files with a negative size or another extension are skipped without a message, so the rest of
  // a multiple selection is still added.
  if (FileSizeOf(file) < 0 || !IsPDFExt(extension)) return;
  NextGrid->AppendFile(file);
}

void TFormMain::AddMergeFiles(const QStringList& paths) {
  for (const QString& path : paths) AddMergeFile(path);
}

// Clamps to the last row: index 3 in a list of 3 rows becomes 2. For an empty list the limit is
// -1, so no existing row is named.
void TFormMain::SelectMergeRow(int index) { NextGrid->SelectRow(std::min(index, NextGrid->rowCount() - 1)); }

void TFormMain::dxBarLargeButtonAddtoListClick() {
  const QStringList files = fDialogs.OpenPdfFiles(this);
  if (files.isEmpty()) return;
  // Created only after the file dialog has closed, and held until the files have been added.
  const TBusy busy;
  AddMergeFiles(files);
}

void TFormMain::dxBarLargeButtonRemoveClick() {
  const int row = NextGrid->SelectedRow();
  if (row < 0) return;
  NextGrid->removeRow(row);
  // currentRow is read after the removal, so it refers to the shortened list.
  SelectMergeRow(NextGrid->currentRow());
}

void TFormMain::dxBarLargeButtonClearClick() { NextGrid->setRowCount(0); }

void TFormMain::dxBarLargeButtonUpClick() {
  const int row = NextGrid->SelectedRow();
  // One test covers both cases that cannot move: the first row, and no selection, which is
  // negative.
  if (row > 0) NextGrid->MoveRow(row, row - 1);
}

void TFormMain::dxBarLargeButtonDownClick() {
  const int row = NextGrid->SelectedRow();
  // The lower bound is needed here, since -1 would pass the upper test in any list that has rows.
  // Of 3 rows, rows 0 and 1 can move down and row 2 cannot.
  if (row >= 0 && row < NextGrid->rowCount() - 1) NextGrid->MoveRow(row, row + 1);
}

// The rows are painted on the viewport, so the repaint is requested there; updating the grid
// widget itself would not redraw them.
void TFormMain::NextGridAfterRowMove() { NextGrid->viewport()->update(); }

void TFormMain::dxBarLargeButton1Click() { MergePDF(PageContext(), ChooseConversionFolder, NextGrid->Files()); }

void TFormMain::dxBarLargeButtonSplitPDFClick() {
  TSplitSettings settings;
  // The mode is not stored anywhere else. If no button were checked, settings would keep the mode
  // it was constructed with.
  for (const TSplitMode mode : {TSplitMode::EveryN, TSplitMode::Bookmarks, TSplitMode::PageRange})
    if (SplitModeButton(mode).isChecked()) settings.Mode = mode;
  // The number and the range text are both passed whatever the mode, so the split has to pick the
  // one that its mode uses.
  settings.EveryN = dxBarEditSplitafterevery->value();
  settings.PageRange = FromQString(dxBarEditPagerange->text());
  SplitPDF(PageContext(), ChooseConversionFolder, FPDF.get(), FromQString(FFileName), settings);
}

}  // namespace pvx
