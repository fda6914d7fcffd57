// The offscreen application with the Qt clipboard installed, as the workbench starts.
#pragma once

#include "platform/clipboard/qt/qt_clipboard.h"
#include "tests/support/offscreen_application.h"

namespace pvx::test {

inline void OffscreenClipboard() {
  OffscreenApplication();
  UseQtClipboard();
}

}  // namespace pvx::test
