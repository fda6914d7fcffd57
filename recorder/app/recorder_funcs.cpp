#include "recorder/app/recorder_funcs.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/os/desktop_shell.h"
#include "platform/ui/control_tree.h"
#include "platform/ui/window_placement.h"
#include "workbench/util/util_funcs.h"

namespace pvx::recorder {

TBusyScope::TBusyScope() { BeginBusy(); }

TBusyScope::~TBusyScope() { EndBusy(); }

namespace {

void ReplaceFontBelow(TWindowHandle parent, const std::string& oldName, const std::string& newName) {
  for (TWindowHandle child : ChildControls(parent)) {
    if (ControlFontName(child) == oldName) SetControlFontName(child, newName);
    ReplaceFontBelow(child, oldName, newName);
  }
}

}  // namespace

bool ShellOpenBusy(const std::string& target) {
  const TBusyScope busy;
  // A desktop that could open the target may still fail to start its opener: that is a failure too.
  return DesktopCanOpen(target) && OpenWithDesktop(target);
}

std::string FormatDecimals(int digits, double value, double addend) {
  // Wide enough for the largest double in fixed notation with the most decimals.
  char text[512];
  const auto result =
      std::to_chars(text, text + sizeof text, value + addend, std::chars_format::fixed, std::clamp(digits, 0, 18));
  std::string formatted(text, result.ptr);
  if (formatted.find('.') != std::string::npos) {
    formatted.erase(formatted.find_last_not_of('0') + 1);
    if (formatted.back() == '.') formatted.pop_back();
  }
  return formatted == "-0" ? "0" : formatted;
}

bool ContainsAnyChar(const std::string& text, const std::string& characters) {
  return text.find_first_of(characters) != std::string::npos;
}

bool IsValidFileName(const std::string& name) {
  // The characters the file-name prompt names as refused, and NUL.
  static const std::string kForbidden("+\\/:*?\"<>|\0", 11);
  return !name.empty() && !ContainsAnyChar(name, kForbidden);
}

bool IsVistaOrLater() { return true; }

std::string GetSystemFolder() { return "/usr/bin"; }

void ReplaceControlFont(TWindowHandle parent, const std::string& oldName, const std::string& newName) {
  if (newName == oldName || !IsScreenFontInstalled(newName)) return;
  ReplaceFontBelow(parent, oldName, newName);
}

TTimeParts SplitMilliseconds(std::int32_t milliseconds) {
  const std::int32_t total = milliseconds / 1000;
  return {total / 3600, (total % 3600) / 60, total % 60, milliseconds % 1000};
}

std::string MillisecondsToText(std::int32_t milliseconds) {
  // The most negative span has no 32-bit magnitude; the largest positive one has the same whole seconds.
  const std::int32_t magnitude =
      milliseconds == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                              : std::abs(milliseconds);
  const TTimeParts parts = SplitMilliseconds(magnitude);
  char text[48];
  std::snprintf(text, sizeof text, "%s%d:%02d:%02d", milliseconds <= -1000 ? "-" : "", parts.Hours, parts.Minutes,
                parts.Seconds);
  return text;
}

void SetTopMost(TWindowHandle window, bool topMost) { SetWindowTopMost(window, topMost); }

}  // namespace pvx::recorder
