/*
 * Shows a document's properties on five tabs and writes the edited ones back.
 * ShowDocumentProperties builds the form, has Fill read the document into the widgets, runs it
 * modally and calls Apply if it was closed with OK. The Custom tab works differently: its Add and
 * Delete buttons change the document at once, so Cancel does not take those changes back. Combo
 * items, captions and check boxes are tied to the engine's codes by position, so a change of order
 * in the constructor has to be matched in the constants, in filling and in applying.
 */
#include "workbench/pages/form_properties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <charconv>

#include "engine/api/parvix.h"

namespace pvx {

namespace {

// Page modes of the navigation items, in item order.
constexpr std::array<std::int32_t, 5> kNavigationPageModes = {0, 1, 2, 4, 5};
// The magnification items that name a destination kind ("Fit Page" ... "Fit Visible") and the first of them.
constexpr int kFirstFitItem = 1;
// Items 1 to 4 stand for kinds 2 to 5, so an item turns into its kind by adding 1. Both ranges
// must stay the same length and in the same order as the combo's items.
constexpr int kLastFitItem = 4;
constexpr std::int32_t kFirstFitKind = 2;
// Derived from the item range, 2 + (4 - 1) = 5, so that the two ranges cannot differ in length.
constexpr std::int32_t kLastFitKind = kFirstFitKind + (kLastFitItem - kFirstFitItem);
constexpr std::int32_t kZoomKind = 1;
// Not a magnification but the index passed to DestinationValue to read the zoom of a destination
// of kind kZoomKind.
constexpr std::int32_t kZoomValue = 5;

// The value label is returned empty; the Fill methods set its text.
QLabel* AddValueRow(QFormLayout& form, QWidget& parent, const QString& caption) {
  auto* value = new QLabel(&parent);
  form.addRow(caption, value);
  return value;
}

// A tree widget used as a flat table: rows have no expander, are selected whole and cannot be
// edited in place.
QTreeWidget* MakeList(QWidget& parent, const QStringList& columns) {
  auto* list = new QTreeWidget(&parent);
  list->setHeaderLabels(columns);
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return list;
}

// The group comes back without a layout of its own, so the caller has to install one before adding
// rows. The tab must not have a layout yet either, since one is created for it here.
QGroupBox* AddGroup(QWidget& tab, const QString& caption) {
  auto* layout = new QVBoxLayout(&tab);
  auto* group = new QGroupBox(caption, &tab);
  layout->addWidget(group);
  return group;
}

// A whole decimal integer with an optional sign, as the open page and zoom texts are read.
bool TextToInteger(const QString& text, std::int32_t& value) {
  const std::string bytes = text.toStdString();
  const char* first = bytes.data();
  const char* last = first + bytes.size();
  // std::from_chars accepts a minus sign but no plus sign, so a leading plus is skipped by hand.
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  // The whole text has to be used up: "12" is accepted, while "12x", " 12", an empty text and a
  // number beyond 32 bits are refused. After "12x" value already holds 12, so callers must not use
  // it when the answer is false.
  return error == std::errc() && end == last && first != last;
}

}  // namespace

// Codes count from 0 and index the table directly, so 3 gives "Yes". A code outside 0 to 13 gives
// an empty text, which leaves its label blank.
std::u16string SecurityInfoText(std::int32_t code) {
  static constexpr std::array<std::u16string_view, 14> kTexts = {
      u"None",           u"Adobe Standard Security",       u"No",
      u"Yes",            u"Fully Allowed",                 u"Not Allowed",
      u"Allowed",        u"40-bit RC4 (Acrobat 3.x, 4.x)", u"128-bit RC4 (Acrobat 5.x)",
      u"Unknown",        u"Low resolution",                u"Blank",
      u"128-bit AES (Acrobat 7.x)", u"256-bit AES (Acrobat 9.x)"};
  if (code < 0 || code >= static_cast<std::int32_t>(kTexts.size())) return {};
  return std::u16string(kTexts[code]);
}

// Indexed like SecurityInfoText, here for codes 0 to 11: 3 gives "TrueType", and an unknown code
// gives an empty text.
std::u16string FontTypeText(std::int32_t code) {
  static constexpr std::array<std::u16string_view, 12> kTexts = {
      u"No font has been selected", u"Unknown", u"Standard",  u"TrueType",     u"Embedded TrueType", u"Packaged",
      u"Type1",                     u"Subsetted", u"Type3",   u"Type1 CID",    u"TrueType CID",      u"CJK"};
  if (code < 0 || code >= static_cast<std::int32_t>(kTexts.size())) return {};
  return std::u16string(kTexts[code]);
}

std::vector<std::u16string> SplitText(const std::u16string& text, const std::u16string& separator) {
  std::vector<std::u16string> parts;
  // An empty separator is found at every position without moving the search forward, so the loop
  // would not end; the text is returned as one part instead.
  if (separator.empty()) return {text};
  // The added separator gives the last part an end like the others: "a,b" is searched as "a,b,"
  // and gives "a" and "b". An empty text gives one empty part, not none.
  const std::u16string rest = text + separator;
  for (std::size_t start = 0; start < rest.size();) {
    const std::size_t end = rest.find(separator, start);
    parts.push_back(rest.substr(start, end - start));
    start = end + separator.size();
  }
  return parts;
}

// Builds the widgets without values; Fill reads them from the document. The document is kept by
// reference and has to outlive the form.
TFormProperties::TFormProperties(QWidget* owner, TParvix& document) : QDialog(owner), fDocument(document) {
  setWindowTitle(QStringLiteral("Document Properties"));
  auto* layout = new QVBoxLayout(this);
  LabelFileName = new QLabel(this);
  layout->addWidget(LabelFileName);
  PageControl = new QTabWidget(this);
  layout->addWidget(PageControl);

  TabSheetDescription = new QWidget(PageControl);
  auto* description = new QFormLayout(TabSheetDescription);
  EditTitle = new QLineEdit(TabSheetDescription);
  EditAuthor = new QLineEdit(TabSheetDescription);
  EditSubject = new QLineEdit(TabSheetDescription);
  MemoKeywords = new QPlainTextEdit(TabSheetDescription);
  description->addRow(QStringLiteral("Title:"), EditTitle);
  description->addRow(QStringLiteral("Author:"), EditAuthor);
  description->addRow(QStringLiteral("Subject:"), EditSubject);
  description->addRow(QStringLiteral("Keywords:"), MemoKeywords);
  LabelCreated = AddValueRow(*description, *TabSheetDescription, QStringLiteral("Created:"));
  LabelModified = AddValueRow(*description, *TabSheetDescription, QStringLiteral("Modified:"));
  LabelProducer = AddValueRow(*description, *TabSheetDescription, QStringLiteral("Producer:"));
  LabelCreator = AddValueRow(*description, *TabSheetDescription, QStringLiteral("Creator:"));
  LabelPDFVersion = AddValueRow(*description, *TabSheetDescription, QStringLiteral("PDF Version:"));
  LabelNumberofPages = AddValueRow(*description, *TabSheetDescription, QStringLiteral("Number of Pages:"));
  LabelFastWebView = AddValueRow(*description, *TabSheetDescription, QStringLiteral("Fast Web View:"));
  PageControl->addTab(TabSheetDescription, QStringLiteral("Description"));

  TabSheetSecurity = new QWidget(PageControl);
  QGroupBox* restrictions = AddGroup(*TabSheetSecurity, QStringLiteral("Document Restrictions Summary "));
  auto* security = new QFormLayout(restrictions);
  const std::array<QString, 10> securityCaptions = {
      QStringLiteral("Printing:"),         QStringLiteral("Changing the Document:"),
      QStringLiteral("Document Assembly:"), QStringLiteral("Content Copying:"),
      QStringLiteral("Content Copying for Accessibility:"), QStringLiteral("Page Extraction:"),
      QStringLiteral("Commenting:"),        QStringLiteral("Filling of Form Fields:"),
      QStringLiteral("Signing (digital signatures):"),      QStringLiteral("Encryption Level:")};
  // Caption i belongs to the query SecurityQueries[i], which FillSecurity uses for the same label,
  // so both orders must agree.
  for (std::size_t i = 0; i < securityCaptions.size(); ++i)
    LabelsSecurity[i] = AddValueRow(*security, *restrictions, securityCaptions[i]);
  PageControl->addTab(TabSheetSecurity, QStringLiteral("Security"));

  TabSheetFonts = new QWidget(PageControl);
  QGroupBox* fonts = AddGroup(*TabSheetFonts, QStringLiteral("Fonts Used in this Document "));
  ListViewFonts = MakeList(*fonts, {QStringLiteral("Font Name"), QStringLiteral("Font Type")});
  (new QVBoxLayout(fonts))->addWidget(ListViewFonts);
  PageControl->addTab(TabSheetFonts, QStringLiteral("Fonts"));

  TabSheetInitialView = new QWidget(PageControl);
  auto* initialView = new QVBoxLayout(TabSheetInitialView);
  auto* layoutGroup = new QGroupBox(QStringLiteral("Layout and Magnification "), TabSheetInitialView);
  auto* layoutForm = new QFormLayout(layoutGroup);
  ComboBoxNavigationTab = new QComboBox(layoutGroup);
  // The items follow kNavigationPageModes one for one; that table skips mode 3, so the item index
  // is not itself the mode.
  ComboBoxNavigationTab->addItems({QStringLiteral("Page Only"), QStringLiteral("Bookmarks Panel and Page"),
                                   QStringLiteral("Pages Panel and Page"), QStringLiteral("Content Group Panel and Page"),
                                   QStringLiteral("Attachments Panel and Page")});
  ComboBoxPageLayout = new QComboBox(layoutGroup);
  // The item index is used directly as the engine's page layout code, both when filling and when
  // applying.
  ComboBoxPageLayout->addItems({QStringLiteral("Single page"), QStringLiteral("One column"),
                                QStringLiteral("Two columns, first page on left"),
                                QStringLiteral("Two columns, first page on right")});
  ComboBoxMag = new QComboBox(layoutGroup);
  ComboBoxMag->setEditable(true);
  // A typed magnification stays in the edit field and is not added to the list, which keeps the
  // item positions fixed.
  ComboBoxMag->setInsertPolicy(QComboBox::NoInsert);
  // Item 0 and the fit items 1 to 4 are recognised by position. The percentages after them are
  // read as text, so their order is free and more can be added at the end.
  ComboBoxMag->addItems({QStringLiteral("Default"), QStringLiteral("Fit Page"), QStringLiteral("Fit Width"),
                         QStringLiteral("Fit Height"), QStringLiteral("Fit Visible"), QStringLiteral("25%"),
                         QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("200%"),
                         QStringLiteral("400%"), QStringLiteral("800%"), QStringLiteral("1600%"),
                         QStringLiteral("3200%"), QStringLiteral("6400%")});
  EditOpenPage = new QLineEdit(layoutGroup);
  // The text is a pattern: FillInitialView replaces "%d" with the page count.
  LabelPageTotal = new QLabel(QStringLiteral("of %d"), layoutGroup);
  auto* openPage = new QHBoxLayout;
  openPage->addWidget(EditOpenPage);
  openPage->addWidget(LabelPageTotal);
  layoutForm->addRow(QStringLiteral("Navigation tab:"), ComboBoxNavigationTab);
  layoutForm->addRow(QStringLiteral("Page layout:"), ComboBoxPageLayout);
  layoutForm->addRow(QStringLiteral("Magnification:"), ComboBoxMag);
  layoutForm->addRow(QStringLiteral("Open to page:"), openPage);
  initialView->addWidget(layoutGroup);
  auto* preferences = new QGroupBox(QStringLiteral("Viewer Preferences "), TabSheetInitialView);
  auto* preferenceColumn = new QVBoxLayout(preferences);
  const std::array<QString, 6> preferenceCaptions = {
      QStringLiteral("Hide tool bars"),        QStringLiteral("Hide menu bar"),
      QStringLiteral("Hide window controls"),  QStringLiteral("Resize window to initial page"),
      QStringLiteral("Center window on screen"), QStringLiteral("Display document title")};
  // Box i stands for viewer preference i + 1, so the order of the captions decides which
  // preference a box reads and sets.
  for (std::size_t i = 0; i < preferenceCaptions.size(); ++i) {
    CheckBoxesViewerPreferences[i] = new QCheckBox(preferenceCaptions[i], preferences);
    preferenceColumn->addWidget(CheckBoxesViewerPreferences[i]);
  }
  initialView->addWidget(preferences);
  PageControl->addTab(TabSheetInitialView, QStringLiteral("Initial View"));

  TabSheetCustom = new QWidget(PageControl);
  QGroupBox* custom = AddGroup(*TabSheetCustom, QStringLiteral("Custom Properties "));
  auto* customColumn = new QVBoxLayout(custom);
  auto* customForm = new QFormLayout;
  EditName = new QLineEdit(custom);
  EditValue = new QLineEdit(custom);
  customForm->addRow(QStringLiteral("Name:"), EditName);
  customForm->addRow(QStringLiteral("Value:"), EditValue);
  customColumn->addLayout(customForm);
  auto* customButtons = new QHBoxLayout;
  ButtonAdd = new QPushButton(QStringLiteral("Add"), custom);
  ButtonDelete = new QPushButton(QStringLiteral("Delete"), custom);
  customButtons->addWidget(ButtonAdd);
  customButtons->addWidget(ButtonDelete);
  customColumn->addLayout(customButtons);
  ListViewCustom = MakeList(*custom, {QStringLiteral("Name"), QStringLiteral("Value")});
  ListViewCustom->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));
  customColumn->addWidget(ListViewCustom);
  PageControl->addTab(TabSheetCustom, QStringLiteral("Custom"));

  auto* buttons = new QDialogButtonBox(this);
  ButtonOK = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  ButtonCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  // The dialog takes the size its contents ask for and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // OK just closes the dialog with Accepted; ShowDocumentProperties calls Apply afterwards.
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ButtonAdd, &QPushButton::clicked, this, &TFormProperties::ButtonAddClick);
  connect(ButtonDelete, &QPushButton::clicked, this, &TFormProperties::ButtonDeleteClick);
}

// Meant to run once for a form, before it is shown: FillFonts adds rows without clearing the list,
// and FillInitialView uses up the placeholder in the page total.
void TFormProperties::Fill(const std::u16string& fileName) {
  LabelFileName->setText(QStringLiteral("File:   ") + ToQString(fileName));
  FillDescription();
  FillSecurity();
  FillFonts();
  FillInitialView();
  FillCustomList();
}

void TFormProperties::FillDescription() {
  // The numbers are the engine's information indices, not the order of the rows. Those of author,
  // title, subject and keywords (1 to 4) must match the ones Apply writes; the rest are shown in
  // labels and not written back.
  const auto information = [this](std::int32_t index) { return ToQString(fDocument.GetInformation(index)); };
  EditTitle->setText(information(2));
  EditAuthor->setText(information(1));
  EditSubject->setText(information(3));
  MemoKeywords->setPlainText(information(4));
  LabelCreated->setText(information(7));
  LabelModified->setText(information(8));
  LabelProducer->setText(information(6));
  LabelCreator->setText(information(5));
  LabelPDFVersion->setText(information(0));
  LabelNumberofPages->setText(QString::number(fDocument.PageCount()));
  LabelFastWebView->setText(fDocument.IsLinearized() != 0 ? QStringLiteral("Yes") : QStringLiteral("No"));
}

void TFormProperties::FillSecurity() {
  for (std::size_t i = 0; i < LabelsSecurity.size(); ++i)
    LabelsSecurity[i]->setText(ToQString(SecurityInfoText(fDocument.GetSecurityInfo(SecurityQueries[i]))));
}

void TFormProperties::FillFonts() {
  // The fonts are gathered before they are counted. They are numbered from 1, and FontName and
  // FontType answer for the font selected last, so SelectFont has to come before both. The last
  // font stays selected in the document afterwards.
  fDocument.FindFonts();
  const std::int32_t count = fDocument.FontCount();
  const QIcon fontIcon = style()->standardIcon(QStyle::SP_FileIcon);
  for (std::int32_t i = 1; i <= count; ++i) {
    fDocument.SelectFont(fDocument.GetFontID(i));
    auto* row = new QTreeWidgetItem(ListViewFonts,
                                    {ToQString(fDocument.FontName()), ToQString(FontTypeText(fDocument.FontType()))});
    row->setIcon(0, fontIcon);
  }
  // Subset names run long ("ABCDEF+DejaVuSans-BoldOblique"); the columns take their longest entries.
  for (int column = 0; column < ListViewFonts->columnCount(); ++column) ListViewFonts->resizeColumnToContents(column);
}

void TFormProperties::FillInitialView() {
  const std::int32_t destination = fDocument.OpenActionDestination();
  const std::int32_t kind = fDocument.DestinationType(destination);
  // "Default" is the starting point and remains for a kind that is neither a zoom nor one of the
  // fit kinds.
  ComboBoxMag->setCurrentIndex(0);
  // A zoom is put in as text because it need not be among the items: 125 shows as "125%". The
  // format keeps up to 15 significant digits and drops trailing zeros. For a fit kind the item is
  // computed, so kind 3 gives 3 - 2 + 1 = 2, "Fit Width".
  if (kind == kZoomKind)
    ComboBoxMag->setCurrentText(QString::number(fDocument.DestinationValue(destination, kZoomValue), 'g', 15) +
                                u'%');
  else if (kind >= kFirstFitKind && kind <= kLastFitKind)
    ComboBoxMag->setCurrentIndex(kind - kFirstFitKind + kFirstFitItem);

  const std::int32_t pageMode = fDocument.PageMode();
  // A page mode that is not in the table, such as 3, leaves item 0, "Page Only", selected.
  int navigationItem = 0;
  for (std::size_t i = 0; i < kNavigationPageModes.size(); ++i)
    if (kNavigationPageModes[i] == pageMode) navigationItem = static_cast<int>(i);
  ComboBoxNavigationTab->setCurrentIndex(navigationItem);

  ComboBoxPageLayout->setCurrentIndex(fDocument.PageLayout());

  const std::int32_t openPage = fDocument.DestinationPage(destination);
  // A destination page of 0 is shown as page 1.
  EditOpenPage->setText(openPage != 0 ? QString::number(openPage) : QStringLiteral("1"));
  LabelPageTotal->setText(LabelPageTotal->text().replace(QStringLiteral("%d"), QString::number(fDocument.PageCount())));

  for (std::size_t i = 0; i < CheckBoxesViewerPreferences.size(); ++i)
    CheckBoxesViewerPreferences[i]->setChecked(fDocument.GetViewerPreference(static_cast<std::int32_t>(i) + 1) != 0);
}

void TFormProperties::FillCustomList() {
  // Cleared first, because the list is filled again after each addition or deletion.
  ListViewCustom->clear();
  // The engine returns the keys as one comma-separated text with quotation marks around them. The
  // marks are removed first, since the bare key is used to look up the value and is also what
  // column 0 holds for ButtonDeleteClick. The loop takes a copy of each key so that it can be
  // edited.
  for (std::u16string key : SplitText(fDocument.GetCustomKeys(1), u",")) {
    std::erase(key, u'"');
    new QTreeWidgetItem(ListViewCustom, {ToQString(key), ToQString(fDocument.GetCustomInfo(key))});
  }
}

void TFormProperties::ButtonAddClick() {
  // Written to the document straight away, without waiting for OK; the list is then read back from
  // the document, so it shows what was actually stored.
  fDocument.SetCustomInfo(FromQString(EditName->text()), FromQString(EditValue->text()));
  FillCustomList();
}

void TFormProperties::ButtonDeleteClick() {
  const QTreeWidgetItem* row = ListViewCustom->currentItem();
  // A tree can have a current row that is not selected, for instance after the selection was
  // cleared; deleting then would remove an entry the user has not marked.
  if (!row || !row->isSelected()) return;
  // The key is taken from the row before FillCustomList clears the list, which destroys the row.
  fDocument.DeleteCustomInfo(FromQString(row->text(0)));
  FillCustomList();
}

// Writes the edited values back to the document in memory; custom properties are not included,
// since their buttons have already stored them.
void TFormProperties::Apply() {
  fDocument.SetInformation(1, FromQString(EditAuthor->text()));
  fDocument.SetInformation(2, FromQString(EditTitle->text()));
  fDocument.SetInformation(3, FromQString(EditSubject->text()));
  fDocument.SetInformation(4, FromQString(MemoKeywords->toPlainText()));
  const int navigationItem = ComboBoxNavigationTab->currentIndex();
  // A combo without a current item reports -1, which must not be used as an index into the table.
  if (navigationItem >= 0) fDocument.SetPageMode(kNavigationPageModes[static_cast<std::size_t>(navigationItem)]);
  ApplyOpenAction();
  fDocument.SetPageLayout(ComboBoxPageLayout->currentIndex());
  for (std::size_t i = 0; i < CheckBoxesViewerPreferences.size(); ++i)
    fDocument.SetViewerPreference(static_cast<std::int32_t>(i) + 1, CheckBoxesViewerPreferences[i]->isChecked() ? 1 : 0);
}

void TFormProperties::ApplyOpenAction() {
  std::int32_t page = 0;
  // A failed reading can leave leading digits in page, as with "12x", so it is set back to 0.
  if (!TextToInteger(EditOpenPage->text(), page)) page = 0;
  // The text decides, not the current index: in an editable combo the two can differ once
  // something is typed or a zoom was set as text.
  const QString text = ComboBoxMag->currentText();
  // A typed text that matches an item counts as that item.
  const int item = ComboBoxMag->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  // "Default" writes nothing, so the document keeps the open action it has.
  if (item == 0) return;
  if (item >= kFirstFitItem && item <= kLastFitItem) {
    // Item 3, "Fit Height", becomes kind 2 + (3 - 1) = 4. The zoom is passed as 0, since the kind
    // determines the magnification.
    fDocument.SetOpenAction(page, 0, kFirstFitKind + (item - kFirstFitItem), 0, 0, 0, 0);
    return;
  }
  std::int32_t zoom = 0;
  // Reached for the percentage items and for typed text that matches no item, where the search
  // gave -1. The percent sign is optional: "150%" and "150" both set a zoom of 150. Text that is
  // not a whole number writes nothing.
  if (TextToInteger(text.endsWith(u'%') ? text.chopped(1) : text, zoom))
    fDocument.SetOpenAction(page, zoom, kZoomKind, 0, 0, 0, 0);
}

void ShowDocumentProperties(const TPageContext& context, TParvix* document, const std::u16string& fileName,
                            bool showSecurityTab) {
  // This check has to come before the form is built, because the pointer is dereferenced for it.
  if (!DocumentIsOpen(context, document)) return;
  TFormProperties form(context.Owner, *document);
  form.Fill(fileName);
  CenterOnOwner(form, context.Owner);
  form.PageControl->setCurrentWidget(showSecurityTab ? form.TabSheetSecurity : form.TabSheetDescription);
  // The form still exists after the modal run, so Apply can read its widgets although the dialog
  // is closed. On any other result the edits are dropped with the form.
  if (context.RunModal(form) == QDialog::Accepted) form.Apply();
}

}  // namespace pvx
