// The one Qt application object of a test program, on the offscreen platform so that widgets need no display.
#pragma once

#include <QApplication>
#include <cstdlib>

#include "tests/support/qt_pool_threads.h"

namespace pvx::test {

// The application stays to the end of the process: a window closed through the platform leaves an input device
// among its children whose destructor needs globals that the exit handlers may already have taken down.
inline QApplication& OffscreenApplication() {
  static int argc = 1;
  static char name[] = "pvx-test";
  static char* argv[] = {name, nullptr};
  static const bool offscreen = ::setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
  static QApplication* application = new QApplication(argc, argv);
  (void)offscreen;
  EndIdlePoolThreadsAtOnce();
  return *application;
}

}  // namespace pvx::test
