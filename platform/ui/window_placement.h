// Where a top-level window stands on the screen, and whether it stays above other windows.
#pragma once

#include "platform/ui/window_handle.h"

class QDialog;

namespace pvx {

struct TWindowPosition {
  int Left = 0;
  int Top = 0;
};

// The window's left and top in screen pixels.
TWindowPosition WindowPosition(TWindowHandle window);
void MoveWindowTo(TWindowHandle window, TWindowPosition position);

// Puts the window into the band of windows that stay on top (true) or takes it out, keeping its place and
// size and without activating it.
void SetWindowTopMost(TWindowHandle window, bool topMost);

// Places the dialog over the owner: top = owner top + (owner height - dialog height) div 2, the same for
// left and widths. Nothing happens without an owner.
void CenterOnOwner(QDialog& dialog, const QWidget* owner);

}  // namespace pvx
