/*
 * Fills a plain-text window by recognising a picture, then lets its text be cleaned, copied, saved
 * or exported. The work handed to TBackgroundWork::Run makes the picture, cuts out and converts
 * the wanted area and recognises it, leaving its outcome in two locals; the widget is touched only
 * after Run has returned. Text() and SetText() translate between the widget's LF lines and the CR
 * LF text the other commands use.
 */
#include "workbench/pages/ocr_page.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>

#include "platform/imaging/pictures_on_this_thread.h"
#include "platform/imaging/recognition_plugin.h"
#include "workbench/pages/background_work.h"
#include "workbench/pages/output_folder.h"
#include "workbench/pages/word_export.h"
#include "workbench/util/util_funcs.h"

namespace pvx {

// Copies character by character, so "a\r\nb" gives "a b" and two breaks in a row give two blanks.
// The result is never longer than the text, which makes the one reserve enough.
std::u16string RemoveLineBreaks(const std::u16string& text) {
  std::u16string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound is tested before the next character is read, so a CR at the very end is copied
    // like any other character.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      result += u' ';
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

TOCRPage::TOCRPage(QWidget* parent, TOCRServices services)
    : QWidget(parent), fServices(std::move(services)), fMemoDoc(new QPlainTextEdit(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fMemoDoc);
  QFont font("Tahoma");
  font.setPointSize(10);
  fMemoDoc->setFont(font);
  fMemoDoc->setLineWrapMode(QPlainTextEdit::NoWrap);
  fMemoDoc->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  fMemoDoc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// The widget hands out LF between lines. RemoveLineBreaks replaces only CR LF pairs, so it depends
// on this conversion to find any.
std::u16string TOCRPage::Text() const { return fMemoDoc->toPlainText().replace('\n', "\r\n").toStdU16String(); }

void TOCRPage::SetText(const std::u16string& text) {
  // The pair comes first in the pattern: "a\r\nb" becomes two lines, where matching a lone CR
  // first would leave an empty line between them.
  fMemoDoc->setPlainText(QString::fromStdU16String(text).replace(QRegularExpression("\r\n|\r"), "\n"));
}

QImage TOCRPage::RecognitionRows(const QImage& picture, const QRect& area, const std::atomic<bool>& cancelled) {
  return ConvertOnThisThread(picture, QImage::Format_RGB888, area, &cancelled);
}

void TOCRPage::PrepareOCR(TOCRObject& ocr) {
  ocr.SetLayout(0, 0);
  ocr.SetResolution(0, 0);
}

void TOCRPage::dxBarLargeButtonOCRClick(std::shared_ptr<TOCRObject> ocr,
                                        const std::function<TOCRInput(const std::atomic<bool>& cancelled)>& input) {
  if (!ocr) return;
  // Unset means nothing was recognised, as with a null picture, and the window is left alone. A
  // set but empty string is a result and does empty the window.
  std::optional<std::u16string> text;
  std::string failure;
  const TWorkEnd end = TBackgroundWork::Run(
      fServices.Context.Owner, "OCR", "Recognising the text...", true, [&](const std::atomic<bool>& cancelled) {
        try {
          const TOCRInput in = input(cancelled);
          if (in.Picture.isNull() || cancelled) return;
          // A selection reaching over the edge is clipped: 20 pixels wide from x = 90 in a picture
          // 100 wide leaves 10. One wholly outside leaves nothing and is reported as an error.
          const QRect area = in.Selection.isEmpty() ? in.Picture.rect() : in.Selection & in.Picture.rect();
          if (area.isEmpty()) throw EOCRError("the area to recognise lies outside the image");
          const QImage rows = PrepareRows(in.Picture, area, cancelled);
          if (rows.isNull()) return;
          PrepareOCR(*ocr);
          // The rows hold the area alone, so the rectangle starts at 0, 0 and not at the
          // selection's corner. The row length is passed separately because rows can be padded: 10
          // pixels take 30 bytes, yet a QImage usually gives them 32.
          text = ocr->Recognize(rows.constBits(), rows.width(), rows.height(), rows.bytesPerLine(),
                                {0, 0, rows.width(), rows.height()}, 0, &cancelled)
                     ->Text();
        } catch (const std::exception& error) {
          // An empty failure string means success below, so an exception without a text gets one
          // here; otherwise it would pass unnoticed.
          failure = *error.what() ? error.what() : "The text could not be recognised.";
        }
      });
  if (end != TWorkEnd::Finished) return;  // cancelled: the text window keeps its text
  if (!failure.empty()) {
    fServices.Context.Message(QString::fromStdString(failure).toStdU16String(), TMessageIcon::Error);
    return;
  }
  if (text) SetText(*text);
}

void TOCRPage::dxBarLargeButtonSaveTextClick() {
  TFileDialogRequest request;
  request.Filter = u"Text Files (*.txt)|*.txt";
  request.Save = true;
  std::optional<std::u16string> chosen = fServices.Context.FileDialog(fServices.Context.Owner, request);
  if (!chosen) return;
  // The dialog's default extension: a name without one gets ".txt".
  if (std::filesystem::path(QString::fromStdU16String(*chosen).toStdString()).extension().empty()) *chosen += u".txt";
  const std::string path = QString::fromStdU16String(*chosen).toStdString();
  // Asked after the extension is added, so the question concerns the file that will be written. No
  // and Cancel both end the command.
  if (std::filesystem::exists(path) &&
      fServices.Confirm(u"OK to overwrite " + *chosen) != QMessageBox::Yes)
    return;
  // UTF-8, as PDF to TXT writes: a code page would lose every character outside it.
  const QString plain = fMemoDoc->toPlainText();
  QByteArray bytes;
  // Splitting an empty text yields one empty line, which would write a lone CR LF; the test makes
  // the file empty instead. Unlike Text(), the last line is ended too: "a\nb" is saved as
  // "a\r\nb\r\n".
  if (!plain.isEmpty())
    for (const QString& line : plain.split('\n')) bytes += line.toUtf8() + "\r\n";
  WriteOutputFile(fServices.Context, path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void TOCRPage::dxBarLargeButtonClearTextWindowClick() { fMemoDoc->clear(); }

void TOCRPage::dxBarLargeButtonRemoveLineBreaksClick() { SetText(RemoveLineBreaks(Text())); }

void TOCRPage::dxBarLargeButtonCopyallClick() {
  // copy() takes only the selection, so everything is selected first and stays selected
  // afterwards.
  fMemoDoc->selectAll();
  fMemoDoc->copy();
}

void TOCRPage::dxBarLargeButtonExportTextClick() { ExportTextToWordProcessor(fServices.Context, Text()); }

}  // namespace pvx
