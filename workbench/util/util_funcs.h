// Free routines that both programs share: configuration path and line transform, shell open and mail,
// file names, the user's folders, the folder picker, the busy cursor, file size and date. Paths are UTF-8
// with "/" as the only separator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/local_time.h"
#include "platform/ui/folder_picker.h"
#include "platform/ui/window_handle.h"

namespace pvx {

// The folder of the running executable followed by "iecore.dll".
std::string GetConfigFileName();

// Writes past a file-size limit (set by some shells and quota setups) fail with EFBIG, as on a full disk,
// where the limit's signal would end the program without a word; each program calls this first.
void IgnoreFileSizeSignal();

// True only for exactly "True".
bool IsTrueText(const std::string& text);

// Every byte complemented; its own inverse.
std::string ComplementText(const std::string& text);

// Opens a file, folder, web address or "mailto:" address with the desktop's preferred application. Failure
// is not reported: the callers have nothing to say about it.
void ShellOpen(const std::string& target);

// Simple MAPI results that the mail routine gives.
constexpr std::int32_t SUCCESS_SUCCESS = 0;
constexpr std::int32_t MAPI_USER_ABORT = 1;
constexpr std::int32_t MAPI_E_FAILURE = 2;
constexpr std::int32_t MAPI_E_ATTACHMENT_NOT_FOUND = 11;

// Mail fields as "name=value" lines: "to", "subject", "body", "attachment0", "attachment1", ... A name with
// an empty value counts as absent; attachments end at the first index without a value.
using TMailFields = std::vector<std::string>;

// Hands one mail to the user's mail composer and answers its Simple MAPI result: 0 when the composer took
// it, 1 (as when the mail library cannot be bound) when there is no composer.
std::int32_t SendMapiMail(TWindowHandle owner, const TMailFields& fields);

// The path less the extension of its file-name part ("." included).
std::string RemoveFileExt(const std::string& path);

// The path when nothing exists there, else the first free "stem(i).ext" for i = 1 ... 32767; past that the
// variant numbered 32768, unchecked.
std::string MakeUniqueFileName(const std::string& path);

// The user's shell folder of that Windows value name ("AppData", "Personal", "My Music"); "/" when the name
// is unknown or the folder cannot be placed.
std::string GetShellFolder(const std::string& valueName);

// Shows the folder picker rooted at root (the whole file system when empty), opening on folder. True, with
// the chosen path in folder, when the user picked one; folder unchanged when cancelled. Only folders of
// the file system can be picked.
bool BrowseForFolder(TWindowHandle owner, std::string& folder, const std::string& title, const std::string& root);

// The picker's callback: on opening it selects data (the initial folder); on a new selection it shows the
// item's path as status and disables OK when the item is no folder of the file system. Always 0.
std::int32_t BrowseFolderCallback(TFolderPicker& picker, TFolderPickerMessage message, const std::string& parameter,
                                  const std::string& data);

// The text followed by "/" unless it ends in "/" already. An empty text stays empty.
std::string AddTrailingBackslash(const std::string& text);

// The busy counter: every BeginBusy shows the hourglass; the EndBusy that brings the counter back to 0
// restores the default cursor; EndBusy at 0 does nothing.
void BeginBusy();
void EndBusy();

// Size in bytes of the file at the path; -1 when nothing is there.
std::int64_t FileSizeOf(const std::string& path);

// Local last-write time of the file; 0 when nothing is there.
TDateTime FileDateOf(const std::string& path);

// True for ".pdf" in any case.
bool IsPDFExt(const std::string& extension);

}  // namespace pvx
