// Handing a document to the desktop's word processor: LibreOffice Writer when it is installed, as a new
// untitled document made from the file, else whatever the desktop opens the file with.
#pragma once

#include <string>

namespace pvx {

// Whether a program that OpenInWordProcessor would start is installed; asks nothing of the user.
bool WordProcessorInstalled();

// Starts the word processor on the document without waiting; false when no program could be started.
bool OpenInWordProcessor(const std::string& documentPath);

}  // namespace pvx
