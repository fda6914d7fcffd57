// The X display behind the hot-key and key-name calls: one connection per process, opened on first use
// from $DISPLAY, and the translation between virtual-key codes and X key symbols.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <mutex>

namespace pvx::xkeyboard {

// The connection and its root window, or nullptr when no display can be reached. Callers hold Lock() while
// they use it.
xcb_connection_t* Connection();
xcb_window_t Root();
std::recursive_mutex& Lock();

// The X key symbol of a virtual key (0 for keys without one) and back (0 for symbols without a key).
std::uint32_t KeysymOfVirtualKey(std::uint32_t VirtualKey);
std::uint32_t VirtualKeyOfKeysym(std::uint32_t Keysym);

// The keycode that produces the virtual key in the current keyboard map, 0 when none does or no display.
xcb_keycode_t KeycodeOfVirtualKey(std::uint32_t VirtualKey);
// Takes a changed keyboard map into account.
void KeyboardMappingChanged(xcb_mapping_notify_event_t* Event);
// The first key symbol of a keycode in the current keyboard map, 0 when none or no display.
std::uint32_t KeysymOfKeycode(xcb_keycode_t Keycode);

}  // namespace pvx::xkeyboard
