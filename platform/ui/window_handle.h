// The window that owns a dialog, as the programs pass it around.
#pragma once

class QWidget;

namespace pvx {

// A window of the program, or null for none.
using TWindowHandle = QWidget*;

}  // namespace pvx
