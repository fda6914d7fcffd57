// The Scan to PDF / JPG to PDF page: page images from a scanner or from files in a thumbnail list, edited in
// the scan editor, written as one PDF into a chosen folder or mailed as an attachment.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/imaging/multi_image.h"
#include "platform/imaging/sane_scanner.h"
#include "workbench/pages/dialog_services.h"

class QAction;
class QComboBox;
class QMenu;

namespace pvx {

class TImageEditor;
class TThumbnailList;

// A paper of the Paper Size combo, in points.
struct TPaperSize {
  const char* Name;
  std::int32_t Width;
  std::int32_t Height;
};

// What the page needs from the window around it; tests answer each without a user.
struct TScanServices {
  // Messages captioned with the application title.
  TMessageFunction Message;
  // The image open dialog: the chosen files, several at once; none when cancelled.
  std::function<QStringList(QWidget* owner)> OpenImages;
  // The folder picker "Please select a folder"; nothing when cancelled.
  std::function<std::optional<std::string>(QWidget* owner)> ChooseFolder;
  // The source-selection dialog over these sources; the chosen source's name, nothing when cancelled.
  std::function<std::optional<std::string>(QWidget* owner, const std::vector<TIEAcquireSource>& sources)>
      ChooseSource;
  // The application title and the configuration's Homepage, read when a mail is made.
  std::function<QString()> ApplicationTitle;
  std::function<std::string()> Homepage;
  // Shows a path in the window caption while files are imported.
  std::function<void(const QString& caption)> SetCaption;
};

// The desktop's image open dialog and source-selection dialog.
QStringList DesktopOpenImages(QWidget* owner);
std::optional<std::string> DesktopChooseSource(QWidget* owner, const std::vector<TIEAcquireSource>& sources);

class TScanPage : public QWidget {
public:
  static const std::vector<TPaperSize>& PaperSizes();
  // The Compression combo's items and the writer's codes they select.
  static const std::vector<std::pair<const char*, TIOPDFCompression>>& Compressions();

  TScanPage(QWidget* parent, TScanServices services);

  TThumbnailList& ImageEnMView() { return *fImageEnMView; }
  TImageEditor& ImageEnVect() { return *fImageEnVect; }
  TIEMultiImage& Images() { return fImages; }
  // The Paper Size and Compression combos, for the ribbon to show.
  QComboBox& PaperSizeCombo() { return *dxBarComboPaperSize; }
  QComboBox& CompressionCombo() { return *dxBarComboCompression; }
  // A ribbon button or menu item on bar that runs the command of this page.
  QAction* AddCommand(QWidget* bar, const QString& caption, void (TScanPage::*command)());
  // The ribbon's Undo and Redo buttons, which UpdateUndoButtons keeps.
  void SetUndoButtons(QAction* undo, QAction* redo);
  // The placeholder picture shown when no page is.
  void SetPlaceholder(const std::string& path) { fPlaceholder = path; }

  // The picture of a page as the editor shows it: converting a page of 5100 x 6600 pixels takes a second.
  static QImage ShownPage(const TIEBitmap& page);
  // What makes that picture; tests replace it to see where pages are converted.
  std::function<QImage(const TIEBitmap& page)> PrepareShownPage = ShownPage;

  bool LoadScanImage(const std::string& path);
  void ShowPlaceholder();
  void UpdateUndoButtons();
  void ImageEnMViewImageSelect(int index);

  void dxBarLargeButtonAddClick();
  void dxBarLargeButtonScanClick();
  void dxBarLargeButtonScanMoveUpClick();
  void dxBarLargeButtonScanMoveDownClick();
  void dxBarLargeButtonScanTopClick();
  void dxBarLargeButtonBottomClick();
  void dxBarLargeButtonScanDeleteClick();
  void dxBarLargeButtonScanClearClick();
  void dxBarLargeButtonScanFitImageClick();
  void dxBarLargeButtonScanFitWidthClick();
  void dxBarLargeButtonEnlargeClick();
  void dxBarLargeButtonReduceClick();
  void dxBarLargeButtonScan100Click();
  void dxBarLargeButtonRotateACWClick();
  void dxBarLargeButtonRotateCWClick();
  void dxBarLargeButtonCropimageClick();
  void dxBarLargeButtonCopyimage2Click();
  void dxBarLargeButtonClearimageClick();
  void dxBarLargeButtonUndoClick();
  void dxBarLargeButtonRedoClick();
  void dxBarLargeButtonSaveClick();
  void dxBarLargeButtonSendClick();
  // Drops the selected thumbnails before the insertion point.
  void ImageEnMViewDragDrop(const std::vector<int>& moved, int insertion);

  // The file Send PDF writes and attaches.
  std::string MailFileName() const;

private:
  void AppendPage(std::int32_t index);
  // Shows the picture of a page in the editor, without the undo and redo steps of another.
  void ShowPage(const QImage& page);
  void MoveSelected(int to);
  // Writes the pages with the chosen paper size and compression on every one; false after telling why, or when
  // the window was closed meanwhile.
  bool WritePDF(const std::string& fileName);
  // Runs an edit of the selected page and puts the result back into its thumbnail.
  void EditSelected(const std::function<void()>& edit);

  TScanServices fServices;
  TThumbnailList* fImageEnMView;
  TImageEditor* fImageEnVect;
  QComboBox* dxBarComboPaperSize;
  QComboBox* dxBarComboCompression;
  QMenu* dxRibbonPopupMenu;
  QAction* fUndoButton = nullptr;
  QAction* fRedoButton = nullptr;
  std::string fPlaceholder;
  TIEMultiImage fImages;
};

}  // namespace pvx
