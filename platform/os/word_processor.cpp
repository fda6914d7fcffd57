#include "platform/os/word_processor.h"

#include "platform/os/desktop_shell.h"
#include "platform/os/process.h"

namespace pvx {

namespace {

// Whether the desktop names an application for RTF documents, under either of their types: without one its
// opener would hand the document to a web browser.
bool DesktopOpensRTF() { return DesktopHandles("application/rtf") || DesktopHandles("text/rtf"); }

}  // namespace

bool WordProcessorInstalled() { return AnyOnPath({"lowriter"}) || (AnyOnPath({"xdg-open"}) && DesktopOpensRTF()); }

bool OpenInWordProcessor(const std::string& documentPath) {
  // "-n" opens the file as a template: the user gets a new document that is not yet saved anywhere.
  if (StartDetachedProcess({"lowriter", "-n", documentPath})) return true;
  return DesktopOpensRTF() && OpenWithDesktop(documentPath);
}

}  // namespace pvx
