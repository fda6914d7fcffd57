#include "workbench/app/form_main.h"

#include <QAction>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

#include "engine/api/parvix.h"
#include "platform/imaging/recognition_plugin.h"
#include "workbench/app/application_title.h"
#include "workbench/app/form_about.h"
#include "workbench/app/global_vars.h"
#include "workbench/app/preview_view.h"
#include "workbench/app/ribbon.h"
#include "workbench/pages/background_work.h"
#include "workbench/pages/image_editor.h"
#include "workbench/pages/ocr_page.h"
#include "workbench/pages/merge_file_grid.h"

namespace pvx {

namespace {

const char* const kZoomItems[] = {"10%", "25%", "50%", "75%", "100%", "125%", "150%", "200%", "400%"};
constexpr int kZoom100Item = 4;
constexpr int kOCRPreviewWidth = 500;

// Windows key codes of the keys the window answers.
constexpr int kKeyPlus = 187;
constexpr int kKeyMinus = 189;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;

int WindowsKeyCode(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Equal:
    case Qt::Key_Plus: return kKeyPlus;
    case Qt::Key_Minus: return kKeyMinus;
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Right: return kKeyRight;
    case Qt::Key_Down: return kKeyDown;
    default: return 0;
  }
}

QAction* AddButton(QToolBar* bar, const QString& caption, const std::function<void()>& click) {
  QAction* action = bar->addAction(caption);
  QObject::connect(action, &QAction::triggered, bar, click);
  return action;
}

// A button that shows its picture only; its caption stays its tool tip.
void ShowPictureOnly(QToolBar* bar, QAction* action, QStyle::StandardPixmap picture) {
  action->setIcon(bar->style()->standardIcon(picture));
  if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

}  // namespace

void FillWithPageNumbers(QComboBox& combo, std::int32_t pageCount) {
  // Paging through a book asks for this with every page: a combo that already holds the numbers keeps
  // them.
  const QString last = QString::number(pageCount);
  if (combo.count() == std::max(pageCount, 1) && combo.itemText(combo.count() - 1) == last &&
      (pageCount == 0 || combo.itemText(0) == "1"))
    return;
  QStringList items;
  if (pageCount == 0) items.append("0");
  for (std::int32_t page = 1; page <= pageCount; ++page) items.append(QString::number(page));
  combo.clear();
  combo.addItems(items);
}

QComboBox* NewPageCombo(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  // Sized once at first show, a combo of "0" would cut "1151" to "1".
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return combo;
}

TFormMain::TFormMain(std::string programFolder, TWorkbenchDialogs dialogs)
    : fProgramFolder(std::move(programFolder)), fDialogs(std::move(dialogs)) {
  resize(1132, 600);
  QFont font("Tahoma");
  font.setPointSize(8);
  setFont(font);
  auto* area = new QWidget(this);
  auto* layout = new QHBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  ieDisplay = new TPreviewView(area);
  ieDisplay->OnPartWanted = [this](const QRect& wanted) { return RequestPreviewPart(wanted); };
  layout->addWidget(ieDisplay);
  NextGrid = new TMergeFileGrid(area);
  NextGrid->AfterRowMove = [this] { NextGridAfterRowMove(); };
  NextGrid->hide();
  layout->addWidget(NextGrid);
  CreatePages(area);
  setCentralWidget(area);
  CreateRibbon();
  // The panel takes the bar's width, so that what a page left out is read whole; a long text does not widen
  // the window.
  dxStatusBarPanel = new QLabel(this);
  dxStatusBarPanel->setMinimumWidth(400);
  dxStatusBarPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusBar()->addWidget(dxStatusBarPanel, 1);
  FormCreate();
  SetPreviewRender(TPreviewRenderer::RenderPreviewPage);
}

void TFormMain::SetPreviewRender(TPreviewRenderer::TRenderFunction render) {
  fPreviewRenderer.reset();
  fPreviewRenderer = std::make_unique<TPreviewRenderer>(
      [this](std::uint64_t request, const TPreviewAnswer& answer) { PreviewPageRendered(request, answer); },
      std::move(render));
  fPreviewRenderer->Open(FFileName);
  fPreviewRequest = 0;
}

TFormMain::~TFormMain() { qApp->removeEventFilter(this); }

void TFormMain::CreateRibbon() {
  fRibbon = new TRibbon(this);
  setMenuWidget(fRibbon);

  QToolBar* preview = fRibbon->AddGroup("PDF Preview");
  AddButton(preview, "&Load PDF", [this] { dxBarLargeButtonLoadClick(); })->setShortcut(QKeySequence("Ctrl+O"));
  AddButton(preview, "&Close", [this] { dxBarLargeButtonCloseClick(); });
  preview->addSeparator();
  AddButton(preview, "&Print", [this] { dxBarLargeButtonPrintClick(); })->setShortcut(QKeySequence("Ctrl+P"));
  AddButton(preview, "&Save", [this] { dxBarLargeButtonSavePDFClick(); })->setShortcut(QKeySequence("Ctrl+S"));
  AddButton(preview, "&Save as", [this] { dxBarLargeButtonSaveAsClick(); })->setShortcut(QKeySequence("Ctrl+Shift+S"));
  AddButton(preview, "&Document properties", [this] { dxBarLargeButtonDocPropertiesClick(); });

  QToolBar* zoom = fRibbon->AddGroup("Zoom");
  AddButton(zoom, "&Zoom out", [this] { dxBarLargeButtonZoomOutClick(); });
  dxBarComboZoom = new QComboBox(zoom);
  for (const char* item : kZoomItems) dxBarComboZoom->addItem(item);
  // A fitted zoom, none of the items, is the box's placeholder: it reads like any other zoom, not greyed.
  QPalette zoomColours = dxBarComboZoom->palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    zoomColours.setColor(group, QPalette::PlaceholderText, zoomColours.color(group, QPalette::ButtonText));
  dxBarComboZoom->setPalette(zoomColours);
  zoom->addWidget(dxBarComboZoom);
  connect(dxBarComboZoom, &QComboBox::currentIndexChanged, this, [this] { dxBarComboZoomChange(); });
  AddButton(zoom, "Zoom &in", [this] { dxBarLargeButtonZoomInClick(); });
  AddButton(zoom, "&Fit Width", [this] { dxBarLargeButtonFitWidthClick(); });
  AddButton(zoom, "Fit &Height", [this] { dxBarLargeButtonFitHeightClick(); });
  AddButton(zoom, "Fit &Page", [this] { dxBarLargeButtonFitPageClick(); });
  AddButton(zoom, "&100%", [this] { dxBarLargeButtonZoom100Click(); });

  QToolBar* page = fRibbon->AddGroup("Page");
  AddButton(page, "&First", [this] { dxBarLargeButtonFirstClick(); });
  ShowPictureOnly(page, AddButton(page, "P&revious", [this] { dxBarLargeButtonPreClick(); }), QStyle::SP_ArrowLeft);
  dxBarComboPage = NewPageCombo(page);
  dxBarComboPage->addItem("0");
  page->addWidget(dxBarComboPage);
  fPageCountLabel = new QLabel(page);
  page->addWidget(fPageCountLabel);
  connect(dxBarComboPage, &QComboBox::currentIndexChanged, this, [this] { dxBarComboPageChange(); });
  ShowPictureOnly(page, AddButton(page, "&Next", [this] { dxBarLargeButtonNextClick(); }), QStyle::SP_ArrowRight);
  AddButton(page, "&Last", [this] { dxBarLargeButtonLastClick(); });

  QToolBar* tools = fRibbon->AddGroup("Tools");
  AddButton(tools, "Add Password", [this] { dxBarLargeButtonAddOpenPasswordClick(); });
  AddButton(tools, "Remove Open Password", [this] { dxBarLargeButtonRemoveOpenPasswordClick(); });
  AddButton(tools, "Apply a Digital Signature", [this] { dxBarLargeButtonApplyaDigitalSignatureClick(); });
  AddButton(tools, "View Security Details", [this] { dxBarLargeButtonViewSecurityDetailsClick(); });

  QToolBar* help = fRibbon->AddGroup("Help");
  AddButton(help, "&Help", [this] { dxBarButtonHelpClick(); });
  AddButton(help, "&About", [this] { dxBarLargeButtonAboutClick(); });
  help->addSeparator();
  AddButton(help, "&Tour", [this] { dxBarButtonTourClick(); });
  AddButton(help, "Homepage", [this] { dxBarLargeButtonHomepageClick(); });

  const TConversionGroups conversion = CreateConversionGroups();
  const TMergeSplitGroups mergeSplit = CreateMergeSplitGroups();
  const TScanGroups scan = CreateScanGroups();
  const TOCRGroups ocr = CreateOCRGroups();
  fRibbon->AddTab("PDF Preview", {preview, zoom, page});
  fRibbon->AddTab("PDF to Image", {preview, page, conversion.SetPage, conversion.ImageSettings, conversion.PDFtoImage});
  fRibbon->AddTab("PDF to TXT", {preview, page, conversion.SetPage, conversion.TXTSettings, conversion.PDFtoTXT});
  fRibbon->AddTab("PDF Merge", {mergeSplit.FileList, mergeSplit.PDFMerge});
  fRibbon->AddTab("PDF Split", {preview, page, mergeSplit.SplitSettings, mergeSplit.PDFSplit});
  fRibbon->AddTab("Scan to PDF / JPG to PDF", {scan.ScantoPDF, scan.ImageView, scan.ImageEdit});
  fRibbon->AddTab("OCR", {ocr.Image, preview, ocr.Settings, ocr.OCR});
  fRibbon->AddTab("Tools", {tools});
  fRibbon->AddTab("Help", {help});
  fRibbon->ShowPictures();
  fRibbon->SetColorScheme("Silver");
  fRibbon->OnTabChanged = [this](int tab) { RibbonTabChanged(tab); };
}

void TFormMain::FormCreate() {
  setWindowTitle(ApplicationTitle());
  qApp->installEventFilter(this);
  LoadConfig();
  ApplyConfig();
  PanelScantoPDF->ImageEnVect().SetUndoLimit(5);
  PanelScantoPDF->SetPlaceholder(fProgramFolder + "scantopdf.jpg");
  PanelScantoPDF->ShowPlaceholder();
  std::shared_ptr<TRecognitionPlugin> plugin = TRecognitionPlugin::Load(fProgramFolder + "libievision.so");
  if (plugin) FOCR = plugin->CreateOCR(":ENG", 0);
  if (FOCR) {
    FShowSecurityTab = false;
    dxStatusBarPanel->setText(ApplicationTitle());
    return;
  }
  fDialogs.MessageBox(this, "This application requires OCR dll plugin. Please download it from our website.",
                      ApplicationTitle(), QMessageBox::Information);
  fTerminated = true;
}

void TFormMain::LoadConfig() {
  const std::optional<TMemIniFile> config = ReadConfigFile(fProgramFolder + "iecore.dll");
  GlobalVars = config ? GlobalVarsFromConfig(*config) : TGlobalVars();
}

void TFormMain::ApplyConfig() {
  int tab = RibbonTabHome;
  for (const TConfigSwitch& item : kTabSwitches) fRibbon->SetTabVisible(tab++, GlobalVars.*item.Field);
  fRibbon->SetColorScheme(QString::fromStdString(ColorSchemeName(GlobalVars.Color)));
}

void TFormMain::RibbonTabChanged(int tab) {
  if (tab != RibbonTabTools && tab != RibbonTabHelp) {
    PanelScantoPDF->setVisible(tab == RibbonTabScantoPDF);
    PanelDocument->setVisible(tab == RibbonTabOCR);
    // The path of the picture imported last names what the Scan to PDF page shows, not a PDF shown elsewhere.
    setWindowTitle(tab == RibbonTabScantoPDF && !fScanCaption.isEmpty() ? fScanCaption : ApplicationTitle());
  }
  switch (tab) {
    case RibbonTabHome:
    case RibbonTabPDFtoImage:
    case RibbonTabPDFtoTXT:
    case RibbonTabPDFSplit:
      NextGrid->hide();
      ieDisplay->setMinimumWidth(0);
      ieDisplay->setMaximumWidth(QWIDGETSIZE_MAX);
      ieDisplay->show();
      break;
    case RibbonTabPDFMerge:
      ieDisplay->hide();
      NextGrid->show();
      break;
    case RibbonTabScantoPDF:
      ieDisplay->hide();
      NextGrid->hide();
      break;
    case RibbonTabOCR:
      NextGrid->hide();
      ieDisplay->setFixedWidth(kOCRPreviewWidth);
      ieDisplay->show();
      break;
    default: break;
  }
}

void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  SelectZoomItem(kZoom100Item);
  FZoom = 100;
  ieDisplay->ShowScrollBars(false);
}

namespace {

// A control the user types into: its keys ("-" in a page range, Down in the recognised text) are its own,
// never the preview's.
bool TakesTyping(const QWidget* widget) {
  if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
      qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget))
    return true;
  const auto* combo = qobject_cast<const QComboBox*>(widget);
  return combo && combo->isEditable();
}

}  // namespace

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  // The window sees every key before the control that has the focus, which still gets it; the key reaches
  // the focus widget first, so only that delivery counts.
  if (event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    const bool first = focus ? widget == focus : widget == this;
    if (first && widget->window() == this && !TakesTyping(widget))
      FormKeyDown(WindowsKeyCode(static_cast<QKeyEvent*>(event)->key()));
  }
  if (event->type() == QEvent::WindowActivate && watched == this) FormActivate();
  return QMainWindow::eventFilter(watched, event);
}

void TFormMain::SelectZoomItem(int index) {
  const QSignalBlocker quiet(dxBarComboZoom);
  dxBarComboZoom->setCurrentIndex(index);
}

QString TFormMain::StatusText() const { return dxStatusBarPanel->text(); }

void TFormMain::dxBarLargeButtonLoadClick() {
  FPDF.reset();
  FFileName.clear();
  ClearPreview();
  const QString fileName = fDialogs.OpenPdf(this);
  const std::int32_t zoom = ShownZoom();
  std::int32_t pageCount = 0;
  if (!fileName.isEmpty()) {
    // Page 1 loads and renders on its own thread while the file loads behind a progress dialog, and may be
    // shown meanwhile; a file that does not load leaves its answer unwanted. A fitted zoom is the new
    // document's own, known once it has loaded.
    fPreviewRenderer->Open(fileName);
    if (fFit == TFit::None) {
      fPreviewRequest = fPreviewRenderer->Request(1, PreviewDpi(zoom), ieDisplay->WantedArea());
      fAfterPreview = TAfterRender::Nothing;
    }
    FPDF = std::make_unique<TParvix>();
    // Reading a book of a thousand pages and walking its page tree take a good part of a second.
    TParvix& pdf = *FPDF;
    std::int32_t loaded = 0;
    if (TBackgroundWork::Run(this, ApplicationTitle(), "Opening the document...", false, [&](const std::atomic<bool>&) {
          loaded = pdf.LoadFromFile(fileName.toStdU16String(), u"");
          if (loaded == 1) pageCount = pdf.PageCount();
        }) == TWorkEnd::WindowClosed) {
      FPDF.reset();
      return;
    }
    if (loaded == 1)
      FFileName = fileName;
    else
      fDialogs.MessageBox(this, ToQString(LoadFailedText(*FPDF)), ApplicationTitle(), QMessageBox::Critical);
  }
  if (FFileName.isEmpty()) {
    FPDF.reset();
    ShowNoDocument();
    return;
  }
  FCurrentPage = 1;
  FFromPage = 1;
  FZoom = zoom;
  FToPage = pageCount;
  RefillPageCombos();
  ieDisplay->ShowScrollBars(true);
  // With its scroll bars shown, the view's client area is the one the page is fitted to.
  if (fFit != TFit::None) ApplyFit();
}

void TFormMain::ApplyFit() {
  switch (fFit) {
    case TFit::Width: dxBarLargeButtonFitWidthClick(); break;
    case TFit::Height: dxBarLargeButtonFitHeightClick(); break;
    case TFit::Page: dxBarLargeButtonFitPageClick(); break;
    case TFit::None: break;
  }
}

void TFormMain::ClearPreview() {
  ieDisplay->Clear();
  fPreviewShowsPage = false;
  fPreviewRequest = 0;
  if (!FPDF) fPreviewRenderer->Open(QString());
}

void TFormMain::RenderPage(std::int32_t zoom, TAfterRender then) {
  RequestPreview(zoom, then);
  RefillPageCombos();
}

std::int32_t TFormMain::PreviewDpi(std::int32_t zoom) {
  // Below 1 DPI the page has no pixels to show.
  return std::max(zoom * 72 / 100, 1);
}

void TFormMain::RequestPreview(std::int32_t zoom, TAfterRender then) {
  if (!FPDF) {
    ClearPreview();
    return;
  }
  // Of a page too large to be one picture, the part in view; after turning to the next page, its top.
  QRect wanted = ieDisplay->WantedArea();
  if (then == TAfterRender::ScrollToTopLeft) wanted.moveTo(0, 0);
  fPreviewRequest = fPreviewRenderer->Request(FCurrentPage, PreviewDpi(zoom), wanted);
  fAfterPreview = then;
}

bool TFormMain::RequestPreviewPart(const QRect& wanted) {
  // A page on its way takes the place of the one shown: its part comes with it.
  if (!FPDF || PreviewPending() || !fPreviewShowsPage) return false;
  fPreviewRenderer->Request(FCurrentPage, PreviewDpi(FZoom), wanted);
  return true;
}

void TFormMain::PreviewPageRendered(std::uint64_t request, const TPreviewAnswer& answer) {
  const QSize pageSize(answer.Area.PageWidth, answer.Area.PageHeight);
  const QRect area(answer.Area.Left, answer.Area.Top, answer.Area.Width, answer.Area.Height);
  if (request != fPreviewRequest) {
    // Another part of the page shown, asked for while scrolling; any other answer to a page asked for
    // before the newest one is unwanted: that one is on its way.
    if (answer.Part && !answer.Picture.isNull() && !PreviewPending() && fPreviewShowsPage && ieDisplay->ShowsPart() &&
        answer.Page == FCurrentPage && answer.Dpi == PreviewDpi(FZoom))
      ieDisplay->SetPagePart(pageSize, area, answer.Picture, false);
    return;
  }
  fPreviewRequest = 0;
  // A page that cannot be rendered leaves the view empty; the document stays open for other zooms.
  fPreviewShowsPage = !answer.Picture.isNull();
  if (!fPreviewShowsPage)
    ieDisplay->Clear();
  else if (answer.Part)
    ieDisplay->SetPagePart(pageSize, area, answer.Picture, true);
  else
    ieDisplay->SetBitmap(answer.Picture);
  // What the page shown left out is told where the window's title stands otherwise, in full when pointed at.
  const QString leftOut = answer.Picture.text(TPreviewRenderer::kLeftOutKey);
  const QString firstLine = leftOut.section('\r', 0, 0);
  dxStatusBarPanel->setText(leftOut.isEmpty() ? ApplicationTitle()
                                              : "Not everything on this page could be drawn: " + firstLine);
  dxStatusBarPanel->setToolTip(leftOut);
  switch (fAfterPreview) {
    case TAfterRender::FitWidth: ieDisplay->FitToWidth(); break;
    case TAfterRender::FitHeight: ieDisplay->FitToHeight(); break;
    case TAfterRender::ScrollToTopLeft: ieDisplay->ScrollToTopLeft(); break;
    case TAfterRender::Nothing: break;
  }
}

void TFormMain::WaitForPreview() {
  while (PreviewPending())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

void TFormMain::RefillPageCombos() {
  if (!FPDF || FPDF->PageCount() == 0) return;
  FUpdatingPageCombos = true;
  FillWithPageNumbers(*dxBarComboPage, FPDF->PageCount());
  dxBarComboPage->setCurrentIndex(dxBarComboPage->findText(QString::number(FCurrentPage)));
  fPageCountLabel->setText(QString(" of %1 ").arg(FPDF->PageCount()));
  RefillRangeCombos(FPDF->PageCount());
  FUpdatingPageCombos = false;
}

bool TFormMain::IsPageSideways(TParvix& pdf, std::int32_t page) {
  pdf.SelectPage(page);
  const std::int32_t rotation = pdf.PageRotation();
  return rotation == 90 || rotation == 270;
}

void TFormMain::dxBarLargeButtonCloseClick() {
  fFit = TFit::None;
  FPDF.reset();
  ShowNoDocument();
  FFileName.clear();
  SelectZoomItem(kZoom100Item);
}

void TFormMain::ShowNoDocument() {
  ClearPreview();
  ieDisplay->ShowScrollBars(false);
  const QSignalBlocker quiet(dxBarComboPage);
  FillWithPageNumbers(*dxBarComboPage, 0);
  dxBarComboPage->setCurrentIndex(0);
  fPageCountLabel->clear();
  RefillRangeCombos(0);
}

void TFormMain::dxBarComboZoomChange() {
  if (!FPDF) return;
  fFit = TFit::None;
  FZoom = ShownZoom();
  RenderCurrentPage();
}

std::int32_t TFormMain::ItemZoom(int item) const { return dxBarComboZoom->itemText(item).chopped(1).toInt(); }

std::int32_t TFormMain::ShownZoom() const {
  const int item = dxBarComboZoom->currentIndex();
  // A fitted zoom is none of the box's items.
  return item < 0 ? FZoom : ItemZoom(item);
}

int TFormMain::ZoomItemBeside(bool larger) const {
  // The items rise, so the nearest item on either side of the zoom, fitted or an item's own.
  int beside = -1;
  for (int item = 0; item < dxBarComboZoom->count(); ++item) {
    const std::int32_t zoom = ItemZoom(item);
    if (larger && zoom > FZoom) return item;
    if (!larger && zoom < FZoom) beside = item;
  }
  return beside;
}

void TFormMain::ShowFittedZoom() {
  const QString shown = QString::number(FZoom) + "%";
  dxBarComboZoom->setPlaceholderText(shown);
  // A zoom that is none of the items shows as the box's own text.
  SelectZoomItem(dxBarComboZoom->findText(shown));
}

void TFormMain::dxBarLargeButtonZoomOutClick() {
  if (!FPDF) return;
  if (const int item = ZoomItemBeside(false); item >= 0) dxBarComboZoom->setCurrentIndex(item);
}

void TFormMain::dxBarLargeButtonZoomInClick() {
  if (!FPDF) return;
  if (const int item = ZoomItemBeside(true); item >= 0) dxBarComboZoom->setCurrentIndex(item);
}

void TFormMain::dxBarLargeButtonZoom100Click() {
  if (!FPDF) return;
  SelectZoomItem(kZoom100Item);
  dxBarComboZoomChange();
}

std::int32_t TFormMain::FitZoom(bool width) {
  const bool sideways = IsPageSideways(*FPDF, FCurrentPage);
  const double client = width ? ieDisplay->ClientWidth() : ieDisplay->ClientHeight();
  const double extent = width == sideways ? FPDF->PageHeight() : FPDF->PageWidth();
  if (extent <= 0) return FZoom;
  return static_cast<std::int32_t>(std::nearbyint(client * 100 / extent));
}

void TFormMain::dxBarLargeButtonFitWidthClick() {
  if (!FPDF) return;
  FZoom = FitZoom(true);
  fFit = TFit::Width;
  ShowFittedZoom();
  RenderCurrentPage(TAfterRender::FitWidth);
}

void TFormMain::dxBarLargeButtonFitHeightClick() {
  if (!FPDF) return;
  FZoom = FitZoom(false);
  fFit = TFit::Height;
  ShowFittedZoom();
  RenderCurrentPage(TAfterRender::FitHeight);
}

void TFormMain::dxBarLargeButtonFitPageClick() {
  if (!FPDF) return;
  if (IsPageSideways(*FPDF, FCurrentPage))
    dxBarLargeButtonFitWidthClick();
  else
    dxBarLargeButtonFitHeightClick();
  fFit = TFit::Page;
}

void TFormMain::dxBarLargeButtonFirstClick() {
  if (!FPDF || FCurrentPage == 1) return;
  FCurrentPage = 1;
  RenderCurrentPage();
}

void TFormMain::dxBarLargeButtonPreClick() {
  if (!FPDF || FCurrentPage <= 1) return;
  --FCurrentPage;
  RenderCurrentPage();
}

void TFormMain::dxBarLargeButtonNextClick() {
  if (!FPDF || FCurrentPage >= FPDF->PageCount()) return;
  ++FCurrentPage;
  RenderCurrentPage(TAfterRender::ScrollToTopLeft);
}

void TFormMain::dxBarLargeButtonLastClick() {
  if (!FPDF || FCurrentPage == FPDF->PageCount()) return;
  FCurrentPage = FPDF->PageCount();
  RenderCurrentPage();
}

void TFormMain::dxBarComboPageChange() {
  if (!FPDF || FUpdatingPageCombos) return;
  QApplication::processEvents();
  FCurrentPage = dxBarComboPage->currentText().toInt();
  RenderCurrentPage();
}

void TFormMain::FormKeyDown(int key) {
  switch (key) {
    case kKeyPlus: dxBarLargeButtonZoomInClick(); break;
    case kKeyMinus: dxBarLargeButtonZoomOutClick(); break;
    case kKeyRight: dxBarLargeButtonNextClick(); break;
    case kKeyLeft: dxBarLargeButtonPreClick(); break;
    case kKeyUp: dxBarLargeButtonFirstClick(); break;
    case kKeyDown: dxBarLargeButtonLastClick(); break;
    default: break;
  }
}

void TFormMain::dxBarButtonHelpClick() { fDialogs.ShellOpen(ConfigText(GlobalVars.HelpLink)); }

void TFormMain::dxBarButtonTourClick() { fDialogs.ShellOpen(ConfigText(GlobalVars.TourLink)); }

void TFormMain::dxBarLargeButtonHomepageClick() { fDialogs.ShellOpen(ConfigText(GlobalVars.Homepage)); }

void TFormMain::dxBarLargeButtonAboutClick() {
  const QString logo = QString::fromStdString(fProgramFolder + "leftlogo.bmp");
  QImage picture;
  if (!picture.load(logo)) {
    fDialogs.MessageBox(this, QString("Cannot open file \"%1\".").arg(logo), ApplicationTitle(), QMessageBox::Critical);
    return;
  }
  TFormAbout about(this, picture, fDialogs.ShellOpen);
  fDialogs.ShowModal(about);
}

}  // namespace pvx
