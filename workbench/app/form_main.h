// The workbench's one window: a ribbon whose tabs show the pages of the workbench over a shared working
// area, and the PDF Preview page: opening a document, rendering its pages, zoom and page navigation.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "workbench/app/preview_renderer.h"
#include "workbench/app/workbench_dialogs.h"
#include "workbench/pages/conversion_pages.h"
#include "workbench/pages/merge_split_pages.h"
#include "workbench/pages/password_commands.h"
#include "workbench/pages/scan_page.h"

class QAction;
class QComboBox;
class QLabel;
class QSpinBox;
class QToolBar;

namespace pvx {

class TOCRObject;
class TOCRPage;
class TParvix;
class TPreviewView;
class TMergeFileGrid;
class TPageRangeEdit;
class TRibbon;

// The ribbon's tabs, in order.
// A combo of page numbers, as wide as its largest number whatever the document.
QComboBox* NewPageCombo(QWidget* parent);
// Fills a page combo with "1" to the page count, or with the single item "0" for none.
void FillWithPageNumbers(QComboBox& combo, std::int32_t pageCount);

enum TRibbonTab : int {
  RibbonTabHome,
  RibbonTabPDFtoImage,
  RibbonTabPDFtoTXT,
  RibbonTabPDFMerge,
  RibbonTabPDFSplit,
  RibbonTabScantoPDF,
  RibbonTabOCR,
  RibbonTabTools,
  RibbonTabHelp,
};

class TFormMain : public QMainWindow {
public:
  // programFolder holds the configuration "iecore.dll", "leftlogo.bmp" and the recognition plug-in
  // "libievision.so"; it ends in "/".
  TFormMain(std::string programFolder, TWorkbenchDialogs dialogs);
  ~TFormMain() override;
  TFormMain(const TFormMain&) = delete;
  TFormMain& operator=(const TFormMain&) = delete;

  // True when start-up told the program to end: the message loop must not run.
  bool Terminated() const { return fTerminated; }

  void LoadConfig();
  void ApplyConfig();
  void RibbonTabChanged(int tab);

  void dxBarLargeButtonLoadClick();
  void dxBarLargeButtonCloseClick();
  // What the preview does once the page it asked for is shown.
  enum class TAfterRender { Nothing, FitWidth, FitHeight, ScrollToTopLeft };
  // Asks for the current page at the zoom; it is shown when its thread has rendered it, unless another
  // page was asked for meanwhile.
  void RenderPage(std::int32_t zoom, TAfterRender then = TAfterRender::Nothing);
  void RefillPageCombos();
  static bool IsPageSideways(TParvix& pdf, std::int32_t page);

  void dxBarComboZoomChange();
  void dxBarLargeButtonZoomOutClick();
  void dxBarLargeButtonZoomInClick();
  void dxBarLargeButtonZoom100Click();
  void dxBarLargeButtonFitWidthClick();
  void dxBarLargeButtonFitHeightClick();
  void dxBarLargeButtonFitPageClick();

  void dxBarLargeButtonFirstClick();
  void dxBarLargeButtonPreClick();
  void dxBarLargeButtonNextClick();
  void dxBarLargeButtonLastClick();
  void dxBarComboPageChange();
  void FormKeyDown(int key);

  // Saving the open document, its properties, and the Tools tab (form_main_tools.cpp).
  void dxBarLargeButtonSavePDFClick();
  void dxBarLargeButtonSaveAsClick();
  void dxBarLargeButtonDocPropertiesClick();
  void dxBarLargeButtonAddOpenPasswordClick();
  void dxBarLargeButtonRemoveOpenPasswordClick();
  void dxBarLargeButtonApplyaDigitalSignatureClick();
  void dxBarLargeButtonViewSecurityDetailsClick();

  void dxBarButtonHelpClick();
  void dxBarLargeButtonAboutClick();
  void dxBarButtonTourClick();
  void dxBarLargeButtonHomepageClick();

  // What the window shows, for those who watch it.
  const TRibbon& Ribbon() const { return *fRibbon; }
  TRibbon& Ribbon() { return *fRibbon; }
  const TPreviewView& Preview() const { return *ieDisplay; }
  TPreviewView& Preview() { return *ieDisplay; }
  const QComboBox& ZoomCombo() const { return *dxBarComboZoom; }
  const QComboBox& PageCombo() const { return *dxBarComboPage; }
  const QLabel& PageCountLabel() const { return *fPageCountLabel; }
  QComboBox& OCRPageCombo() { return *fOCRPageCombo; }
  QString StatusText() const;
  const QString& FileName() const { return FFileName; }
  std::int32_t CurrentPage() const { return FCurrentPage; }
  // Replaces what the preview's thread does with a page asked for; tests hold it back to watch the window
  // meanwhile.
  void SetPreviewRender(TPreviewRenderer::TRenderFunction render);
  // True while the page asked for last is not shown yet.
  bool PreviewPending() const { return fPreviewRequest != 0; }
  // Lets the window draw and the preview's thread answer, without taking the user's input, until the page
  // asked for last is shown.
  void WaitForPreview();
  std::int32_t Zoom() const { return FZoom; }
  bool HasOCR() const { return FOCR != nullptr; }

  // The page range and the conversion pages (form_main_conversion.cpp).
  void dxBarComboFrompageChange(const QComboBox& combo);
  void dxBarComboToChange(const QComboBox& combo);
  void dxBarLargeButtonSetAsFromClick();
  void dxBarLargeButtonSetAsEndClick();
  void dxBarLargeButtonAllPagesClick();
  void dxBarLargeButtonPDFtoImageClick();
  void dxBarLargeButtonPDFtoTXTClick();
  void dxBarLargeButtonExporttoWordClick();
  std::int32_t FromPage() const { return FFromPage; }
  std::int32_t ToPage() const { return FToPage; }
  // The From and To combos of the Image Settings (0) and TXT Settings (1) groups, which show the same range.
  QComboBox& FromCombo(int group) { return *dxBarComboFrompage[group]; }
  QComboBox& ToCombo(int group) { return *dxBarComboTo[group]; }
  QComboBox& FormatCombo() { return *dxBarComboOutputFormat; }
  QComboBox& DPICombo() { return *dxBarComboDPI; }
  // The folder picker of the conversion, merge, split and Save PDF commands; tests replace it.
  TFolderChooser ChooseConversionFolder = DesktopFolderChooser();

  // Printing the open document (form_main_print.cpp).
  void dxBarLargeButtonPrintClick();

  // The merge list and the split settings (form_main_merge.cpp).
  void AddMergeFile(const QString& path);
  void AddMergeFiles(const QStringList& paths);
  void SelectMergeRow(int index);
  void dxBarLargeButtonAddtoListClick();
  void dxBarLargeButtonRemoveClick();
  void dxBarLargeButtonClearClick();
  void dxBarLargeButtonUpClick();
  void dxBarLargeButtonDownClick();
  void NextGridAfterRowMove();
  void dxBarLargeButton1Click();
  void dxBarButtonSplitaftereveryClick();
  void dxBarButtonTopbookmarksClick();
  void dxBarButtonPagerangeClick();
  void dxBarLargeButtonSplitPDFClick();
  TMergeFileGrid& MergeGrid() { return *NextGrid; }
  QSpinBox& SplitEveryEdit() { return *dxBarEditSplitafterevery; }
  TPageRangeEdit& PageRangeEdit() { return *dxBarEditPagerange; }
  // The split modes' check buttons: every N, each bookmark, page range.
  QAction& SplitModeButton(TSplitMode mode);

  // The Scan to PDF page and the OCR page (form_main_scan.cpp, form_main_ocr.cpp).
  void FormActivate();
  TScanPage& ScanPage() { return *PanelScantoPDF; }
  TOCRPage& OCRPage() { return *PanelDocument; }
  void dxBarLargeButtonLoadImageClick();
  void dxBarLargeButtonOCRClick();
  const QString& OCRImageFile() const { return FOCRImageFile; }
  // The scan page's image open dialog, its source-selection dialog and the OCR page's overwrite question;
  // tests replace them.
  std::function<QStringList(QWidget* owner)> OpenImages = DesktopOpenImages;
  std::function<std::optional<std::string>(QWidget* owner, const std::vector<TIEAcquireSource>& sources)>
      ChooseScanSource = DesktopChooseSource;
  std::function<QMessageBox::StandardButton(const std::u16string& question)> ConfirmOverwrite;
  // Renders a page of the open document for recognition, off the window's thread: a null picture when it
  // could not be rendered or cancelled turned true meanwhile; tests wrap it to see the render at work. The
  // picture is made in the format recognition reads, so that it is never converted into a second copy.
  std::function<QImage(TParvix& pdf, std::int32_t page, std::int32_t dpi, const std::atomic<bool>& cancelled)>
      RenderForRecognition = [](TParvix& pdf, std::int32_t page, std::int32_t dpi, const std::atomic<bool>& cancelled) {
        return TPreviewRenderer::RenderPagePicture(pdf, page, dpi, &cancelled, QImage::Format_RGB888);
      };

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void CreateRibbon();
  void FormCreate();
  void RenderCurrentPage(TAfterRender then = TAfterRender::Nothing) { RenderPage(FZoom, then); }
  static std::int32_t PreviewDpi(std::int32_t zoom);
  void RequestPreview(std::int32_t zoom, TAfterRender then);
  void PreviewPageRendered(std::uint64_t request, const TPreviewAnswer& answer);
  // Asks for another part of a page shown in part, unless a page asked for is on its way; true when asked.
  bool RequestPreviewPart(const QRect& wanted);
  // Fits the zoom of the page shown as the fit command given last does.
  void ApplyFit();
  // The preview shows nothing and waits for no page.
  void ClearPreview();
  // Nothing of a closed document stays in view: an empty preview, page combos of "0", no page count.
  void ShowNoDocument();
  void SelectZoomItem(int index);
  // The zoom box shows the fitted zoom, as its item when it has one.
  void ShowFittedZoom();
  // An item's zoom: its text without the percent sign.
  std::int32_t ItemZoom(int item) const;
  // The zoom the box shows: its item's, or the fitted one when no item is selected.
  std::int32_t ShownZoom() const;
  // The zoom item next to the zoom shown, larger or smaller; -1 when there is none.
  int ZoomItemBeside(bool larger) const;
  std::int32_t FitZoom(bool width);
  TPageContext PageContext();
  TPasswordFileDialogs PasswordFileDialogs();
  std::optional<std::u16string> RunSaveDialog(const std::u16string& proposedName);
  // Saves the open document; says so when it cannot.
  void SaveDocumentAs(const std::u16string& fileName);

  struct TConversionGroups {
    QToolBar* SetPage;
    QToolBar* ImageSettings;
    QToolBar* PDFtoImage;
    QToolBar* TXTSettings;
    QToolBar* PDFtoTXT;
  };
  TConversionGroups CreateConversionGroups();
  struct TScanGroups {
    QToolBar* ScantoPDF;
    QToolBar* ImageView;
    QToolBar* ImageEdit;
  };
  TScanGroups CreateScanGroups();
  struct TOCRGroups {
    QToolBar* Image;
    QToolBar* Settings;
    QToolBar* OCR;
  };
  TOCRGroups CreateOCRGroups();
  void CreatePages(QWidget* area);
  struct TMergeSplitGroups {
    QToolBar* FileList;
    QToolBar* PDFMerge;
    QToolBar* SplitSettings;
    QToolBar* PDFSplit;
  };
  TMergeSplitGroups CreateMergeSplitGroups();
  void ShowSplitMode(TSplitMode mode);
  // Fills the From and To combos with the pages, or with the single item "0" without a document.
  void RefillRangeCombos(std::int32_t pageCount);
  void SelectRange();
  TConversionSettings ConversionSettings() const;
  TPageContext ConversionContext();

  std::string fProgramFolder;
  TWorkbenchDialogs fDialogs;
  bool fTerminated = false;

  TRibbon* fRibbon = nullptr;
  TPreviewView* ieDisplay = nullptr;
  QLabel* dxStatusBarPanel = nullptr;
  QComboBox* dxBarComboZoom = nullptr;
  QComboBox* dxBarComboPage = nullptr;
  QLabel* fPageCountLabel = nullptr;  // " of N" beside the page combo
  QComboBox* fOCRPageCombo = nullptr;  // the OCR tab's copy of the page combo
  std::array<QComboBox*, 2> dxBarComboFrompage{};
  std::array<QComboBox*, 2> dxBarComboTo{};
  QComboBox* dxBarComboOutputFormat = nullptr;
  QComboBox* dxBarComboDPI = nullptr;
  TScanPage* PanelScantoPDF = nullptr;
  TOCRPage* PanelDocument = nullptr;
  TMergeFileGrid* NextGrid = nullptr;
  std::array<QAction*, 3> fSplitModeButtons{};
  QSpinBox* dxBarEditSplitafterevery = nullptr;
  TPageRangeEdit* dxBarEditPagerange = nullptr;

  bool FUpdatingPageCombos = false;
  bool FShowSecurityTab = false;
  QString FFileName;
  std::int32_t FCurrentPage = 0;
  std::int32_t FZoom = 100;
  std::int32_t FFromPage = 0;
  std::int32_t FToPage = 0;
  std::unique_ptr<TParvix> FPDF;
  std::unique_ptr<TParvix> FPasswordPDF;
  std::shared_ptr<TOCRObject> FOCR;
  QString FOCRImageFile;
  QString fScanCaption;  // the caption Import gave while the Scan to PDF page is shown
  bool fPreviewShowsPage = false;  // the preview holds a rendered page, not a loaded picture
  std::uint64_t fPreviewRequest = 0;  // the page asked for and not shown yet; 0 when none
  TAfterRender fAfterPreview = TAfterRender::Nothing;
  // The fit command whose zoom is shown, which a document loaded next gets too, fitted to its own page; none
  // once a zoom is chosen.
  enum class TFit { None, Width, Height, Page };
  TFit fFit = TFit::None;
  // Declared last so that it goes first: its thread may be rendering a page for the window.
  std::unique_ptr<TPreviewRenderer> fPreviewRenderer;
};

}  // namespace pvx
