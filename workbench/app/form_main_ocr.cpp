// The main window's OCR page: its ribbon groups, Load Image into the preview view and recognition of the
// preview's picture.
#include <QAction>
#include <QComboBox>
#include <QImageReader>
#include <QToolBar>

#include "engine/api/parvix.h"
#include "platform/imaging/ie_qimage.h"
#include "workbench/app/application_title.h"
#include "workbench/app/form_main.h"
#include "workbench/app/preview_view.h"
#include "workbench/app/ribbon.h"
#include "workbench/pages/background_work.h"
#include "workbench/pages/ocr_page.h"
#include "workbench/util/util_funcs.h"

namespace pvx {

TFormMain::TOCRGroups TFormMain::CreateOCRGroups() {
  TOCRGroups groups{};
  groups.Image = fRibbon->AddGroup("Image");
  groups.Image->addAction("Load &Image", this, [this] { dxBarLargeButtonLoadImageClick(); });

  // The preview's own zoom and page commands.
  groups.Settings = fRibbon->AddGroup("Settings");
  groups.Settings->addAction("&Zoom out", this, [this] { dxBarLargeButtonZoomOutClick(); });
  groups.Settings->addAction("Zoom &in", this, [this] { dxBarLargeButtonZoomInClick(); });
  groups.Settings->addAction("&Fit Width", this, [this] { dxBarLargeButtonFitWidthClick(); });
  groups.Settings->addAction("Fit &Page", this, [this] { dxBarLargeButtonFitPageClick(); });
  groups.Settings->addAction("&100%", this, [this] { dxBarLargeButtonZoom100Click(); });
  groups.Settings->addSeparator();
  groups.Settings->addAction("P&revious", this, [this] { dxBarLargeButtonPreClick(); });
  // The preview's page combo again: Qt places a widget once, so a second combo shows the same list and
  // follows the first, and a page chosen in it is chosen in the first.
  QComboBox* pages = NewPageCombo(groups.Settings);
  pages->setModel(dxBarComboPage->model());
  pages->setCurrentIndex(dxBarComboPage->currentIndex());
  groups.Settings->addWidget(pages);
  connect(dxBarComboPage, &QComboBox::currentIndexChanged, pages, [pages](int index) {
    const QSignalBlocker quiet(pages);
    pages->setCurrentIndex(index);
  });
  connect(pages, &QComboBox::currentIndexChanged, this, [this](int index) { dxBarComboPage->setCurrentIndex(index); });
  fOCRPageCombo = pages;
  groups.Settings->addAction("&Next", this, [this] { dxBarLargeButtonNextClick(); });

  TOCRPage* page = PanelDocument;
  groups.OCR = fRibbon->AddGroup("OCR");
  groups.OCR->addAction("OCR", this, [this] { dxBarLargeButtonOCRClick(); });
  groups.OCR->addAction("Save Text", page, [page] { page->dxBarLargeButtonSaveTextClick(); });
  groups.OCR->addSeparator();
  groups.OCR->addAction("Clear Text Window", page, [page] { page->dxBarLargeButtonClearTextWindowClick(); });
  groups.OCR->addAction("Remove Line Breaks", page, [page] { page->dxBarLargeButtonRemoveLineBreaksClick(); });
  groups.OCR->addAction("Copy all Texts to Clipboard", page, [page] { page->dxBarLargeButtonCopyallClick(); });
  groups.OCR->addAction("Export Text into Microsoft Word", page, [page] { page->dxBarLargeButtonExportTextClick(); });
  return groups;
}

void TFormMain::dxBarLargeButtonLoadImageClick() {
  TFileDialogRequest request;
  request.Title = u"Open";
  request.Filter =
      u"Common Graphic Files|*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.tiff;*.pbm;*.pgm;*.ppm;*.webp|All Files (*.*)|*.*";
  request.MustExist = true;
  const std::optional<std::u16string> chosen = fDialogs.FileDialog(this, request);
  if (!chosen || chosen->empty()) return;
  FOCRImageFile = QString::fromStdU16String(*chosen);
  ieDisplay->ClearSelection();
  // A picture of 600 DPI takes seconds to read and to make ready for the screen: both run off the window's
  // thread.
  QImage picture;
  const QString file = FOCRImageFile;
  if (TBackgroundWork::Run(this, ApplicationTitle(), "Loading the picture...", false, [&](const std::atomic<bool>&) {
        AllowPicturesOfTheBitmapBudget();
        QImageReader reader(file);
        if (reader.read(&picture)) picture = TPreviewView::ScreenImage(picture);
        else picture = QImage();
      }) == TWorkEnd::WindowClosed)
    return;
  if (picture.isNull()) {
    fDialogs.MessageBox(this, QString("Cannot open file \"%1\".").arg(FOCRImageFile), ApplicationTitle(),
                        QMessageBox::Critical);
    return;
  }
  ieDisplay->SetBitmap(picture);
  fPreviewShowsPage = false;
  fPreviewRequest = 0;  // a page still rendering must not cover the picture
  ieDisplay->ShowScrollBars(true);
  PanelScantoPDF->UpdateUndoButtons();
}

void TFormMain::dxBarLargeButtonOCRClick() {
  // Start-up ends the program without an OCR object, so no command runs without one.
  if (!FOCR) return;
  // Recognition reads the page that the page combo names, and its selection on the preview.
  WaitForPreview();
  // Of a page shown in part, the part; the selection and the page's size are the whole page's.
  const QImage shown = ieDisplay->Bitmap();
  const QRect selection = ieDisplay->Selection();
  const QSize shownPage = ieDisplay->PageSize();
  const QPoint shownAt = ieDisplay->ShowsPart() ? ieDisplay->PartArea().topLeft() : QPoint(0, 0);
  if (shown.isNull()) {
    fDialogs.MessageBox(this, "There is nothing to recognise: open a PDF document or load a picture first.",
                        ApplicationTitle(), QMessageBox::Information);
    return;
  }
  if (!fPreviewShowsPage || !FPDF) {
    // A loaded picture is read at its own pixels.
    PanelDocument->dxBarLargeButtonOCRClick(FOCR, [&](const std::atomic<bool>&) { return TOCRInput{shown, selection}; });
    return;
  }
  // A page shown at the view's zoom (about 54 DPI when it fits) is too coarse to read: recognition reads a
  // rendering of its own at 300 DPI, made behind the progress dialog, and the selection is carried over to it.
  PanelDocument->dxBarLargeButtonOCRClick(FOCR, [&, pdf = FPDF.get(), pageNumber = FCurrentPage](
                                                     const std::atomic<bool>& cancelled) {
    constexpr std::int32_t kRecognitionDpi = 300;
    // The render stops within the page's content once cancelled; nothing is read then.
    const QImage page = RenderForRecognition(*pdf, pageNumber, kRecognitionDpi, cancelled);
    if (cancelled) return TOCRInput{};
    // too large to render at that resolution: read what the view shows
    if (page.isNull())
      return TOCRInput{shown, selection.isEmpty() ? selection : selection.translated(-shownAt) & shown.rect()};
    if (selection.isEmpty()) return TOCRInput{page, QRect()};
    const double sx = static_cast<double>(page.width()) / shownPage.width();
    const double sy = static_cast<double>(page.height()) / shownPage.height();
    const QRect area =
        QRectF(selection.x() * sx, selection.y() * sy, selection.width() * sx, selection.height() * sy).toAlignedRect() &
        page.rect();
    return TOCRInput{page, area};
  });
}

}  // namespace pvx
