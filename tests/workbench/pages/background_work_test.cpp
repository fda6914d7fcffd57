// Long work on a thread of its own behind a progress dialog: the window goes on turning, and Cancel stops
// the work.
#include "workbench/pages/background_work.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

#include "tests/support/offscreen_application.h"
#include "tests/support/progress_cancel.h"
#include "tests/support/test_support.h"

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
  const std::thread::id window = std::this_thread::get_id();
  std::thread::id worker;
  std::atomic<int> ticks{0};
  QTimer clock;
  QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
  clock.start(5);
  // The work lasts until the window has turned, however long a busy machine keeps it from doing so.
  EXPECT_EQ(TBackgroundWork::Run(&owner, "Title", "Working...", true, [&](const std::atomic<bool>&) {
    worker = std::this_thread::get_id();
    test::WaitUntil([&] { return ticks > 0; });
  }), TWorkEnd::Finished);
  EXPECT_NE(worker, window);
  EXPECT_GT(ticks, 0);
}

// A Cancel clicked after the work has ended but before the window has noticed still stands: what the user
// cancelled is not used.
TEST(BackgroundWork, ACancelStandsWhenTheWorkEndsFirst) {
  test::OffscreenApplication();
  QWidget owner;
  std::atomic<bool> release{false}, ended{false}, clicked{false};
  ClickCancelSoon(clicked, [&] {
    release = true;
    while (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  EXPECT_EQ(TBackgroundWork::Run(&owner, "Title", "Working...", true, [&](const std::atomic<bool>&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ended = true;
  }), TWorkEnd::Cancelled);
  EXPECT_TRUE(clicked);
}

// Cancel tells the work that its outcome is no longer wanted: work that looks at the flag stops, and Run
// answers Cancelled once it has, so the work never outlives what its caller holds.
TEST(BackgroundWork, CancelStopsTheWorkAndAnswersOnceItHasStopped) {
  test::OffscreenApplication();
  QWidget owner;
  std::atomic<bool> clicked{false};
  bool sawCancel = false, ended = false;
  ClickCancelSoon(clicked);
  EXPECT_EQ(TBackgroundWork::Run(&owner, "Title", "Working...", true, [&](const std::atomic<bool>& cancelled) {
    // Bounded, so that a work never told to stop cannot hang the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!cancelled && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sawCancel = cancelled.load();
    ended = true;
  }), TWorkEnd::Cancelled);
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(sawCancel);
  EXPECT_TRUE(ended);
}

// The title bar's close button (and Escape, which ends the dialog the same way) must not take the dialog away while the work runs with what the
// window holds: they cancel where Cancel is offered, do nothing where it is not, and the dialog stays up.
TEST(BackgroundWork, ClosingTheDialogKeepsItUpUntilTheWorkEnds) {
  test::OffscreenApplication();
  QWidget owner;
  for (const bool cancellable : {true, false}) {
    SCOPED_TRACE(cancellable);
    std::atomic<bool> release{false};
    bool shownAfterClose = false;
    QTimer::singleShot(0, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* progress = qobject_cast<QProgressDialog*>(widget);
        if (!progress || !progress->isVisible()) continue;
        progress->close();
        shownAfterClose = progress->isVisible();
      }
      release = true;
    });
    bool sawCancel = false;
    const TWorkEnd end = TBackgroundWork::Run(&owner, "Title", "Working...", cancellable,
                                               [&](const std::atomic<bool>& cancelled) {
                                                 while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                                 sawCancel = cancelled.load();
                                               });
    EXPECT_TRUE(shownAfterClose);
    EXPECT_EQ(end, cancellable ? TWorkEnd::Cancelled : TWorkEnd::Finished);
    EXPECT_EQ(sawCancel, cancellable);
  }
}

// Behind a modal dialog the system drops a window's close (its title bar's button, a window manager's
// close) unseen. The window stays closable: its close stops the work as Cancel does (work that cannot be
// cancelled runs to its end), the dialog says that the window closes when the work ends (a merge or a print
// runs on for seconds), and the window closes once the work has stopped, whose outcome is not used.
TEST(BackgroundWork, ClosingTheWindowStopsTheWorkAndClosesItAfterwards) {
  test::OffscreenApplication();
  for (const bool cancellable : {true, false}) {
    SCOPED_TRACE(cancellable);
    QWidget owner;
    owner.show();
    std::atomic<bool> closeSeen{false};
    bool closeRefused = false, shownWhileWorking = false;
    QString told;
    QTimer::singleShot(0, [&] {
      QCloseEvent close;
      QApplication::sendEvent(&owner, &close);
      closeRefused = !close.isAccepted();
      shownWhileWorking = owner.isVisible();
      told = test::ShownProgressText();
      closeSeen = true;
    });
    bool sawCancel = false;
    const TWorkEnd end = TBackgroundWork::Run(&owner, "Title", "Working...", cancellable,
                                               [&](const std::atomic<bool>& cancelled) {
                                                 const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                                                 while (!closeSeen && std::chrono::steady_clock::now() < deadline)
                                                   std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                                 sawCancel = cancelled.load();
                                               });
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(shownWhileWorking);
    EXPECT_EQ(told,
              (cancellable ? "Cancelling..." : "Working...") + QString("\nThe window closes when the work ends."));
    EXPECT_EQ(sawCancel, cancellable);
    EXPECT_EQ(end, TWorkEnd::WindowClosed);
    EXPECT_FALSE(owner.isVisible());
  }
}

}  // namespace
}  // namespace pvx
