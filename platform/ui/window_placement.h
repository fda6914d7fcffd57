// Where a top-level window stands on the screen, and whether it stays above other windows.
#pragma once

#include "platform/ui/window_handle.h"

class QDialog;

namespace pvx {

struct TWindowPosition {
  int Left = 0;
  int Top = 0;
};

// The window's left and top in screen pixels, read and set at the same corner: that of its client area,
// inside any frame a window manager adds. Unlike the frame's, that corner is known before the window is
// framed and is placed exactly, so a position read and set again does not drift by the frame's size.
TWindowPosition WindowPosition(TWindowHandle window);
void MoveWindowTo(TWindowHandle window, TWindowPosition position);
// The position as it is while the window's title bar is in reach on a screen that exists; otherwise (a
// place saved on a larger or a second monitor) moved for the whole window to lie on the screen it overlaps
// most, or the nearest. A window larger than its screen keeps its top left corner on it.
TWindowPosition KeepOnScreen(TWindowHandle window, TWindowPosition position);

// Moves the window to the position as KeepOnScreen gives it, its title bar on the screen: once a window
// manager has framed the window, a frame whose top lies above its screen's work area comes down by as
// much as it stands out, so the title bar shows whatever its height.
void PlaceOnScreen(TWindowHandle window, TWindowPosition position);
// The place that centres the window on the primary screen's work area, leaving the room of a title bar
// above it.
TWindowPosition CentredOnScreen(TWindowHandle window);

// Puts the window into the band of windows that stay on top (true) or takes it out, keeping its place and
// size and without activating it.
void SetWindowTopMost(TWindowHandle window, bool topMost);

// Places the dialog over the owner: top = owner top + (owner height - dialog height) div 2, the same for
// left and widths. Nothing happens without an owner.
void CenterOnOwner(QDialog& dialog, const QWidget* owner);

}  // namespace pvx
