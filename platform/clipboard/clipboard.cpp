#include "platform/clipboard/clipboard.h"

#include <atomic>

namespace pvx {

namespace {

// Installed once at program start and read from any thread (pictures ask for the screen depth wherever they
// are made).
std::atomic<TDesktopClipboard*> gDesktop{nullptr};

}  // namespace

void SetDesktopClipboard(TDesktopClipboard* desktop) { gDesktop.store(desktop); }

bool SetClipboardBitmap(const TBitmap& bitmap) {
  TDesktopClipboard* desktop = gDesktop.load();
  return desktop && !bitmap.Empty() && desktop->SetBitmap(bitmap);
}

bool GetClipboardBitmap(TBitmap& bitmap) {
  TDesktopClipboard* desktop = gDesktop.load();
  return desktop && desktop->GetBitmap(bitmap);
}

int ScreenColorDepth() {
  TDesktopClipboard* desktop = gDesktop.load();
  return desktop ? desktop->ScreenColorDepth() : 0;
}

}  // namespace pvx
