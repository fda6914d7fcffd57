// System-wide hot keys for a window, given as shortcut values: the low byte is the virtual key, 0x2000 adds
// Shift, 0x4000 Ctrl, 0x8000 Alt and 0x10000 the Windows key. Also the display text of a shortcut value.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/global_hot_keys.h"
#include "recorder/audio/component.h"

namespace pvx {

struct THotKeyEntry {
  std::uint32_t HotKey;
  ATOM Atom;  // also the identifier the platform knows the hot key by
};

using TOnHotKeyPressed = std::function<void(std::uint32_t HotKey, std::uint16_t Index)>;

class THotKeyManager : public TComponent {
public:
  explicit THotKeyManager(TComponent* AOwner);
  ~THotKeyManager() override;

  // The atom of the new hot key, 0 when it cannot be registered (taken by another program or already here).
  ATOM AddHotKey(std::uint32_t HotKey);
  // True when the hot key was found and unregistered; the entry goes either way.
  bool RemoveHotKey(std::uint32_t HotKey);
  void ClearHotKeys();
  bool IsRegistered(std::uint32_t HotKey) const;
  const std::vector<std::unique_ptr<THotKeyEntry>>& Entries() const { return fEntries; }

  TOnHotKeyPressed OnHotKeyPressed;

protected:
  virtual void WndProc(TMessage& Message);

private:
  bool UnregisterEntry(const THotKeyEntry& Entry);

  HWND fWindow;
  std::vector<std::unique_ptr<THotKeyEntry>> fEntries;
};

// The platform's hot-key modifier flags and the virtual key of a shortcut value; other bits are ignored.
void SeparateHotKey(std::uint32_t HotKey, std::uint16_t& Modifiers, std::uint16_t& Key);
// Modifier names joined by "+" before the key name ("Ctrl+Shift+F2"), in the user's keyboard language or
// in English.
std::string HotKeyToText(std::uint32_t HotKey, bool Localized);
// The browser, volume, media and launch keys (166 to 183) and their English names.
bool IsMediaKey(std::uint32_t Key);
std::string MediaKeyName(std::uint32_t Key);

}  // namespace pvx
