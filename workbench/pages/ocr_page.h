// The OCR page's text window and its commands: recognising the text of a picture through the recognition
// plug-in, saving, cleaning, copying and exporting that text.
#pragma once

#include <QImage>
#include <QMessageBox>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "workbench/pages/background_work.h"
#include "workbench/pages/dialog_services.h"

class QPlainTextEdit;

namespace pvx {

class TOCRObject;

// The text with every CR LF pair replaced by one blank; a lone CR or LF stays.
std::u16string RemoveLineBreaks(const std::u16string& text);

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
  // Recognises the selection of the picture, or the whole picture without one, into the text window.
  // Recognition runs off the window's thread behind a progress dialog whose Cancel leaves the text window
  // as it was. Tells the user when the plug-in fails; the text window then keeps its text.
  void dxBarLargeButtonOCRClick(std::shared_ptr<TOCRObject> ocr, const QImage& picture, const QRect& selection);
  void dxBarLargeButtonSaveTextClick();
  void dxBarLargeButtonClearTextWindowClick();
  void dxBarLargeButtonRemoveLineBreaksClick();
  void dxBarLargeButtonCopyallClick();
  void dxBarLargeButtonExportTextClick();

private:
  TOCRServices fServices;
  QPlainTextEdit* fMemoDoc;
  // A cancelled recognition runs on to its end (the plug-in cannot be interrupted); the next one waits for
  // it, since the OCR object serves one recognition at a time.
  TBackgroundWork fRecognition;
};

}  // namespace pvx
