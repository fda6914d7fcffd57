// The controls inside a window and the fonts they are drawn in.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/window_handle.h"

namespace pvx {

// The direct child controls of the parent, in child order.
std::vector<TWindowHandle> ChildControls(TWindowHandle parent);

// The family name of the control's font, and a change of that name alone (size and style stay).
std::string ControlFontName(TWindowHandle control);
void SetControlFontName(TWindowHandle control, const std::string& name);

// True when a font family of that name, compared without regard to case, is installed for the screen.
bool IsScreenFontInstalled(const std::string& name);

}  // namespace pvx
