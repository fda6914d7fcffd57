// The desktop's clipboard and screen as pictures use them: a bitmap put on the clipboard or taken from it,
// and the colour depth of the screen. Both need the program's application object and its thread: before it
// exists, in a program without one, or on another thread, there is no clipboard and no screen.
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

}  // namespace pvx
