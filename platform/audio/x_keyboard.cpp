/*
 * Translates between virtual keys, X key symbols and the keycodes of the X server. The symbol
 * translations need no server: they use number ranges and one table. The keycode lookups go
 * through a shared connection and its symbol table, opened at first use, and take the lock
 * themselves. Without a server the connection stays null and those lookups give 0, the same answer
 * as for an unknown key.
 */
#include "platform/audio/x_keyboard.h"

#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <utility>

namespace pvx::xkeyboard {

namespace {

struct TDisplay {
  TDisplay() {
    connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error has to be asked for and the
    // object still released.
    if (xcb_connection_has_error(connection)) {
      xcb_disconnect(connection);
      connection = nullptr;
      return;
    }
    // The root of the first screen in the server's list.
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    symbols = xcb_key_symbols_alloc(connection);
  }
  ~TDisplay() {
    // The symbol table was made from the connection, so it goes first.
    if (symbols) xcb_key_symbols_free(symbols);
    if (connection) xcb_disconnect(connection);
  }
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  xcb_key_symbols_t* symbols = nullptr;
};

// Built once, by the first caller; a connection that failed then is not tried again while the
// program runs.
TDisplay& Display() {
  static TDisplay display;
  return display;
}

// Virtual keys that are not letters, digits, function or keypad keys, with their X key symbols.
constexpr std::pair<std::uint32_t, std::uint32_t> kSpecialKeys[] = {
    {0x08, 0xFF08},      {0x09, 0xFF09},      {0x0D, 0xFF0D},      {0x10, 0xFFE1},      {0x11, 0xFFE3},
    {0x12, 0xFFE9},      {0x13, 0xFF13},      {0x14, 0xFFE5},      {0x1B, 0xFF1B},      {0x20, 0x0020},
    {0x21, 0xFF55},      {0x22, 0xFF56},      {0x23, 0xFF57},      {0x24, 0xFF50},      {0x25, 0xFF51},
    {0x26, 0xFF52},      {0x27, 0xFF53},      {0x28, 0xFF54},      {0x2C, 0xFF61},      {0x2D, 0xFF63},
    {0x2E, 0xFFFF},      {0x5B, 0xFFEB},      {0x6A, 0xFFAA},      {0x6B, 0xFFAB},      {0x6D, 0xFFAD},
    {0x6E, 0xFFAE},      {0x6F, 0xFFAF},      {0x90, 0xFF7F},      {0x91, 0xFF14},
    // Browser, volume, media and launch keys.
    {166, 0x1008FF26}, {167, 0x1008FF27}, {168, 0x1008FF29}, {169, 0x1008FF28}, {170, 0x1008FF1B},
    {171, 0x1008FF30}, {172, 0x1008FF18}, {173, 0x1008FF12}, {174, 0x1008FF11}, {175, 0x1008FF13},
    {176, 0x1008FF17}, {177, 0x1008FF16}, {178, 0x1008FF15}, {179, 0x1008FF14}, {180, 0x1008FF19},
    {181, 0x1008FF32}, {182, 0x1008FF4A}, {183, 0x1008FF4B},
};

}  // namespace

// Recursive, so a caller that already holds it can still use the lookups below, which lock it
// again.
std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}

xcb_connection_t* Connection() { return Display().connection; }
xcb_window_t Root() { return Display().root; }

std::uint32_t KeysymOfVirtualKey(std::uint32_t VirtualKey) {
  if (VirtualKey >= '0' && VirtualKey <= '9') return VirtualKey;
  // Letters map to the lower-case symbol, the one a key gives without Shift: 0x41 becomes 0x61.
  if (VirtualKey >= 'A' && VirtualKey <= 'Z') return VirtualKey + ('a' - 'A');
  if (VirtualKey >= 0x60 && VirtualKey <= 0x69) return 0xFFB0 + (VirtualKey - 0x60);  // keypad digits
  if (VirtualKey >= 0x70 && VirtualKey <= 0x87) return 0xFFBE + (VirtualKey - 0x70);  // F1 to F24
  for (const auto& [vk, keysym] : kSpecialKeys)
    if (vk == VirtualKey) return keysym;
  return 0;
}

// Accepts more than KeysymOfVirtualKey produces: both cases of a letter give the same key. In the
// function key range 0xFFD5 gives 0x70 + 23 = 0x87.
std::uint32_t VirtualKeyOfKeysym(std::uint32_t Keysym) {
  if (Keysym >= 'a' && Keysym <= 'z') return Keysym - ('a' - 'A');
  if ((Keysym >= 'A' && Keysym <= 'Z') || (Keysym >= '0' && Keysym <= '9')) return Keysym;
  if (Keysym >= 0xFFB0 && Keysym <= 0xFFB9) return 0x60 + (Keysym - 0xFFB0);
  if (Keysym >= 0xFFBE && Keysym <= 0xFFD5) return 0x70 + (Keysym - 0xFFBE);
  // The right-hand twins of the modifiers are the same virtual keys.
  if (Keysym == 0xFFE2) return 0x10;
  if (Keysym == 0xFFE4) return 0x11;
  if (Keysym == 0xFFEA || Keysym == 0xFE03) return 0x12;
  for (const auto& [vk, keysym] : kSpecialKeys)
    if (keysym == Keysym) return vk;
  return 0;
}

xcb_keycode_t KeycodeOfVirtualKey(std::uint32_t VirtualKey) {
  std::lock_guard lock(Lock());
  TDisplay& d = Display();
  const std::uint32_t keysym = KeysymOfVirtualKey(VirtualKey);
  if (!d.connection || keysym == 0) return 0;
  // Several keys may bear one symbol; the list ends with XCB_NO_SYMBOL, is the caller's to free,
  // and its first entry is taken.
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(d.symbols, keysym);
  if (!codes) return 0;
  const xcb_keycode_t code = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
  free(codes);
  return code;
}

// Refreshes the cached symbol table; without this call after a layout change, the lookups would go
// on answering from the old layout.
void KeyboardMappingChanged(xcb_mapping_notify_event_t* Event) {
  std::lock_guard lock(Lock());
  if (Display().symbols) xcb_refresh_keyboard_mapping(Display().symbols, Event);
}

std::uint32_t KeysymOfKeycode(xcb_keycode_t Keycode) {
  std::lock_guard lock(Lock());
  TDisplay& d = Display();
  if (!d.connection || Keycode == 0) return 0;
  // Column 0 is the symbol without modifiers, so the answer does not depend on Shift being held.
  return xcb_key_symbols_get_keysym(d.symbols, Keycode, 0);
}

}  // namespace pvx::xkeyboard
