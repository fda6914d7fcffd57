/*
 * Turns UTF-16 text into RTF, writes it to a temporary file and has the word processor open that
 * file. HandTextToWordProcessor does the work and answers a failure text, empty on success;
 * ExportTextToWordProcessor shows that text to the user. CheckWordProcessor is a separate step for
 * callers to take beforehand, as the export does not call it.
 */
#include "workbench/pages/word_export.h"

#include <QDir>
#include <QTemporaryFile>
#include <cstdint>

#include "platform/os/word_processor.h"
#include "workbench/pages/background_work.h"

namespace pvx {

namespace {

constexpr char16_t kNoWordProcessor[] =
    u"No word processor could be started: install LibreOffice Writer or a program that opens RTF documents.";

}  // namespace

std::string RtfDocument(const std::u16string& text) {
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    switch (unit) {
      case u'\\': rtf += "\\\\"; break;
      case u'{': rtf += "\\{"; break;
      case u'}': rtf += "\\}"; break;
      case u'\t': rtf += "\\tab "; break;
      case u'\r':
        if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        [[fallthrough]];
      case u'\n': rtf += "\\par\n"; break;
      // Other control characters below 0x20 are dropped. U+FF01 is 65281, beyond the signed range,
      // and is written as -255.
      default:
        if (unit >= 0x20 && unit < 0x80) {
          rtf += static_cast<char>(unit);
        } else if (unit >= 0x80) {
          // RTF counts Unicode escapes as signed 16-bit numbers; "?" stands in for readers without Unicode.
          rtf += "\\u" + std::to_string(static_cast<std::int16_t>(unit)) + "?";
        }
    }
  }
  return rtf + "}";
}

std::u16string HandTextToWordProcessor(const std::u16string& text) {
  // The document stays after the command: the word processor reads it once it has started.
  QTemporaryFile file(QDir::tempPath() + "/pdf-text-XXXXXX.rtf");
  file.setAutoRemove(false);
  const std::string rtf = RtfDocument(text);
  if (!file.open() || file.write(rtf.data(), static_cast<qint64>(rtf.size())) != static_cast<qint64>(rtf.size())) {
    file.remove();
    return u"The text could not be written into a temporary document.";
  }
  // Closing flushes the buffered bytes, so the other process finds the whole document.
  file.close();
  if (OpenInWordProcessor(file.fileName().toStdString())) return {};
  file.remove();
  return kNoWordProcessor;
}

bool CheckWordProcessor(const TPageContext& context, const QString& title) {
  bool installed = false;
  if (TBackgroundWork::Run(context.Owner, title, "Looking for a word processor...", false,
                           [&installed](const std::atomic<bool>&) { installed = WordProcessorInstalled(); }) ==
      TWorkEnd::WindowClosed)
    return false;
  // A closed window has already returned false without a message, so false does not always mean
  // that no word processor is installed.
  if (installed) return true;
  context.Message(kNoWordProcessor, TMessageIcon::Error);
  return false;
}

void ExportTextToWordProcessor(const TPageContext& context, const std::u16string& text) {
  const std::u16string failure = HandTextToWordProcessor(text);
  if (!failure.empty()) context.Message(failure, TMessageIcon::Error);
}

}  // namespace pvx
