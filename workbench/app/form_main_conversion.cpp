// The main window's page range and its "PDF to Image" and "PDF to TXT" pages.
#include <QComboBox>
#include <QLabel>
#include <QToolBar>

#include "engine/api/parvix.h"
#include "workbench/app/application_title.h"
#include "workbench/app/form_main.h"
#include "workbench/app/ribbon.h"

namespace pvx {

namespace {

// Keeps one page range in FFromPage and FToPage and shows it in two pairs of combos, one pair per
// settings bar. A choice in a combo goes into its field, and SelectRange then writes both fields
// back to the four combos with their signals blocked. The Set Page commands change the fields
// first and refill the combos afterwards. The conversion commands read their settings from the
// widgets, not from the fields, so the two have to agree by then. CreateConversionGroups has to
// run before any method that touches the combos.
const char* const kFormatItems[] = {"BMP", "JPEG", "WMF", "EMF", "EPS", "PNG", "GIF", "TIFF", "EMF+", "HTML5", "G4 TIFF"};
const char* const kDPIItems[] = {"50", "72", "96", "150", "200", "300", "500", "800"};
// An index into kFormatItems, counted from 0, so 1 selects "JPEG". It has to be adjusted when
// entries are inserted before that one.
constexpr int kDefaultFormatItem = 1;
// Also an index, not a resolution: 2 selects "96".
constexpr int kDefaultDPIItem = 2;

QComboBox* AddCombo(QToolBar* bar, const QString& caption) {
  bar->addWidget(new QLabel(caption, bar));
  auto* combo = NewPageCombo(bar);
  bar->addWidget(combo);
  return combo;
}

QComboBox* AddListCombo(QToolBar* bar, const QString& caption, const auto& items, int selected) {
  QComboBox* combo = AddCombo(bar, caption);
  for (const char* item : items) combo->addItem(item);
  // Runs after the items are added, because an index beyond the current list would leave the combo
  // without a selection.
  combo->setCurrentIndex(selected);
  return combo;
}

}  // namespace

TFormMain::TConversionGroups TFormMain::CreateConversionGroups() {
  TConversionGroups groups{};
  groups.SetPage = fRibbon->AddGroup("Set Page");
  groups.SetPage->addAction("Set as From Page", this, [this] { dxBarLargeButtonSetAsFromClick(); });
  groups.SetPage->addAction("Set as End Page", this, [this] { dxBarLargeButtonSetAsEndClick(); });
  groups.SetPage->addAction("All Pages", this, [this] { dxBarLargeButtonAllPagesClick(); });

  // Both settings groups show the one range, each with its own pair of combos.
  groups.ImageSettings = fRibbon->AddGroup("Settings");
  groups.TXTSettings = fRibbon->AddGroup("Settings");
  QToolBar* const settings[] = {groups.ImageSettings, groups.TXTSettings};
  for (std::size_t group = 0; group < 2; ++group) {
    QToolBar* bar = settings[group];
    // The local pointer lets the lambda below capture the combo itself by value, so the handler
    // knows which of the two sent the change.
    QComboBox* from = dxBarComboFrompage[group] = AddCombo(bar, "From page: ");
    QComboBox* to = dxBarComboTo[group] = AddCombo(bar, " to: ");
    connect(from, &QComboBox::currentIndexChanged, this, [this, from] { dxBarComboFrompageChange(*from); });
    connect(to, &QComboBox::currentIndexChanged, this, [this, to] { dxBarComboToChange(*to); });
  }
  // Dereferences all four range combos, so it has to stay below the loop that creates them.
  RefillRangeCombos(0);
  dxBarComboOutputFormat = AddListCombo(groups.ImageSettings, "Format:", kFormatItems, kDefaultFormatItem);
  dxBarComboDPI = AddListCombo(groups.ImageSettings, "DPI:", kDPIItems, kDefaultDPIItem);

  groups.PDFtoImage = fRibbon->AddGroup("PDF to Image");
  groups.PDFtoImage->addAction("Convert PDF to Image", this, [this] { dxBarLargeButtonPDFtoImageClick(); });
  groups.PDFtoTXT = fRibbon->AddGroup("PDF to TXT");
  groups.PDFtoTXT->addAction("Convert PDF to TXT", this, [this] { dxBarLargeButtonPDFtoTXTClick(); });
  groups.PDFtoTXT->addAction("Export to Word", this, [this] { dxBarLargeButtonExporttoWordClick(); });
  return groups;
}

void TFormMain::RefillRangeCombos(std::int32_t pageCount) {
  for (QComboBox* combo : {dxBarComboFrompage[0], dxBarComboFrompage[1], dxBarComboTo[0], dxBarComboTo[1]}) {
    // Clearing and refilling moves the current index, which would otherwise call the change
    // handlers and overwrite the range with passing values.
    const QSignalBlocker quiet(combo);
    FillWithPageNumbers(*combo, pageCount);
    // With pages, the selection is cleared here and SelectRange picks the entries from the fields.
    // With none, index 0 is asked for and the fields are not consulted.
    combo->setCurrentIndex(pageCount == 0 ? 0 : -1);
  }
  if (pageCount != 0) SelectRange();
}

void TFormMain::SelectRange() {
  for (std::size_t group = 0; group < 2; ++group) {
    const QSignalBlocker quietFrom(dxBarComboFrompage[group]);
    const QSignalBlocker quietTo(dxBarComboTo[group]);
    // findText matches the whole text by default, so page 1 does not find "10". A number that is
    // not in the list gives -1, which leaves the combo with no selection.
    dxBarComboFrompage[group]->setCurrentIndex(dxBarComboFrompage[group]->findText(QString::number(FFromPage)));
    dxBarComboTo[group]->setCurrentIndex(dxBarComboTo[group]->findText(QString::number(FToPage)));
  }
}

void TFormMain::dxBarComboFrompageChange(const QComboBox& combo) {
  // Without a document there is no range to change, and while FUpdatingPageCombos is set a change
  // comes from the program and not from the user.
  if (!FPDF || FUpdatingPageCombos) return;
  FFromPage = combo.currentText().toInt();
  // Brings the other settings bar into line. SelectRange blocks the combos' signals, so this
  // handler is not entered again.
  SelectRange();
}

void TFormMain::dxBarComboToChange(const QComboBox& combo) {
  if (!FPDF || FUpdatingPageCombos) return;
  FToPage = combo.currentText().toInt();
  SelectRange();
}

void TFormMain::dxBarLargeButtonSetAsFromClick() {
  if (!DocumentIsOpen(ConversionContext(), FPDF.get())) return;
  FFromPage = FCurrentPage;
  RefillPageCombos();
}

void TFormMain::dxBarLargeButtonSetAsEndClick() {
  if (!DocumentIsOpen(ConversionContext(), FPDF.get())) return;
  FToPage = FCurrentPage;
  RefillPageCombos();
}

void TFormMain::dxBarLargeButtonAllPagesClick() {
  if (!DocumentIsOpen(ConversionContext(), FPDF.get())) return;
  FFromPage = 1;
  // Page numbers start at 1 and the end page is included: a document of 5 pages gives the range 1
  // to 5.
  FToPage = FPDF->PageCount();
  RefillPageCombos();
}

TConversionSettings TFormMain::ConversionSettings() const {
  // Reading the first pair is enough for the text commands too, since SelectRange keeps the second
  // pair equal. The format travels as its position in kFormatItems, so reordering that list
  // changes what is passed on, while the DPI travels as its number: the defaults give 1 and 96.
  return {dxBarComboFrompage[0]->currentText().toInt(), dxBarComboTo[0]->currentText().toInt(),
          dxBarComboOutputFormat->currentIndex(), dxBarComboDPI->currentText().toInt()};
}

TPageContext TFormMain::ConversionContext() {
  TPageContext context;
  context.Owner = this;
  // The lambda holds the window's pointer, so the context must not be used after the window is
  // gone.
  context.Message = [this](const std::u16string& text, TMessageIcon icon) {
    fDialogs.MessageBox(this, ToQString(text), ApplicationTitle(), BoxIcon(icon));
  };
  return context;
}

void TFormMain::dxBarLargeButtonPDFtoImageClick() {
  ConvertPDFToImage(ConversionContext(), ChooseConversionFolder, FPDF.get(), FromQString(FFileName),
                    ConversionSettings());
}

void TFormMain::dxBarLargeButtonPDFtoTXTClick() {
  ConvertPDFToTXT(ConversionContext(), ChooseConversionFolder, FPDF.get(), FromQString(FFileName),
                  ConversionSettings());
}

void TFormMain::dxBarLargeButtonExporttoWordClick() {
  ExportToWord(ConversionContext(), FPDF.get(), FromQString(FFileName), ConversionSettings());
}

}  // namespace pvx
