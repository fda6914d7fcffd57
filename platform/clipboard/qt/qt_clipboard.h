// The Qt application's clipboard and screen as the desktop of the clipboard layer.
#pragma once

namespace pvx {

// Installs the Qt desktop. The clipboard and the screens need the program's application object and belong to
// its thread: before the object exists, or on another thread, there is still no clipboard and no screen.
void UseQtClipboard();

}  // namespace pvx
