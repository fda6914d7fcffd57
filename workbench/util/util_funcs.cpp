/*
 * Provides small helpers for paths, mail, user folders, the folder picker and the busy cursor. The
 * path helpers split at the last "/" and at the last "." of the name, and MakeUniqueFileName joins
 * those parts again around a number. SendMapiMail reads its fields into a draft, hands it to the
 * mail composer and maps the outcome to a MAPI code. BeginBusy and EndBusy must be paired; they
 * share a plain counter without locking.
 */
#include "workbench/util/util_funcs.h"

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <string_view>

#include "platform/os/desktop_shell.h"
#include "platform/os/user_folders.h"
#include "platform/ui/screen_cursor.h"

namespace pvx {

namespace {

std::int32_t gBusyCount = 0;

std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // The slash stays with the folder, so "/a/b.txt" gives "/a/" and FileNamePart can cut exactly
  // that many characters.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNamePart(const std::string& path) { return path.substr(FolderPart(path).size()); }

// From the last "." of the file-name part, the dot included; empty without one.
std::string ExtensionOf(const std::string& path) {
  // Only the name is searched, so the dot in "/a.d/readme" does not count. A name such as
  // ".profile" is all extension, and RemoveFileExt leaves nothing of it.
  const std::string name = FileNamePart(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Anything at the path counts, a dangling link included, so that no name in use is handed out.
bool PathIsTaken(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

std::string NumberedVariant(const std::string& path, int number) {
  // "/d/a.pdf" with number 2 becomes "/d/a(2).pdf".
  return AddTrailingBackslash(FolderPart(path)) + RemoveFileExt(FileNamePart(path)) + "(" + std::to_string(number) +
         ")" + ExtensionOf(path);
}

// The value of a "name=value" line, names compared with ASCII case folding as the original string lists do.
std::string FieldValue(const TMailFields& fields, std::string_view name) {
  for (const std::string& line : fields) {
    const std::size_t equals = line.find('=');
    // Equal lengths guarantee that the line has enough characters for the comparison below. A line
    // without "=" gives npos and is skipped.
    if (equals != name.size()) continue;
    const bool same = std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
      const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
      return fold(a) == fold(b);
    });
    // The first matching line wins, and its value may itself contain "=".
    if (same) return line.substr(equals + 1);
  }
  return "";
}

}  // namespace

std::string GetConfigFileName() { return ExecutableFolder() + "iecore.dll"; }

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

bool IsTrueText(const std::string& text) { return text == "True"; }

std::string ComplementText(const std::string& text) {
  std::string result = text;
  // The complement is computed as an int; the cast keeps its low byte, so 0x41 becomes 0xBE.
  for (char& c : result) c = static_cast<char>(~static_cast<unsigned char>(c));
  return result;
}

void ShellOpen(const std::string& target) { OpenWithDesktop(target); }

std::int32_t SendMapiMail(TWindowHandle, const TMailFields& fields) {
  TMailDraft draft;
  draft.Recipient = FieldValue(fields, "to");
  draft.Subject = FieldValue(fields, "subject");
  draft.Body = FieldValue(fields, "body");
  // Bounded by the field count: every attachment needs a line of its own.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::string path = FieldValue(fields, "attachment" + std::to_string(i));
    // Numbering has to be gapless from 0: with only attachment0 and attachment2 given, the second
    // is not sent.
    if (path.empty()) break;
    draft.Attachments.push_back(std::move(path));
  }
  switch (ComposeMail(draft)) {
    case TMailResult::Sent: return SUCCESS_SUCCESS;
    case TMailResult::ComposerMissing: return MAPI_USER_ABORT;
    case TMailResult::AttachmentMissing: return MAPI_E_ATTACHMENT_NOT_FOUND;
    case TMailResult::Failed: break;
  }
  return MAPI_E_FAILURE;
}

// The extension is always a tail of the path, so the subtraction cannot go below zero.
std::string RemoveFileExt(const std::string& path) { return path.substr(0, path.size() - ExtensionOf(path).size()); }

std::string MakeUniqueFileName(const std::string& path) {
  if (!PathIsTaken(path)) return path;
  constexpr int kLastNumber = 32767;
  for (int i = 1; i <= kLastNumber; ++i) {
    std::string variant = NumberedVariant(path, i);
    // The name is not reserved: until the caller creates the file, another call can answer the
    // same one.
    if (!PathIsTaken(variant)) return variant;
  }
  return NumberedVariant(path, kLastNumber + 1);
}

std::string GetShellFolder(const std::string& valueName) {
  std::string folder;
  if (valueName == "AppData")
    folder = UserFolder(TUserFolder::AppData);
  else if (valueName == "Personal")
    folder = UserFolder(TUserFolder::Documents);
  else if (valueName == "My Music")
    folder = UserFolder(TUserFolder::Music);
  return folder.empty() ? "/" : folder;
}

std::int32_t BrowseFolderCallback(TFolderPicker& picker, TFolderPickerMessage message, const std::string& parameter,
                                  const std::string& data) {
  switch (message) {
    case TFolderPickerMessage::Initialized:
      picker.SetSelection(data);
      break;
    case TFolderPickerMessage::SelectionChanged:
      picker.SetStatusText(parameter);
      if (parameter.empty()) picker.EnableOK(false);
      break;
  }
  return 0;
}

bool BrowseForFolder(TWindowHandle owner, std::string& folder, const std::string& title, const std::string& root) {
  // PickFolder receives folder as its output, so the callback works from a copy of the starting
  // value.
  const std::string initial = folder;
  const auto callback = [&initial](TFolderPicker& picker, TFolderPickerMessage message, const std::string& path) {
    BrowseFolderCallback(picker, message, path, initial);
  };
  return PickFolder(owner, title, root, callback, folder);
}

std::string AddTrailingBackslash(const std::string& text) {
  // Keeping an empty text empty matters to NumberedVariant: "a.txt" becomes "a(1).txt" and not
  // "/a(1).txt".
  if (text.empty() || text.back() == '/') return text;
  return text + '/';
}

void BeginBusy() {
  ++gBusyCount;
  SetScreenCursor(TCursor::crHourGlass);
}

void EndBusy() {
  // Without this stop an unmatched call would leave -1. The next pair would then count to 0 and
  // back to -1, and the hourglass would stay.
  if (gBusyCount <= 0) return;
  if (--gBusyCount == 0) SetScreenCursor(TCursor::crDefault);
}

std::int64_t FileSizeOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return -1;
  // Something that exists but is no regular file, such as a folder, has size 0. stat follows
  // links, so a dangling link gives -1.
  return S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0;
}

TDateTime FileDateOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return 0;
  return LocalDateTimeOf(static_cast<std::int64_t>(info.st_mtim.tv_sec));
}

bool IsPDFExt(const std::string& extension) {
  // The dot belongs to the extension, so "pdf" alone is refused.
  if (extension.size() != 4) return false;
  std::string lower = extension;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return lower == ".pdf";
}

}  // namespace pvx
