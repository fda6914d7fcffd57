/*
 * Converts UTF-16 text to RTF, writes it to a uniquely named temporary file and starts the first
 * opener that launches. The outcome is an enum value that WordProcessorExportMessage turns into
 * text, so nothing here shows a window. The file is kept only when an opener started, because that
 * process reads it on its own time.
 */
#include "workbench/pages/word_processor_export.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/file_names.h"
#include "platform/os/process.h"

namespace pvx {

std::string TextToRtf(const std::u16string& text) {
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs20 ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      // CR LF is one line break; a lone CR or LF is one too.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      rtf += "\\par\n";
    } else if (c == u'\\' || c == u'{' || c == u'}') {
      rtf += '\\';
      rtf += static_cast<char>(c);
    } else if (c == u'\t') {
      rtf += "\\tab ";
    } else if (c < 0x20) {
      // Control characters other than tab and line breaks are left out.
      continue;
    } else if (c < 0x80) {
      rtf += static_cast<char>(c);
    } else {
      // RTF takes a signed 16-bit code and a stand-in for readers without Unicode.
      rtf += "\\u" + std::to_string(static_cast<std::int16_t>(c)) + "?";
    }
  }
  return rtf + "}";
}

TWordProcessorExport ExportTextToWordProcessor(const std::u16string& text) {
  std::string path = TempFolder() + "Document_XXXXXX.rtf";
  // The 4 is the length of ".rtf", which must stay behind the X's. The call creates the file and
  // writes the chosen name into path, so path is the real file name from here on.
  const int descriptor = ::mkstemps(path.data(), 4);
  if (descriptor < 0) return TWordProcessorExport::CannotWrite;
  const std::string rtf = TextToRtf(text);
  bool written = true;
  for (std::size_t done = 0; written && done < rtf.size();) {
    // A write may take only part of the data, so the loop goes on from done; a count of 0 or -1
    // ends it as a failure.
    const ssize_t count = ::write(descriptor, rtf.data() + done, rtf.size() - done);
    written = count > 0;
    if (written) done += static_cast<std::size_t>(count);
  }
  // close comes first in the expression so that the descriptor is released even after a failed
  // write, and an error from close counts as a failure too.
  written = ::close(descriptor) == 0 && written;
  if (!written) {
    std::remove(path.c_str());
    return TWordProcessorExport::CannotWrite;
  }
  const std::vector<std::vector<std::string>> openers = {{"lowriter", path}, {"libreoffice", "--writer", path},
                                                          {"xdg-open", path}};
  for (const std::vector<std::string>& opener : openers)
    if (StartDetachedProcess(opener)) return TWordProcessorExport::Opened;
  std::remove(path.c_str());
  return TWordProcessorExport::NoWordProcessor;
}

std::u16string WordProcessorExportMessage(TWordProcessorExport result) {
  switch (result) {
    case TWordProcessorExport::Opened: return u"";
    case TWordProcessorExport::CannotWrite: return u"The text could not be written to a temporary document.";
    case TWordProcessorExport::NoWordProcessor:
      return u"No word processor was found to open the text. Please install LibreOffice Writer.";
  }
  return u"";
}

}  // namespace pvx
