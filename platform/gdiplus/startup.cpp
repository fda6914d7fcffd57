// Starting and shutting down the library: every start-up hands out a token that one shutdown takes back;
// objects that need the library running refuse to be made before.
#include <set>

#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/gdiplus/gdiplus_startup.h"

namespace pvx {

namespace {

std::set<std::uintptr_t>& Tokens() {
  static std::set<std::uintptr_t> tokens;
  return tokens;
}

std::uintptr_t gNextToken = 1;

// There is no background thread to hook: the hook only hands out a token.
GpStatus NotificationHook(std::uintptr_t* token) {
  if (!token) return InvalidParameter;
  *token = gNextToken++;
  return Ok;
}

void NotificationUnhook(std::uintptr_t) {}

}  // namespace

bool GdiplusRunning() { return !Tokens().empty(); }

namespace gdiplus {

GpStatus GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion != 1 && input->GdiplusVersion != 2) return InvalidParameter;
  // Without the background thread the caller must run the hooks, so it needs them.
  if (input->SuppressBackgroundThread && !output) return InvalidParameter;
  if (output) *output = {NotificationHook, NotificationUnhook};
  *token = gNextToken++;
  Tokens().insert(*token);
  return Ok;
}

void GdiplusShutdown(std::uintptr_t token) { Tokens().erase(token); }

}  // namespace gdiplus

}  // namespace pvx
