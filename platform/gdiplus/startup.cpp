// Starting and shutting down the library: every start-up hands out a token that one shutdown takes back;
// objects that need the library running refuse to be made before.
#include <mutex>
#include <set>

#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/gdiplus/gdiplus_startup.h"

namespace pvx {

namespace {

// The tokens handed out and not taken back. Drawings on several threads start and shut down the library
// at once, so every use holds the lock.
struct TTokens {
  std::mutex Lock;
  std::set<std::uintptr_t> Running;
  std::uintptr_t Next = 1;
};

TTokens& Tokens() {
  static TTokens tokens;
  return tokens;
}

// There is no background thread to hook: the hook only hands out a token.
GpStatus NotificationHook(std::uintptr_t* token) {
  if (!token) return InvalidParameter;
  const std::lock_guard lock(Tokens().Lock);
  *token = Tokens().Next++;
  return Ok;
}

void NotificationUnhook(std::uintptr_t) {}

}  // namespace

bool GdiplusRunning() {
  const std::lock_guard lock(Tokens().Lock);
  return !Tokens().Running.empty();
}

namespace gdiplus {

GpStatus GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion != 1 && input->GdiplusVersion != 2) return InvalidParameter;
  // Without the background thread the caller must run the hooks, so it needs them.
  if (input->SuppressBackgroundThread && !output) return InvalidParameter;
  if (output) *output = {NotificationHook, NotificationUnhook};
  const std::lock_guard lock(Tokens().Lock);
  *token = Tokens().Next++;
  Tokens().Running.insert(*token);
  return Ok;
}

void GdiplusShutdown(std::uintptr_t token) {
  const std::lock_guard lock(Tokens().Lock);
  Tokens().Running.erase(token);
}

}  // namespace gdiplus

}  // namespace pvx
