// The desktop's shell services: opening a file, folder or address with the preferred application
// (xdg-open), and handing a mail to the user's mail composer (xdg-email). Texts are UTF-8.
#pragma once

#include <string>
#include <vector>

namespace pvx {

// Opens the target without waiting; false when the desktop's opener is not installed.
bool OpenWithDesktop(const std::string& target);

// Whether opening the target can show anything: the opener is installed and, for an address ("https:",
// "mailto:"), the desktop names an application for its scheme or, for a web page, a web browser that the
// opener falls back on is installed. Files and folders need the opener only.
bool DesktopCanOpen(const std::string& target);

// True when any of the programs is found on PATH.
bool AnyOnPath(const std::vector<std::string>& programs);

// Whether the desktop names an application for the type ("application/rtf", "x-scheme-handler/mailto").
// Without one, the opener hands the target to a web browser, which shows nothing useful.
bool DesktopHandles(const std::string& mimeType);

struct TMailDraft {
  std::string Recipient;  // an address, or empty to let the user choose in the composer
  std::string Subject;
  std::string Body;
  std::vector<std::string> Attachments;  // paths of files
};

enum class TMailResult { Sent, ComposerMissing, AttachmentMissing, Failed };

// Opens the composer with the draft and waits until the composer has taken it.
TMailResult ComposeMail(const TMailDraft& draft);

}  // namespace pvx
