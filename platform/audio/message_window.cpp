/*
 * Keeps one process-wide table of windows and one queue of posted messages, both under a single
 * mutex. A post appends to the queue, raises the notify descriptor of the window's thread if it
 * has one, and wakes the waiters. ProcessMessages takes out the calling thread's messages one at a
 * time and runs each window method with the mutex released, so a method may itself post, or create
 * and destroy windows.
 */
#include "platform/audio/message_window.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace pvx {

namespace {

struct TWindow {
  std::thread::id Thread;
  // Shared so that a running method outlives its window's entry when it destroys its own window.
  std::shared_ptr<TWndMethod> Method;
};

struct TPosted {
  HWND Wnd;
  TMessage Message;
};

struct TMessageSystem {
  std::mutex Lock;
  std::condition_variable Arrived;
  std::unordered_map<HWND, TWindow> Windows;
  std::deque<TPosted> Queue;
  HWND NextHandle = 1;
  // The notify descriptors of the threads that asked for one.
  std::unordered_map<std::thread::id, int> Notify;
};

TMessageSystem& System() {
  static TMessageSystem system;
  return system;
}

bool OwnedBy(const TMessageSystem& s, const TPosted& p, std::thread::id thread) {
  const auto window = s.Windows.find(p.Wnd);
  return window != s.Windows.end() && window->second.Thread == thread;
}

// Sets or clears a thread's notify descriptor; the caller holds the lock.
void SignalThread(TMessageSystem& s, std::thread::id thread, bool pending) {
  const auto notify = s.Notify.find(thread);
  if (notify == s.Notify.end()) return;
  std::uint64_t value = 1;
  // A write adds 1 to the eventfd counter and one read resets it to zero, so three posts need a
  // single clear. Reading a counter already at zero fails at once, as the descriptor is
  // non-blocking.
  if (pending)
    (void)!::write(notify->second, &value, sizeof value);
  else
    (void)!::read(notify->second, &value, sizeof value);
}

}  // namespace

HWND AllocateHWnd(TWndMethod Method) {
  TMessageSystem& s = System();
  std::lock_guard lock(s.Lock);
  HWND wnd = s.NextHandle++;
  if (s.NextHandle == 0) s.NextHandle = 1;
  s.Windows[wnd] = TWindow{std::this_thread::get_id(), std::make_shared<TWndMethod>(std::move(Method))};
  return wnd;
}

void DeallocateHWnd(HWND Wnd) {
  TMessageSystem& s = System();
  std::lock_guard lock(s.Lock);
  s.Windows.erase(Wnd);
  std::erase_if(s.Queue, [Wnd](const TPosted& p) { return p.Wnd == Wnd; });
}

bool PostMessage(HWND Wnd, std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) {
  TMessageSystem& s = System();
  {
    std::lock_guard lock(s.Lock);
    const auto window = s.Windows.find(Wnd);
    if (window == s.Windows.end()) return false;
    s.Queue.push_back(TPosted{Wnd, TMessage{Msg, WParam, LParam, 0}});
    SignalThread(s, window->second.Thread, true);
  }
  // Threads share one condition variable, so waking a single waiter could pick one that does not
  // own the message.
  s.Arrived.notify_all();
  return true;
}

void RemovePostedMessages(HWND Wnd, std::uint32_t Msg, std::uintptr_t WParam) {
  TMessageSystem& s = System();
  std::lock_guard lock(s.Lock);
  std::erase_if(s.Queue, [&](const TPosted& p) {
    return p.Wnd == Wnd && p.Message.Msg == Msg && p.Message.WParam == WParam;
  });
}

int ProcessMessages(std::chrono::milliseconds Timeout) {
  TMessageSystem& s = System();
  const auto self = std::this_thread::get_id();
  auto mine = [&](const TPosted& p) { return OwnedBy(s, p, self); };
  int delivered = 0;
  std::size_t budget = 0;  // the messages pending when delivery began; later ones wait for the next call
  for (;;) {
    std::shared_ptr<TWndMethod> method;
    TMessage message{};
    {
      std::unique_lock lock(s.Lock);
      if (delivered == 0) {
        s.Arrived.wait_for(lock, Timeout, [&] { return std::any_of(s.Queue.begin(), s.Queue.end(), mine); });
        // With three messages pending the budget is 3; a fourth posted by a method stays queued,
        // and the return below leaves the descriptor readable. After a timeout with nothing
        // pending the budget is 0 and the call returns 0.
        budget = std::size_t(std::count_if(s.Queue.begin(), s.Queue.end(), mine));
      }
      const auto it = std::find_if(s.Queue.begin(), s.Queue.end(), mine);
      if (std::size_t(delivered) == budget || it == s.Queue.end()) {
        SignalThread(s, self, it != s.Queue.end());
        return delivered;
      }
      method = s.Windows[it->Wnd].Method;
      message = it->Message;
      s.Queue.erase(it);
    }
    ++delivered;
    (*method)(message);
  }
}

int MessageNotifyHandle() {
  TMessageSystem& s = System();
  std::lock_guard lock(s.Lock);
  const auto self = std::this_thread::get_id();
  auto notify = s.Notify.find(self);
  if (notify == s.Notify.end()) {
    notify = s.Notify.emplace(self, ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)).first;
    // Messages queued before the descriptor existed raised nothing, so it starts out readable if
    // some are waiting.
    SignalThread(s, self,
                 std::any_of(s.Queue.begin(), s.Queue.end(), [&](const TPosted& p) { return OwnedBy(s, p, self); }));
  }
  return notify->second;
}

}  // namespace pvx
