// Text typed into the desktop's word processor: the text becomes a temporary RTF document that the word
// processor opens as a new, unsaved-looking document.
#pragma once

#include <string>

namespace pvx {

// The text as an RTF document: lines become paragraphs, characters beyond ASCII Unicode escapes.
std::string TextToRtf(const std::u16string& text);

enum class TWordProcessorExport { Opened, CannotWrite, NoWordProcessor };

// Writes the text to a temporary RTF file and opens it in LibreOffice Writer, or else with the desktop's
// opener. Leaves no file behind when nothing could open it.
TWordProcessorExport ExportTextToWordProcessor(const std::u16string& text);

// The message that tells the user why an export failed; empty for Opened.
std::u16string WordProcessorExportMessage(TWordProcessorExport result);

}  // namespace pvx
