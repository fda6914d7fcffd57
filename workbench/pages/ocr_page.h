// The OCR page's text window and its commands: recognising the text of a picture through the recognition
// plug-in, saving, cleaning, copying and exporting that text.
#pragma once

#include <QImage>
#include <QMessageBox>
#include <QRect>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "workbench/pages/dialog_services.h"

class QPlainTextEdit;

namespace pvx {

class TOCRObject;

// The text with every CR LF pair replaced by one blank; a lone CR or LF stays.
std::u16string RemoveLineBreaks(const std::u16string& text);

// What recognition reads: a picture, and the rectangle of it to read (empty for the whole picture).
struct TOCRInput {
  QImage Picture;
  QRect Selection;
};

struct TOCRServices {
  TPageContext Context;
  // A Yes / No / Cancel question captioned with the application title.
  std::function<QMessageBox::StandardButton(const std::u16string& question)> Confirm;
};

class TOCRPage : public QWidget {
public:
  TOCRPage(QWidget* parent, TOCRServices services);

  QPlainTextEdit& MemoDoc() { return *fMemoDoc; }
  // The window's lines, each but the last followed by CR LF.
  std::u16string Text() const;
  // The window's lines become those of the text (split at CR LF, CR or LF).
  void SetText(const std::u16string& text);

  // The two setting calls of the OCR object, each with (0, 0).
  static void PrepareOCR(TOCRObject& ocr);
  // The rows that recognition reads: the area of the picture in three bytes a pixel, as the plug-in reads
  // them, converted a band at a time so that a Cancel is seen while a picture of 600 DPI converts; a null
  // picture once cancelled.
  static QImage RecognitionRows(const QImage& picture, const QRect& area, const std::atomic<bool>& cancelled);
  // What makes them, off the window's thread; tests replace it to see how.
  std::function<QImage(const QImage& picture, const QRect& area, const std::atomic<bool>& cancelled)> PrepareRows =
      RecognitionRows;
  // Recognises the selection of the picture that input makes, or the whole picture without one, into the
  // text window. Making the picture (a page rendered at reading resolution can take seconds) and recognition
  // run off the window's thread behind a progress dialog whose Cancel stops them and leaves the text window
  // as it was. Tells the user when the plug-in fails; the text window then keeps its text.
  // input is handed the work's cancel flag, which it may look at while it makes the picture.
  void dxBarLargeButtonOCRClick(std::shared_ptr<TOCRObject> ocr,
                                const std::function<TOCRInput(const std::atomic<bool>& cancelled)>& input);
  void dxBarLargeButtonSaveTextClick();
  void dxBarLargeButtonClearTextWindowClick();
  void dxBarLargeButtonRemoveLineBreaksClick();
  void dxBarLargeButtonCopyallClick();
  void dxBarLargeButtonExportTextClick();

private:
  TOCRServices fServices;
  QPlainTextEdit* fMemoDoc;
};

}  // namespace pvx
