// The one Qt application object of a test program, on the offscreen platform so that widgets need no display.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "tests/support/qt_pool_threads.h"

namespace pvx::test {

// The application goes when the tests end, not with the exit handlers: a window closed through the platform
// leaves an input device among its children whose destructor needs globals that the exit handlers may
// already have taken down.
class TOffscreenEnvironment : public testing::Environment {
public:
  std::unique_ptr<QApplication> Application;
  void TearDown() override { Application.reset(); }
};

inline QApplication& OffscreenApplication() {
  static int argc = 1;
  static char name[] = "pvx-test";
  static char* argv[] = {name, nullptr};
  static TOffscreenEnvironment* environment = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto* made = new TOffscreenEnvironment;  // owned by GoogleTest once added
    made->Application = std::make_unique<QApplication>(argc, argv);
    testing::AddGlobalTestEnvironment(made);
    return made;
  }();
  EndIdlePoolThreadsAtOnce();
  return *environment->Application;
}

}  // namespace pvx::test
