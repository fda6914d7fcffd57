// The one Qt application object of a test program, on the offscreen platform so that widgets need no display.
#pragma once

#include <QApplication>
#include <cstdlib>

#include "tests/support/qt_pool_threads.h"

namespace pvx::test {

inline QApplication& OffscreenApplication() {
  static int argc = 1;
  static char name[] = "pvx-test";
  static char* argv[] = {name, nullptr};
  static const bool offscreen = ::setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
  static QApplication application(argc, argv);
  (void)offscreen;
  EndIdlePoolThreadsAtOnce();
  return application;
}

}  // namespace pvx::test
