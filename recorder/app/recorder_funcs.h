// Free routines that the recorder's window and dialogs share: opening under the busy cursor, number and
// duration texts, file-name checks, the system's mixer location, fonts of a control tree, the top-most
// switch.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/window_handle.h"

namespace pvx::recorder {

// The busy cursor for the life of the object.
class TBusyScope {
public:
  TBusyScope();
  ~TBusyScope();
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;
};

// Opens a file, folder or address with the desktop while the busy cursor shows; false when nothing on
// the desktop can open it (no web browser for a web page, say).
bool ShellOpenBusy(const std::string& target);

// The sum with at most digits decimals (0 to 18), trailing zeros and a bare point dropped, at least one
// integer digit, "." as separator and no thousands separator: 1.5, 3, 0.25.
std::string FormatDecimals(int digits, double value, double addend);

// True when any character of the set occurs in the text.
bool ContainsAnyChar(const std::string& text, const std::string& characters);

// False for an empty name and for one holding any of + \ / : * ? " < > | or a NUL; true otherwise.
bool IsValidFileName(const std::string& name);

// Linux desktops mix every program's sound separately, as the newer Windows versions do, so the recorder
// always takes the newer systems' branch (their mixer command, their help page).
bool IsVistaOrLater();

// The folder that holds the system's own programs, the mixer command among them: "/usr/bin".
std::string GetSystemFolder();

// Gives every control under the parent whose font is named oldName (exactly) the font newName, at any
// depth; nothing happens unless newName is an installed screen font other than oldName.
void ReplaceControlFont(TWindowHandle parent, const std::string& oldName, const std::string& newName);

struct TTimeParts {
  std::int32_t Hours = 0;
  std::int32_t Minutes = 0;
  std::int32_t Seconds = 0;
  std::int32_t Milliseconds = 0;
};

// Hours, minutes, seconds and milliseconds of a span, each truncated toward zero.
TTimeParts SplitMilliseconds(std::int32_t milliseconds);

// "h:mm:ss", hours unbounded, the milliseconds dropped; a negative span gets a leading "-".
std::string MillisecondsToText(std::int32_t milliseconds);

// Keeps the window above the others (true) or lets it go back among them.
void SetTopMost(TWindowHandle window, bool topMost);

}  // namespace pvx::recorder
