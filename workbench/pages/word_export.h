// Text handed to the desktop's word processor as a new document: written into a temporary RTF document
// that the word processor opens.
#pragma once

#include <QString>
#include <string>

#include "workbench/pages/dialog_services.h"

namespace pvx {

// The text as an RTF document: one paragraph per line, characters outside ASCII as Unicode escapes.
std::string RtfDocument(const std::u16string& text);

// True when a word processor is installed; otherwise tells the user, before any work is done for it. Asking
// the desktop takes seconds: it is asked off the window's thread, behind a progress dialog of that title.
bool CheckWordProcessor(const TPageContext& context, const QString& title);

// Opens the text in the word processor; when nothing can open it, answers why and leaves no file behind
// (an empty answer when it was handed over). Touches no window, so it may run off the window's thread.
std::u16string HandTextToWordProcessor(const std::u16string& text);

// Opens the text in the word processor; when nothing can open it, says so and leaves no file behind.
void ExportTextToWordProcessor(const TPageContext& context, const std::u16string& text);

}  // namespace pvx
