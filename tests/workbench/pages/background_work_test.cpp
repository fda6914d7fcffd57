// Long work on a thread of its own behind a progress dialog: the window goes on turning, Cancel answers at
// once, and work on one object never overlaps.
#include "workbench/pages/background_work.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

#include "tests/support/offscreen_application.h"
#include "tests/support/progress_cancel.h"

namespace pvx {
namespace {

// Clicks Cancel on the progress dialog shown, once the event loop turns, after running before.
void ClickCancelSoon(std::atomic<bool>& clicked, const std::function<void()>& before = {}) {
  QTimer::singleShot(0, [&clicked, before] {
    if (before) before();
    clicked = test::ClickShownProgressCancel();
  });
}

TEST(BackgroundWork, WorkRunsOffTheWindowThreadWhileTheWindowTurns) {
  test::OffscreenApplication();
  QWidget owner;
  TBackgroundWork work;
  const std::thread::id window = std::this_thread::get_id();
  std::thread::id worker;
  int ticks = 0;
  QTimer clock;
  QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
  clock.start(5);
  EXPECT_TRUE(work.Run(&owner, "Title", "Working...", true, [&] {
    worker = std::this_thread::get_id();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }));
  EXPECT_NE(worker, window);
  EXPECT_GT(ticks, 0);
}

// Cancel answers false at once while the work runs on unseen; the next work starts only after it.
TEST(BackgroundWork, CancelAnswersAtOnceAndTheNextWorkWaitsForTheFirst) {
  test::OffscreenApplication();
  QWidget owner;
  TBackgroundWork work;
  std::atomic<bool> release{false}, firstEnded{false}, clicked{false};
  ClickCancelSoon(clicked);
  EXPECT_FALSE(work.Run(&owner, "Title", "Working...", true, [&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    firstEnded = true;
  }));
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(firstEnded);
  bool secondSawFirstEnded = false;
  QTimer::singleShot(20, [&release] { release = true; });
  EXPECT_TRUE(work.Run(&owner, "Title", "Working...", true, [&] { secondSawFirstEnded = firstEnded; }));
  EXPECT_TRUE(secondSawFirstEnded);
}

// A Cancel clicked after the work has ended but before the window has noticed still stands: what the user
// cancelled is not used.
TEST(BackgroundWork, ACancelStandsWhenTheWorkEndsFirst) {
  test::OffscreenApplication();
  QWidget owner;
  TBackgroundWork work;
  std::atomic<bool> release{false}, ended{false}, clicked{false};
  ClickCancelSoon(clicked, [&] {
    release = true;
    while (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  EXPECT_FALSE(work.Run(&owner, "Title", "Working...", true, [&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ended = true;
  }));
  EXPECT_TRUE(clicked);
}

}  // namespace
}  // namespace pvx
