#include "platform/os/word_processor.h"

#include "platform/os/desktop_shell.h"
#include "platform/os/process.h"

namespace pvx {

bool WordProcessorInstalled() {
  return AnyOnPath({"lowriter"}) ||
         (AnyOnPath({"xdg-open"}) && (DesktopHandles("application/rtf") || DesktopHandles("text/rtf")));
}

bool OpenInWordProcessor(const std::string& documentPath) {
  // "-n" opens the file as a template: the user gets a new document that is not yet saved anywhere.
  if (StartDetachedProcess({"lowriter", "-n", documentPath})) return true;
  return (DesktopHandles("application/rtf") || DesktopHandles("text/rtf")) && OpenWithDesktop(documentPath);
}

}  // namespace pvx
