// The main window's Scan to PDF / JPG to PDF page: its ribbon groups, its panel, and what the page asks of
// the window; and the window's activation handler, which sets the views' display options.
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "workbench/app/application_title.h"
#include "workbench/app/form_main.h"
#include "workbench/app/global_vars.h"
#include "workbench/pages/output_folder.h"
#include "workbench/app/preview_view.h"
#include "workbench/app/ribbon.h"
#include "workbench/pages/image_editor.h"
#include "workbench/pages/ocr_page.h"
#include "workbench/pages/thumbnail_list.h"

namespace pvx {

// Creates the scan and OCR panels and connects them to the window through tables of callbacks, so
// that the panels reach dialogs, the caption and settings without calling the window's methods
// directly. CreatePages fills each table, moves it into its panel and adds the panel hidden to the
// shared layout. CreateScanGroups then builds the ribbon groups, whose commands go straight to the
// scan panel's methods. Both it and FormActivate dereference that panel, so CreatePages has to run
// first. The callbacks capture the window's pointer, which must therefore outlive their use.
void TFormMain::CreatePages(QWidget* area) {
  // The cast is unchecked: the area must already have a horizontal box layout when it is passed
  // in.
  auto* layout = static_cast<QHBoxLayout*>(area->layout());
  TScanServices scan;
  const auto message = [this](const std::u16string& text, TMessageIcon icon) {
    fDialogs.MessageBox(this, QString::fromStdU16String(text), ApplicationTitle(), BoxIcon(icon));
  };
  // Copied and not moved, because the OCR services below use the same lambda.
  scan.Message = message;
  scan.OpenImages = [this](QWidget* owner) { return OpenImages(owner); };
  scan.ChooseFolder = [this](QWidget* owner) { return ChooseConversionFolder(owner, kSelectFolderTitle); };
  scan.ChooseSource = [this](QWidget* owner, const std::vector<TIEAcquireSource>& sources) {
    return ChooseScanSource(owner, sources);
  };
  scan.ApplicationTitle = [] { return ApplicationTitle(); };
  // The address is looked up at each call, so a later change to GlobalVars.Homepage is picked up.
  scan.Homepage = [] { return ConfigText(GlobalVars.Homepage).toStdString(); };
  scan.SetCaption = [this](const QString& caption) {
    // The caption is kept as well as shown, so it is still known after the window title has been
    // changed for something else.
    fScanCaption = caption;
    setWindowTitle(caption);
  };
  // The services are moved into the page, so every callback has to be set before this line and
  // scan must not be used after it.
  PanelScantoPDF = new TScanPage(area, std::move(scan));
  // A hidden widget takes no room in the layout, so both panels can have the same stretch without
  // sharing the width while only one is visible.
  PanelScantoPDF->hide();
  layout->addWidget(PanelScantoPDF, 1);

  TOCRServices ocr;
  ocr.Context = TPageContext{this, message, fDialogs.ShowModal, fDialogs.FileDialog};
  ocr.Confirm = [this](const std::u16string& question) {
    // When ConfirmOverwrite is set, it answers in place of the message box. It is tested at each
    // question, so it may be set after the page is created. Both returns must have the same type,
    // or the lambda's return type cannot be deduced.
    if (ConfirmOverwrite) return ConfirmOverwrite(question);
    return QMessageBox::question(this, ApplicationTitle(), QString::fromStdU16String(question),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  };
  PanelDocument = new TOCRPage(area, std::move(ocr));
  PanelDocument->hide();
  layout->addWidget(PanelDocument, 1);
}

TFormMain::TScanGroups TFormMain::CreateScanGroups() {
  TScanPage* page = PanelScantoPDF;
  TScanGroups groups{};
  groups.ScantoPDF = fRibbon->AddGroup("Scan to PDF");
  page->AddCommand(groups.ScantoPDF, "Import", &TScanPage::dxBarLargeButtonAddClick);
  page->AddCommand(groups.ScantoPDF, "Scan", &TScanPage::dxBarLargeButtonScanClick);
  groups.ScantoPDF->addSeparator();
  groups.ScantoPDF->addWidget(new QLabel("Paper Size", groups.ScantoPDF));
  // The toolbar takes ownership of a widget added to it, so the combo becomes a child of the bar
  // although the page still hands out a reference to it. It cannot be placed on a second bar at
  // the same time.
  groups.ScantoPDF->addWidget(&page->PaperSizeCombo());
  groups.ScantoPDF->addWidget(new QLabel("Compression", groups.ScantoPDF));
  groups.ScantoPDF->addWidget(&page->CompressionCombo());
  groups.ScantoPDF->addSeparator();
  page->AddCommand(groups.ScantoPDF, "Save PDF", &TScanPage::dxBarLargeButtonSaveClick);
  page->AddCommand(groups.ScantoPDF, "Send PDF", &TScanPage::dxBarLargeButtonSendClick);

  groups.ImageView = fRibbon->AddGroup("Image View");
  page->AddCommand(groups.ImageView, "Top", &TScanPage::dxBarLargeButtonScanTopClick);
  page->AddCommand(groups.ImageView, "Move Up", &TScanPage::dxBarLargeButtonScanMoveUpClick);
  page->AddCommand(groups.ImageView, "Move Down", &TScanPage::dxBarLargeButtonScanMoveDownClick);
  page->AddCommand(groups.ImageView, "Bottom", &TScanPage::dxBarLargeButtonBottomClick);
  page->AddCommand(groups.ImageView, "Delete", &TScanPage::dxBarLargeButtonScanDeleteClick);
  page->AddCommand(groups.ImageView, "Clear", &TScanPage::dxBarLargeButtonScanClearClick);
  groups.ImageView->addSeparator();
  page->AddCommand(groups.ImageView, "Fit Image", &TScanPage::dxBarLargeButtonScanFitImageClick);
  page->AddCommand(groups.ImageView, "Fit Width", &TScanPage::dxBarLargeButtonScanFitWidthClick);
  page->AddCommand(groups.ImageView, "Enlarge", &TScanPage::dxBarLargeButtonEnlargeClick);
  page->AddCommand(groups.ImageView, "Reduce", &TScanPage::dxBarLargeButtonReduceClick);
  page->AddCommand(groups.ImageView, "100%", &TScanPage::dxBarLargeButtonScan100Click);

  groups.ImageEdit = fRibbon->AddGroup("Image Edit");
  page->AddCommand(groups.ImageEdit, "Rotate ACW", &TScanPage::dxBarLargeButtonRotateACWClick);
  page->AddCommand(groups.ImageEdit, "Rotate CW", &TScanPage::dxBarLargeButtonRotateCWClick);
  // The menu takes its commands through AddCommand just as the toolbars do, so they reach the same
  // page object.
  auto* selection = new QMenu("Selection", groups.ImageEdit);
  page->AddCommand(selection, "Crop image to selected area", &TScanPage::dxBarLargeButtonCropimageClick);
  page->AddCommand(selection, "Copy image selection to clipboard", &TScanPage::dxBarLargeButtonCopyimage2Click);
  page->AddCommand(selection, "Clear image selection", &TScanPage::dxBarLargeButtonClearimageClick);
  // This action has no handler of its own; it only carries the menu.
  QAction* selectionButton = groups.ImageEdit->addAction("Selection");
  selectionButton->setMenu(selection);
  // The toolbar creates the button when the action is added, so it can be looked up only now. By
  // default a tool button opens its menu only when held down; InstantPopup opens it on a plain
  // click.
  if (auto* button = qobject_cast<QToolButton*>(groups.ImageEdit->widgetForAction(selectionButton)))
    button->setPopupMode(QToolButton::InstantPopup);
  QAction* undo = page->AddCommand(groups.ImageEdit, "Undo", &TScanPage::dxBarLargeButtonUndoClick);
  QAction* redo = page->AddCommand(groups.ImageEdit, "Redo", &TScanPage::dxBarLargeButtonRedoClick);
  // The page gets both actions so that it can update them itself. Loading a picture for OCR also
  // asks it to, through UpdateUndoButtons.
  page->SetUndoButtons(undo, redo);
  return groups;
}

void TFormMain::FormActivate() {
  // Runs on every activation and sets the same value each time, so repeated calls do not add up.
  PanelScantoPDF->ImageEnMView().SetSoftShadow(true);
  // The preview's wheel scrolls the page and its scroll bars stay (disabled) when the page fits: both are
  // how the preview view works already.
}

}  // namespace pvx
