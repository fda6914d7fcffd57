#include "platform/audio/message_window.h"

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
};

TMessageSystem& System() {
  static TMessageSystem system;
  return system;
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
    if (!s.Windows.contains(Wnd)) return false;
    s.Queue.push_back(TPosted{Wnd, TMessage{Msg, WParam, LParam, 0}});
  }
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
  auto mine = [&](const TPosted& p) {
    const auto window = s.Windows.find(p.Wnd);
    return window != s.Windows.end() && window->second.Thread == self;
  };
  int delivered = 0;
  std::size_t budget = 0;  // the messages pending when delivery began; later ones wait for the next call
  for (;;) {
    std::shared_ptr<TWndMethod> method;
    TMessage message{};
    {
      std::unique_lock lock(s.Lock);
      if (delivered == 0) {
        s.Arrived.wait_for(lock, Timeout, [&] { return std::any_of(s.Queue.begin(), s.Queue.end(), mine); });
        budget = std::size_t(std::count_if(s.Queue.begin(), s.Queue.end(), mine));
      }
      const auto it = std::find_if(s.Queue.begin(), s.Queue.end(), mine);
      if (std::size_t(delivered) == budget || it == s.Queue.end()) return delivered;
      method = s.Windows[it->Wnd].Method;
      message = it->Message;
      s.Queue.erase(it);
    }
    ++delivered;
    (*method)(message);
  }
}

}  // namespace pvx
