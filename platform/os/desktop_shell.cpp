#include "platform/os/desktop_shell.h"

#include "platform/os/process.h"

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

}  // namespace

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
