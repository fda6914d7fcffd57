// The desktop's clipboard and screen as pictures use them: a bitmap put on the clipboard or taken from it,
// and the colour depth of the screen. They come from the desktop a program installs at start-up (the Qt one:
// platform/clipboard/qt/qt_clipboard.h); a program without one (the command-line tools) has no clipboard and
// no screen, and so loads none of the desktop's libraries.
#pragma once

#include <cstdint>

#include "platform/gdi/bitmap.h"

namespace pvx {

// The clipboard format of a bitmap.
constexpr std::uint16_t CF_BITMAP = 2;

// Puts a copy of the bitmap on the clipboard in place of what was there. False for an empty bitmap or
// without a clipboard.
bool SetClipboardBitmap(const TBitmap& bitmap);
// The clipboard's picture as a 24-bit bitmap. False, leaving bitmap as it is, when the clipboard holds no
// picture, the picture is beyond the bitmap pixel budget, or there is no clipboard.
bool GetClipboardBitmap(TBitmap& bitmap);

// Bits per pixel of the primary screen; 0 when there is no screen.
int ScreenColorDepth();

// What a desktop provides to the functions above, with their meanings.
class TDesktopClipboard {
public:
  virtual ~TDesktopClipboard() = default;
  virtual bool SetBitmap(const TBitmap& bitmap) = 0;
  virtual bool GetBitmap(TBitmap& bitmap) = 0;
  virtual int ScreenColorDepth() = 0;
};

// Installs the desktop the functions above use from now on (nullptr: none); it must outlive its use.
void SetDesktopClipboard(TDesktopClipboard* desktop);

}  // namespace pvx
