/*
 * Exercises a per-thread message queue: posts to a window wait until the owner thread pumps them
 * with ProcessMessages, which returns how many it delivered. The tests compare that count with
 * what the window's method recorded, covering order, removal, a throwing method and the pollable
 * handle. The methods capture test locals by reference, so each window is deallocated before those
 * locals go away.
 */
#include "platform/audio/message_window.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace pvx {
namespace {

TEST(MessageWindow, DeliversPostsFromOtherThreadsOnTheOwnersThreadInOrder) {
  std::vector<std::uintptr_t> seen;
  const auto owner = std::this_thread::get_id();
  const HWND wnd = AllocateHWnd([&](TMessage& m) {
    EXPECT_EQ(std::this_thread::get_id(), owner);
    seen.push_back(m.WParam);
  });
  std::thread poster([wnd] {
    for (std::uintptr_t i = 0; i < 5; ++i) EXPECT_TRUE(PostMessage(wnd, 0x400, i, 0));
  });
  // Joining before pumping means all five posts are already queued, so one call can account for
  // them.
  poster.join();
  EXPECT_EQ(ProcessMessages(std::chrono::milliseconds(100)), 5);
  EXPECT_EQ(seen, (std::vector<std::uintptr_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(ProcessMessages(std::chrono::milliseconds(0)), 0);
  DeallocateHWnd(wnd);
}

TEST(MessageWindow, DroppedAndRemovedMessagesAreNeverDelivered) {
  int delivered = 0;
  const HWND a = AllocateHWnd([&](TMessage&) { ++delivered; });
  PostMessage(a, 0x3C0, 1, 0);
  PostMessage(a, 0x3C0, 2, 0);
  PostMessage(a, 0x3C1, 1, 0);
  // Number and WParam must both match: of the three posts only (0x3C0, 1) goes, leaving two to
  // deliver.
  RemovePostedMessages(a, 0x3C0, 1);
  EXPECT_EQ(ProcessMessages(std::chrono::milliseconds(0)), 2);
  PostMessage(a, 0x400, 0, 0);
  // The post still queued here is discarded with its window, so the count stays at 2.
  DeallocateHWnd(a);
  EXPECT_FALSE(PostMessage(a, 0x400, 0, 0));
  EXPECT_EQ(ProcessMessages(std::chrono::milliseconds(0)), 0);
  EXPECT_EQ(delivered, 2);
}

TEST(MessageWindow, AFailingWindowMethodLeavesLaterMessagesQueued) {
  std::vector<std::uintptr_t> seen;
  const HWND wnd = AllocateHWnd([&](TMessage& m) {
    seen.push_back(m.WParam);
    if (m.WParam == 1) throw std::runtime_error("handler failed");
  });
  PostMessage(wnd, 0x400, 1, 0);
  PostMessage(wnd, 0x400, 2, 0);
  // The throwing message is already consumed, so the next call delivers only WParam 2.
  EXPECT_THROW(ProcessMessages(std::chrono::milliseconds(0)), std::runtime_error);
  EXPECT_EQ(ProcessMessages(std::chrono::milliseconds(0)), 1);
  EXPECT_EQ(seen, (std::vector<std::uintptr_t>{1, 2}));
  DeallocateHWnd(wnd);
}

// Whether the descriptor polls readable now.
bool Signalled(int handle) {
  pollfd fd{handle, POLLIN, 0};
  // The zero timeout samples the state without waiting, and nothing is read from the descriptor.
  return ::poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) != 0;
}

TEST(MessageWindow, TheNotifyHandleSignalsExactlyWhileMessagesWait) {
  int delivered = 0;
  const HWND wnd = AllocateHWnd([&](TMessage&) { ++delivered; });
  const int handle = MessageNotifyHandle();
  // poll ignores a negative descriptor, so the unsignalled checks below would pass without a
  // handle.
  ASSERT_GE(handle, 0);
  EXPECT_EQ(MessageNotifyHandle(), handle);
  EXPECT_FALSE(Signalled(handle));
  std::thread([wnd] { PostMessage(wnd, 0x400, 1, 0); }).join();
  EXPECT_TRUE(Signalled(handle));
  EXPECT_EQ(ProcessMessages(std::chrono::milliseconds(0)), 1);
  EXPECT_FALSE(Signalled(handle));
  // A window of another thread does not wake this one.
  std::thread([] {
    const HWND other = AllocateHWnd([](TMessage&) {});
    PostMessage(other, 0x400, 2, 0);
    DeallocateHWnd(other);
  }).join();
  EXPECT_FALSE(Signalled(handle));
  // A message posted while others are delivered waits for the next call, and the handle says so.
  const HWND chained = AllocateHWnd([&](TMessage& m) {
    ++delivered;
    if (m.WParam == 3) PostMessage(wnd, 0x400, 4, 0);
  });
  PostMessage(chained, 0x400, 3, 0);
  EXPECT_EQ(ProcessMessages(std::chrono::milliseconds(0)), 1);
  EXPECT_TRUE(Signalled(handle));
  EXPECT_EQ(ProcessMessages(std::chrono::milliseconds(0)), 1);
  EXPECT_FALSE(Signalled(handle));
  // One each for WParam 1, the chained 3, and the 4 it posted.
  EXPECT_EQ(delivered, 3);
  DeallocateHWnd(chained);
  DeallocateHWnd(wnd);
}

}  // namespace
}  // namespace pvx
