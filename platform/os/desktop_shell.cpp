#include "platform/os/desktop_shell.h"

#include "platform/os/process.h"

#include <cctype>
#include <cstdlib>

namespace pvx {

namespace {

// xdg-email's exit statuses.
constexpr int kEmailFileMissing = 2;
constexpr int kEmailToolMissing = 3;

// A mailto: address with every byte outside the unreserved set and "@" escaped, so that an address cannot
// add header fields of its own.
std::string MailtoOf(const std::string& address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "mailto:";
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '@';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0x0F];
    }
  }
  return uri;
}

// The scheme of an address in lower case ("https"), or empty for a path.
std::string SchemeOf(const std::string& target) {
  const std::size_t colon = target.find(':');
  if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(target[0]))) return {};
  std::string scheme;
  for (const char c : target.substr(0, colon)) {
    const auto byte = static_cast<unsigned char>(c);
    if (!std::isalnum(byte) && c != '+' && c != '-' && c != '.') return {};
    scheme += static_cast<char>(std::tolower(byte));
  }
  return scheme;
}

}  // namespace

bool DesktopCanOpen(const std::string& target) {
  if (!AnyOnPath({"xdg-open"})) return false;
  const std::string scheme = SchemeOf(target);
  if (scheme.empty() || scheme == "file" || DesktopHandles("x-scheme-handler/" + scheme)) return true;
  if (scheme != "http" && scheme != "https") return false;
  // The browsers xdg-open tries when the desktop names none: $BROWSER, then its own list.
  const char* browser = std::getenv("BROWSER");
  return (browser && *browser) || AnyOnPath({"x-www-browser", "www-browser", "firefox", "iceweasel", "seamonkey",
                                             "mozilla", "epiphany", "konqueror", "chromium", "chromium-browser",
                                             "google-chrome", "links2", "elinks", "links", "lynx", "w3m"});
}

bool AnyOnPath(const std::vector<std::string>& programs) {
  std::vector<std::string> arguments{"/bin/sh", "-c",
                                     "for p; do command -v \"$p\" >/dev/null 2>&1 && exit 0; done; exit 1", "sh"};
  arguments.insert(arguments.end(), programs.begin(), programs.end());
  return RunProcess(arguments) == 0;
}

bool OpenWithDesktop(const std::string& target) { return StartDetachedProcess({"xdg-open", target}); }

bool DesktopHandles(const std::string& mimeType) {
  return RunProcess({"/bin/sh", "-c", "test -n \"$(xdg-mime query default \"$1\" 2>/dev/null)\"", "sh", mimeType}) == 0;
}

TMailResult ComposeMail(const TMailDraft& draft) {
  if (!DesktopHandles("x-scheme-handler/mailto")) return TMailResult::ComposerMissing;
  std::vector<std::string> arguments{"xdg-email", "--utf8"};
  if (!draft.Subject.empty()) arguments.insert(arguments.end(), {"--subject", draft.Subject});
  if (!draft.Body.empty()) arguments.insert(arguments.end(), {"--body", draft.Body});
  for (const std::string& attachment : draft.Attachments) arguments.insert(arguments.end(), {"--attach", attachment});
  if (!draft.Recipient.empty()) arguments.push_back(MailtoOf(draft.Recipient));
  switch (RunProcess(arguments)) {
    case 0: return TMailResult::Sent;
    case -1:
    case kEmailToolMissing: return TMailResult::ComposerMissing;
    case kEmailFileMissing: return TMailResult::AttachmentMissing;
    default: return TMailResult::Failed;
  }
}

}  // namespace pvx
