/*
 * Collects page images from a scanner or from files, lets the user order and edit them, and writes
 * them as one PDF that is saved or mailed. The pages lie in fImages and their thumbnails in
 * fImageEnMView; an index must mean the same page in both, so additions, moves and deletions are
 * made to the two together. The editor holds a converted picture of the selected page, and
 * EditSelected carries its changes back. Import and scanning run off the window's thread into
 * local pages, which join fImages only after that work has ended.
 */
#include "workbench/pages/scan_page.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>
#include <filesystem>
#include <list>

#include "platform/imaging/ie_qimage.h"
#include "platform/ui/file_dialogs.h"
#include "workbench/image_pdf/image_pdf_writer.h"
#include "workbench/pages/background_work.h"
#include "workbench/pages/image_editor.h"
#include "workbench/pages/output_folder.h"
#include "workbench/pages/thumbnail_list.h"
#include "workbench/util/util_funcs.h"

namespace pvx {

namespace {

// These are positions in PaperSizes() and Compressions(), counted from 0, so a row inserted before
// either entry moves the default to another item.
constexpr int kDefaultPaper = 4;  // "A4"
constexpr int kDefaultCompression = 3;  // "JPEG"
constexpr const char* kScanFileName = "Scaned_PDF.pdf";

}  // namespace

const std::vector<TPaperSize>& TScanPage::PaperSizes() {
  // Points are 1/72 inch: letter is 8.5 x 72 = 612 by 11 x 72 = 792. The rows fill the combo in
  // this order and WritePDF looks the paper up by the combo's index, so the two orders must stay
  // the same. The last two rows are the same sheet in its two orientations.
  static const std::vector<TPaperSize> sizes = {
      {"A0", 2380, 3368},  {"A1", 1684, 2380},  {"A2", 1190, 1684}, {"A3", 842, 1190},
      {"A4", 595, 842},    {"A5", 421, 595},    {"A6", 297, 421},   {"B5", 501, 709},
      {"letter (8.5\"x11\")", 612, 792},  {"Legal (8.5\"x14\")", 612, 1008},
      {"ledger (17\"x11\")", 1224, 792},  {"11\"x17\"", 792, 1224},
  };
  return sizes;
}

const std::vector<std::pair<const char*, TIOPDFCompression>>& TScanPage::Compressions() {
  // The combo shows the names in this order, and WritePDF takes the code at the chosen position.
  static const std::vector<std::pair<const char*, TIOPDFCompression>> items = {
      {"RLE", TIOPDFCompression::ioPDF_RLE},
      {"G3Fax", TIOPDFCompression::ioPDF_G3FAX2D},
      {"G4Fax", TIOPDFCompression::ioPDF_G4FAX},
      {"JPEG", TIOPDFCompression::ioPDF_JPEG},
  };
  return items;
}

QStringList DesktopOpenImages(QWidget* owner) {
  return OpenFileNames(
      owner, "Open", QString(),
      "Common Graphic Files (*.bmp *.jpg *.jpeg *.png *.gif *.tif *.tiff *.pbm *.pgm *.ppm *.webp);;All Files (*)");
}

std::optional<std::string> DesktopChooseSource(QWidget* owner, const std::vector<TIEAcquireSource>& sources) {
  QDialog dialog(owner);
  dialog.setWindowTitle("Select Source");
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  // One row is added for each source in the vector's order, which lets the chosen row serve as the
  // index into sources below. The row must not be sorted or filtered without changing that lookup.
  for (const TIEAcquireSource& source : sources)
    list->addItem(QString::fromStdString(source.Vendor + " " + source.Model + " (" + source.Name + ")"));
  if (!sources.empty()) list->setCurrentRow(0);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  CenterOnOwner(dialog, owner);
  // Accepting with no current row, as with an empty list, counts as a cancel and keeps -1 from
  // being used as an index.
  if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
  // The answer is the source's Name alone, not the longer text of the row, because this is what
  // the scan command passes on to open the source.
  return sources[static_cast<std::size_t>(list->currentRow())].Name;
}

TScanPage::TScanPage(QWidget* parent, TScanServices services)
    : QWidget(parent),
      fServices(std::move(services)),
      fImageEnMView(new TThumbnailList(this)),
      fImageEnVect(new TImageEditor(this)),
      dxBarComboPaperSize(new QComboBox(this)),
      dxBarComboCompression(new QComboBox(this)),
      dxRibbonPopupMenu(new QMenu(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fImageEnMView);
  layout->addWidget(fImageEnVect, 1);
  for (const TPaperSize& paper : PaperSizes()) dxBarComboPaperSize->addItem(paper.Name);
  dxBarComboPaperSize->setCurrentIndex(kDefaultPaper);
  for (const auto& [name, code] : Compressions()) dxBarComboCompression->addItem(name);
  dxBarComboCompression->setCurrentIndex(kDefaultCompression);

  AddCommand(dxRibbonPopupMenu, "Import", &TScanPage::dxBarLargeButtonAddClick);
  AddCommand(dxRibbonPopupMenu, "Scan", &TScanPage::dxBarLargeButtonScanClick);
  dxRibbonPopupMenu->addSeparator();
  AddCommand(dxRibbonPopupMenu, "Delete", &TScanPage::dxBarLargeButtonScanDeleteClick);
  AddCommand(dxRibbonPopupMenu, "Clear", &TScanPage::dxBarLargeButtonScanClearClick);
  dxRibbonPopupMenu->addSeparator();
  AddCommand(dxRibbonPopupMenu, "Top", &TScanPage::dxBarLargeButtonScanTopClick);
  AddCommand(dxRibbonPopupMenu, "Move Up", &TScanPage::dxBarLargeButtonScanMoveUpClick);
  AddCommand(dxRibbonPopupMenu, "Move Down", &TScanPage::dxBarLargeButtonScanMoveDownClick);
  AddCommand(dxRibbonPopupMenu, "Bottom", &TScanPage::dxBarLargeButtonBottomClick);
  dxRibbonPopupMenu->addSeparator();
  AddCommand(dxRibbonPopupMenu, "Rotate ACW", &TScanPage::dxBarLargeButtonRotateACWClick);
  AddCommand(dxRibbonPopupMenu, "Rotate CW", &TScanPage::dxBarLargeButtonRotateCWClick);
  AddCommand(dxRibbonPopupMenu, "Crop image to selected area", &TScanPage::dxBarLargeButtonCropimageClick);

  // Selections, drops and context menu requests in the thumbnail list come back through these
  // callbacks. They capture this, which holds because the list is a child of the page and is
  // destroyed with it.
  fImageEnMView->OnImageSelect = [this](int index) { ImageEnMViewImageSelect(index); };
  fImageEnMView->OnDrop = [this](const std::vector<int>& moved, int insertion) {
    ImageEnMViewDragDrop(moved, insertion);
  };
  fImageEnMView->OnContextMenu = [this](QPoint position) { dxRibbonPopupMenu->popup(position); };
}

QAction* TScanPage::AddCommand(QWidget* bar, const QString& caption, void (TScanPage::*command)()) {
  QAction* action = bar->addAction(caption);
  // The page is the connection's context object, so a button on a ribbon that outlives the page no
  // longer calls into it.
  connect(action, &QAction::triggered, this, [this, command] { (this->*command)(); });
  return action;
}

void TScanPage::SetUndoButtons(QAction* undo, QAction* redo) {
  fUndoButton = undo;
  fRedoButton = redo;
  // The buttons are brought up to date at once, as the calls to UpdateUndoButtons made before both
  // were set had no effect.
  UpdateUndoButtons();
}

bool TScanPage::LoadScanImage(const std::string& path) {
  fImageEnVect->ClearSelection();
  QImage picture(QString::fromStdString(path));
  // The editor works in colour; a one-bit picture is shown in 24-bit colour.
  if (!picture.isNull() && picture.depth() == 1) picture = picture.convertToFormat(QImage::Format_RGB888);
  // An unreadable file gives a null picture, which is still handed to the editor in place of the
  // old one; the caller learns of it from the result. The steps are cleared after the picture is
  // set, so that undo cannot lead back to what was shown before.
  fImageEnVect->SetImage(picture);
  fImageEnVect->FitImage();
  fImageEnVect->ClearSteps();
  UpdateUndoButtons();
  return !picture.isNull();
}

void TScanPage::ShowPlaceholder() {
  LoadScanImage(fPlaceholder);
  // LoadScanImage fits the picture to the editor, so the zoom has to be set after it for the
  // placeholder to appear at its real size.
  fImageEnVect->SetZoom(100);
}

void TScanPage::UpdateUndoButtons() {
  if (!fUndoButton || !fRedoButton) return;
  fUndoButton->setEnabled(fImageEnVect->CanUndo());
  fUndoButton->setToolTip("Undo " + fImageEnVect->UndoCaption());
  fRedoButton->setEnabled(fImageEnVect->CanRedo());
  fRedoButton->setToolTip("Redo " + fImageEnVect->RedoCaption());
}

void TScanPage::ImageEnMViewImageSelect(int index) {
  // The index may be -1 when nothing is selected; the editor then keeps what it shows.
  if (index < 0 || index >= fImages.ImageCount()) return;
  ShowPage(PrepareShownPage(fImages.Bitmap(index)));
}

QImage TScanPage::ShownPage(const TIEBitmap& page) { return TImageEditor::DisplayImage(ImageFromBitmap(page)); }

void TScanPage::ShowPage(const QImage& page) {
  fImageEnVect->SetImage(page);
  // Undo and redo steps belong to the page they were made on.
  fImageEnVect->ClearSteps();
  UpdateUndoButtons();
}

// The page must already be in fImages, and pages must be appended in rising order, or thumbnails
// and pages no longer share their indexes.
void TScanPage::AppendPage(std::int32_t index) { fImageEnMView->AppendThumbnail(ImageFromBitmap(fImages.Bitmap(index))); }

void TScanPage::dxBarLargeButtonAddClick() {
  const QStringList files = fServices.OpenImages(window());
  if (files.isEmpty()) return;
  // Large pictures take seconds to decode and to scale down: they are read and their thumbnails made off the
  // window's thread, each into pages of its own that join the list once all are read. Cancel stops before
  // the next file.
  struct TImported {
    QString File;
    TIEMultiImage Pages;
    std::vector<QImage> Thumbnails;
    std::string Failure;
  };
  std::list<TImported> imported;
  // The page shown afterwards, the list's first, is made ready for the editor there too, whether it was in
  // the list already or comes with these files: a scan of 5100 x 6600 pixels takes a second to convert.
  QImage shown;
  // Cancel keeps the pictures read so far.
  const TWorkEnd end = TBackgroundWork::Run(
      window(), fServices.ApplicationTitle(), "Importing the pictures...", true, [&](const std::atomic<bool>& cancelled) {
        for (const QString& file : files) {
          if (cancelled) return;
          if (file.isEmpty()) continue;
          TImported& one = imported.emplace_back();
          one.File = file;
          try {
            one.Pages.AppendFromFile(file.toStdString());
            for (std::int32_t i = 0; i < one.Pages.ImageCount(); ++i)
              one.Thumbnails.push_back(TThumbnailList::ThumbnailPicture(ImageFromBitmap(one.Pages.Bitmap(i))));
          } catch (const std::exception& error) {
            // A failure is kept with its own file, so one bad file does not stop the others. If it
            // fails after some pages were read, none of that file's pages join the list.
            one.Failure = error.what();
          }
        }
        // The window takes no input meanwhile, so the list's pages stay as they are.
        if (fImages.ImageCount() > 0) {
          shown = PrepareShownPage(fImages.Bitmap(0));
          return;
        }
        for (const TImported& one : imported)
          if (one.Failure.empty() && one.Pages.ImageCount() > 0) {
            shown = PrepareShownPage(one.Pages.Bitmap(0));
            return;
          }
      });
  if (end == TWorkEnd::WindowClosed) return;
  for (TImported& one : imported) {
    fServices.SetCaption(one.File);
    if (!one.Failure.empty()) {
      fServices.Message(FromQString(QString::fromStdString(one.Failure)), TMessageIcon::Error);
      continue;
    }
    // The pages are moved away here, so nothing may read one.Pages afterwards; the thumbnails were
    // made beforehand for this reason.
    fImages.AppendImages(std::move(one.Pages));
    for (const QImage& thumbnail : one.Thumbnails) fImageEnMView->AppendThumbnail(thumbnail);
  }
  if (fImages.ImageCount() == 0) return;
  fImageEnMView->SetSelectedIndex(0);
  // A cancel seen before the next file returns without preparing a picture, so shown is still
  // null. The first page is then converted here, on the window's thread.
  if (!shown.isNull()) ShowPage(shown);
  else ImageEnMViewImageSelect(0);
}

void TScanPage::dxBarLargeButtonScanClick() {
  // Looking for scanners takes seconds when the network is searched too.
  std::vector<TIEAcquireSource> sources;
  if (TBackgroundWork::Run(window(), fServices.ApplicationTitle(), "Looking for scanners...", false,
                           [&](const std::atomic<bool>&) { sources = ListAcquireSources(); }) == TWorkEnd::WindowClosed)
    return;
  if (sources.empty()) {
    fServices.Message(u"No scanner was found. Check that the scanner is connected and switched on, and that "
                      u"its driver is installed (\"scanimage -L\" lists the scanners that can be used).",
                      TMessageIcon::Information);
    return;
  }
  const std::optional<std::string> source = fServices.ChooseSource(window(), sources);
  if (!source) return;
  // The count is taken before the new pages join: with 3 pages present and 2 scanned, the loop
  // below makes thumbnails for indexes 3 and 4 only.
  const std::int32_t first = fImages.ImageCount();
  // The scanner works off the window's thread, into pages of its own that join the list once it is done.
  TIEMultiImage scanned;
  std::string failure;
  if (TBackgroundWork::Run(window(), fServices.ApplicationTitle(), "Scanning...", false, [&](const std::atomic<bool>&) {
        try {
          AcquireFromSource(*source, scanned);
        } catch (const EIEAcquireError& error) {
          failure = error.what();
        }
      }) == TWorkEnd::WindowClosed)
    return;
  // A failed scan leaves the list as it was; pages that reached scanned before the error go with
  // it.
  if (!failure.empty()) {
    fServices.Message(FromQString(QString::fromStdString(failure)), TMessageIcon::Error);
    return;
  }
  fImages.AppendImages(std::move(scanned));
  for (std::int32_t i = first; i < fImages.ImageCount(); ++i) AppendPage(i);
  if (fImages.ImageCount() == 0) return;
  // Unlike an import, which goes to the first page, a scan keeps the page the user had selected
  // and picks the first only when there was no selection.
  if (fImageEnMView->SelectedIndex() < 0) fImageEnMView->SetSelectedIndex(0);
  ImageEnMViewImageSelect(fImageEnMView->SelectedIndex());
}

void TScanPage::MoveSelected(int to) {
  const int selected = fImageEnMView->SelectedIndex();
  // Targets outside the list are ignored, so Move Up on the first page (to = -1) and Move Down on
  // the last (to = ImageCount()) do nothing, and the commands need no checks of their own for the
  // ends.
  if (selected < 0 || to == selected || to < 0 || to >= fImages.ImageCount()) return;
  fImages.MoveImage(selected, to);
  fImageEnMView->MoveThumbnail(selected, to);
}

void TScanPage::dxBarLargeButtonScanMoveUpClick() { MoveSelected(fImageEnMView->SelectedIndex() - 1); }

void TScanPage::dxBarLargeButtonScanMoveDownClick() {
  if (fImageEnMView->SelectedIndex() >= 0) MoveSelected(fImageEnMView->SelectedIndex() + 1);
}

void TScanPage::dxBarLargeButtonScanTopClick() {
  if (fImageEnMView->SelectedIndex() >= 0) MoveSelected(0);
}

void TScanPage::dxBarLargeButtonBottomClick() {
  if (fImageEnMView->SelectedIndex() >= 0) MoveSelected(fImages.ImageCount() - 1);
}

void TScanPage::ImageEnMViewDragDrop(const std::vector<int>& moved, int insertion) {
  // The order is worked out once, from the number of pages, and applied to pages and thumbnails
  // alike. Working it out separately for each could let them drift apart.
  const std::vector<std::int32_t> order = DroppedOrder(fImages.ImageCount(), moved, insertion);
  fImages.Reorder(order);
  fImageEnMView->ReorderThumbnails(order);
}

void TScanPage::dxBarLargeButtonScanDeleteClick() {
  const int selected = fImageEnMView->SelectedIndex();
  if (selected < 0) return;
  fImages.DeleteImage(selected);
  fImageEnMView->RemoveThumbnail(selected);
  // The selection is read again because removing the thumbnail leaves it to the list which page is
  // selected next. The editor must follow it, or a later edit would write the deleted page's
  // picture over another page.
  if (fImageEnMView->SelectedIndex() >= 0)
    ImageEnMViewImageSelect(fImageEnMView->SelectedIndex());
  else
    ShowPlaceholder();
}

void TScanPage::dxBarLargeButtonScanClearClick() {
  if (fImageEnMView->SelectedIndex() < 0) return;
  fImages.Clear();
  fImageEnMView->ClearThumbnails();
  ShowPlaceholder();
}

void TScanPage::dxBarLargeButtonScanFitImageClick() { fImageEnVect->FitImage(); }

void TScanPage::dxBarLargeButtonScanFitWidthClick() { fImageEnVect->FitWidth(); }

void TScanPage::dxBarLargeButtonEnlargeClick() { fImageEnVect->ZoomIn(); }

void TScanPage::dxBarLargeButtonReduceClick() { fImageEnVect->ZoomOut(); }

void TScanPage::dxBarLargeButtonScan100Click() { fImageEnVect->SetZoom(100); }

// Runs edit on the editor's picture and then stores the result both as the selected page and as
// its thumbnail, so the PDF is written from the edited picture. It relies on the editor showing
// the selected page: whatever picture it holds replaces that page.
void TScanPage::EditSelected(const std::function<void()>& edit) {
  const int selected = fImageEnMView->SelectedIndex();
  if (selected < 0) return;
  edit();
  UpdateUndoButtons();
  fImages.SetBitmap(selected, BitmapFromImage(fImageEnVect->Image()));
  fImageEnMView->SetThumbnail(selected, fImageEnVect->Image());
}

void TScanPage::dxBarLargeButtonRotateACWClick() {
  // A positive angle turns the picture anticlockwise here, and the CW command passes the negative
  // one.
  EditSelected([this] { fImageEnVect->Rotate(90); });
}

void TScanPage::dxBarLargeButtonRotateCWClick() {
  EditSelected([this] { fImageEnVect->Rotate(-90); });
}

void TScanPage::dxBarLargeButtonCropimageClick() {
  if (fImageEnMView->SelectedIndex() < 0) return;
  // The check comes before EditSelected, so a crop without an area neither rewrites the page nor
  // touches its thumbnail.
  if (!fImageEnVect->HasSelection()) {
    fServices.Message(u"Please select an area of the image to crop.", TMessageIcon::Information);
    return;
  }
  EditSelected([this] { fImageEnVect->CropToSelection(); });
}

void TScanPage::dxBarLargeButtonCopyimage2Click() {
  const QImage& image = fImageEnVect->Image();
  QApplication::clipboard()->setImage(fImageEnVect->HasSelection() ? image.copy(fImageEnVect->Selection()) : image);
}

void TScanPage::dxBarLargeButtonClearimageClick() {
  if (fImageEnVect->HasSelection()) fImageEnVect->ClearSelection();
}

void TScanPage::dxBarLargeButtonUndoClick() {
  // Undo goes through EditSelected like any edit, because the stored page and its thumbnail have
  // to go back along with the editor's picture. Redo does the same.
  if (fImageEnVect->CanUndo()) EditSelected([this] { fImageEnVect->Undo(); });
}

void TScanPage::dxBarLargeButtonRedoClick() {
  if (fImageEnVect->CanRedo()) EditSelected([this] { fImageEnVect->Redo(); });
}

bool TScanPage::WritePDF(const std::string& fileName) {
  // The combos were filled from these tables and given a current item in the constructor, so their
  // indexes are valid here. A combo that was emptied would answer -1, which is not a position in
  // the table.
  const TPaperSize& paper = PaperSizes()[static_cast<std::size_t>(dxBarComboPaperSize->currentIndex())];
  const TIOPDFCompression compression =
      Compressions()[static_cast<std::size_t>(dxBarComboCompression->currentIndex())].second;
  // The chosen paper and compression hold for every page, not for the first alone.
  for (std::int32_t i = 0; i < fImages.ImageCount(); ++i) {
    TIOParams& params = fImages.Params(i);
    params.PaperWidth = paper.Width;
    params.PaperHeight = paper.Height;
    params.PDFCompression = compression;
  }
  // Compressing large pages takes seconds: the file is written off the window's thread.
  std::string failure;
  const TWorkEnd end =
      TBackgroundWork::Run(window(), fServices.ApplicationTitle(), "Saving the PDF...", false, [&](const std::atomic<bool>&) {
        TIEMultiImageIO io;
        // The writer gets a pointer to the page's own images, not a copy, so fImages must not
        // change while the work runs. The parameters above are set before it starts for the same
        // reason.
        io.AttachedMView = &fImages;
        try {
          WriteImagesToPDFFile(io, fileName);
        } catch (const std::exception& error) {
          // An empty failure means success below, so an exception without a message needs a text
          // of its own to count as one.
          failure = *error.what() ? error.what() : "the file could not be written";
        }
      });
  // A file written as the window closed is kept, but nothing more is done with it.
  if (end == TWorkEnd::WindowClosed) return false;
  if (failure.empty()) return true;
  fServices.Message(FromQString("The pages could not be saved: " + QString::fromStdString(failure)), TMessageIcon::Error);
  return false;
}

void TScanPage::dxBarLargeButtonSaveClick() {
  if (fImages.ImageCount() == 0) return;
  const std::optional<std::string> folder = fServices.ChooseFolder(window());
  if (!folder) return;
  // The message follows only a completed write; WritePDF has already reported an error itself.
  if (WritePDF(MakeUniqueFileName(AddTrailingBackslash(*folder) + kScanFileName)))
    fServices.Message(u"The pages were saved successfully.", TMessageIcon::Information);
}

std::string TScanPage::MailFileName() const {
  // The parts are the application data folder, a folder named after the application title, and the
  // file name. The path is the same for each mail under one title, whereas Save asks for a unique
  // name.
  return AddTrailingBackslash(AddTrailingBackslash(GetShellFolder("AppData")) + fServices.ApplicationTitle().toStdString()) +
         kScanFileName;
}

void TScanPage::dxBarLargeButtonSendClick() {
  if (fImages.ImageCount() == 0) return;
  const QString title = fServices.ApplicationTitle();
  const std::string fileName = MailFileName();
  // The order matters: the title's folder must exist before the PDF is written into it, and the
  // PDF must be complete before the mail program is given its path.
  if (!ForceFolder(fServices.Message, std::filesystem::path(fileName).parent_path().string())) return;
  if (!WritePDF(fileName)) return;
  const std::string cr = "\r";
  const std::string body = cr + std::string(26, '-') + cr +
                           "Please open the attached document. It was scanned and sent to you using " +
                           title.toStdString() + "." + cr + cr + "Attachment File Type: PDF" + cr +
                           "Number of pages: " + std::to_string(fImages.ImageCount()) + cr +
                           "For more information on our products and solutions, please visit:" + cr +
                           fServices.Homepage();
  // Looking for the mail program and handing it the mail take seconds.
  std::int32_t sent = SUCCESS_SUCCESS;
  // The window is looked up before the work starts, so that the other thread does not walk the
  // widget tree to find it.
  QWidget* const owner = window();
  if (TBackgroundWork::Run(owner, title, "Starting the e-mail program...", false, [&](const std::atomic<bool>&) {
        sent = SendMapiMail(owner, {"subject=Scan from " + title.toStdString(), "body=" + body,
                                       "attachment0=" + fileName});
      }) == TWorkEnd::WindowClosed)
    return;
  // The document is written either way; a mail that could not be handed over says where it is.
  const std::u16string saved = QString::fromStdString(fileName).toStdU16String();
  // This result is reported as a mail program that could not be started, not as a user's cancel.
  // Other results except success get the general message, and success shows none.
  if (sent == MAPI_USER_ABORT)
    fServices.Message(u"No e-mail program could be started. Install a mail client and make it the desktop's "
                      u"program for e-mail; the PDF was saved as " + saved + u".",
                      TMessageIcon::Warning);
  else if (sent != SUCCESS_SUCCESS)
    fServices.Message(u"The e-mail could not be prepared; the PDF was saved as " + saved + u".", TMessageIcon::Warning);
}

}  // namespace pvx
