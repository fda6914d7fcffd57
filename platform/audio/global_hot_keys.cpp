/*
 * Keeps a process-wide table of counted atoms and a list of hot keys grabbed on the X root window.
 * RegisterHotKey turns a virtual key into a keycode and adds it to the list, which starts a
 * watcher thread. That thread drains X events, posts WM_HOTKEY for matching presses and moves the
 * grabs when the keyboard map changes. The hot-key list is used under the x_keyboard lock, which
 * callers and watcher share, while atoms have a mutex of their own. A pipe wakes the watcher from
 * its poll, to look at the queue again or to stop.
 */
#include "platform/audio/global_hot_keys.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/x_keyboard.h"

namespace pvx {

namespace {

struct TAtomEntry {
  std::string Name;
  int References;
};

std::mutex gAtomLock;
std::map<ATOM, TAtomEntry> gAtoms;

struct THotKey {
  HWND Window;
  int Id;
  std::uint32_t Modifiers;
  std::uint32_t VirtualKey;
  // 0 means the key holds no grab at present, though it stays registered.
  xcb_keycode_t Keycode;
  std::uint16_t XModifiers;
};

// Lock and Num Lock must not stop a hot key, so each is grabbed with every combination of the two.
constexpr std::uint16_t kIgnoredModifiers[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// Alt is taken as Mod1 and the Windows key as Mod4, the usual X assignment. MOD_CONTROL | MOD_ALT
// (0x3) becomes 0x4 | 0x8 = 0xC. Other flag bits are ignored here but are still posted with the
// press.
std::uint16_t XModifiersOf(std::uint32_t modifiers) {
  std::uint16_t x = 0;
  if (modifiers & MOD_SHIFT) x |= XCB_MOD_MASK_SHIFT;
  if (modifiers & MOD_CONTROL) x |= XCB_MOD_MASK_CONTROL;
  if (modifiers & MOD_ALT) x |= XCB_MOD_MASK_1;
  if (modifiers & MOD_WIN) x |= XCB_MOD_MASK_4;
  return x;
}

// The registered hot keys and the thread that watches the display for their presses.
class THotKeyTable {
public:
  ~THotKeyTable() { StopWatching(); }

  bool Add(const THotKey& key) {
    std::lock_guard lock(xkeyboard::Lock());
    // A window may use an identifier once, and a combination may belong to one entry only,
    // whichever window asks.
    for (const THotKey& k : fKeys)
      if ((k.Window == key.Window && k.Id == key.Id) || (k.Keycode == key.Keycode && k.XModifiers == key.XModifiers))
        return false;
    if (!Grab(key)) return false;
    fKeys.push_back(key);
    StartWatching();
    Wake(kRecheck);  // the grab replies may have queued events the watcher has not seen
    return true;
  }

  bool Remove(HWND window, int id) {
    std::lock_guard lock(xkeyboard::Lock());
    const auto it = std::find_if(fKeys.begin(), fKeys.end(), [&](const THotKey& k) { return k.Window == window && k.Id == id; });
    if (it == fKeys.end()) return false;
    // X reads keycode 0 as any key, so an ungrab with it would release the grabs of other hot keys
    // with the same modifiers.
    if (it->Keycode != 0) Ungrab(*it, std::size(kIgnoredModifiers));
    fKeys.erase(it);
    return true;
  }

private:
  // Grabs every variant of the key, or none when another program holds one of them.
  bool Grab(const THotKey& key) {
    xcb_connection_t* c = xkeyboard::Connection();
    for (std::size_t i = 0; i < std::size(kIgnoredModifiers); ++i) {
      const xcb_void_cookie_t cookie =
          xcb_grab_key_checked(c, 1, xkeyboard::Root(), std::uint16_t(key.XModifiers | kIgnoredModifiers[i]),
                               key.Keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      // The check waits for the server's answer, so a refusal is known before the next variant is
      // tried.
      if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
        free(error);
        // Only the variants before the failing one are held: if i is 2, variants 0 and 1 are
        // released.
        Ungrab(key, i);
        return false;
      }
    }
    return true;
  }

  // A new keyboard map may move a virtual key to another keycode: the grabs follow it. A key that stays where it
  // was keeps its grab, since a press that reaches the server between an ungrab and the grab again is lost.
  // Called with the lock held.
  void Regrab() {
    for (THotKey& key : fKeys) {
      const xcb_keycode_t keycode = xkeyboard::KeycodeOfVirtualKey(key.VirtualKey);
      if (keycode == key.Keycode) continue;
      if (key.Keycode != 0) Ungrab(key, std::size(kIgnoredModifiers));
      key.Keycode = keycode;
      // An entry that cannot be grabbed stays in the list with keycode 0 and is tried again at the
      // next change of the map.
      if (key.Keycode != 0 && !Grab(key)) key.Keycode = 0;
    }
  }

  void Ungrab(const THotKey& key, std::size_t variants) {
    xcb_connection_t* c = xkeyboard::Connection();
    for (std::size_t i = 0; i < variants; ++i)
      xcb_ungrab_key(c, key.Keycode, xkeyboard::Root(), std::uint16_t(key.XModifiers | kIgnoredModifiers[i]));
    // Ungrab requests have no reply to wait for and would otherwise sit in the output buffer.
    xcb_flush(c);
  }

  void StartWatching() {
    if (fWatcher.joinable()) return;
    if (pipe(fWake) != 0) return;
    fWatcher = std::thread([this] { Watch(); });
  }

  static constexpr char kStop = 0;
  static constexpr char kRecheck = 1;

  void Wake(char why) {
    if (fWatcher.joinable() && write(fWake[1], &why, 1) != 1) return;
  }

  // Call this without the x_keyboard lock: the watcher may need it before it gets back to the
  // pipe, and the join would wait forever. The pipe is closed after the join because the thread
  // polls it until then.
  void StopWatching() {
    if (!fWatcher.joinable()) return;
    if (write(fWake[1], &kStop, 1) != 1) return;
    fWatcher.join();
    close(fWake[0]);
    close(fWake[1]);
  }

  void Watch() {
    xcb_connection_t* c = xkeyboard::Connection();
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {fWake[0], POLLIN, 0}};
    for (;;) {
      {
        std::lock_guard lock(xkeyboard::Lock());
        // The queue must be empty before poll, because events that xcb has already read no longer
        // make the descriptor readable. The lock is released before the wait, so that Add and
        // Remove can run meanwhile.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
          // The top bit only marks events sent by another client, so it is masked off before the
          // type is compared.
          const std::uint8_t type = event->response_type & 0x7F;
          if (type == XCB_KEY_PRESS) Pressed(*reinterpret_cast<xcb_key_press_event_t*>(event));
          if (type == XCB_MAPPING_NOTIFY) {
            xkeyboard::KeyboardMappingChanged(reinterpret_cast<xcb_mapping_notify_event_t*>(event));
            Regrab();
          }
          free(event);
        }
        if (xcb_connection_has_error(c)) return;
      }
      if (poll(fds, 2, -1) < 0) return;
      // This default covers a wake-up by the display alone, where no byte is read and the loop
      // simply goes round again.
      char why = kRecheck;
      if ((fds[1].revents & POLLIN) && (read(fWake[0], &why, 1) != 1 || why == kStop)) return;
    }
  }

  // Called with the lock held.
  void Pressed(const xcb_key_press_event_t& press) {
    // Lock, Num Lock and mouse button bits are dropped, so Ctrl with Num Lock on (0x14) compares
    // as 0x04.
    const std::uint16_t state = press.state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    // Ctrl+Alt+F5, virtual key 0x74 with flags 0x3, is posted with the second parameter 0x740003.
    for (const THotKey& k : fKeys)
      if (k.Keycode == press.detail && k.XModifiers == state)
        PostMessage(k.Window, WM_HOTKEY, std::uintptr_t(k.Id), std::intptr_t((k.VirtualKey << 16) | k.Modifiers));
  }

  std::vector<THotKey> fKeys;
  std::thread fWatcher;
  int fWake[2] = {-1, -1};
};

THotKeyTable& HotKeys() {
  static THotKeyTable table;
  return table;
}

}  // namespace

ATOM GlobalAddAtomA(const char* lpString) {
  if (!lpString || !*lpString || std::strlen(lpString) > 255) return 0;
  std::lock_guard lock(gAtomLock);
  for (auto& [atom, entry] : gAtoms) {
    if (entry.Name == lpString) {
      ++entry.References;
      return atom;
    }
  }
  // The counter is wider than ATOM because a 16-bit one would wrap past 0xFFFF and never end the
  // loop. The lowest free number is taken, so deleted atoms are reused.
  for (std::uint32_t atom = 0xC000; atom <= 0xFFFF; ++atom) {
    if (!gAtoms.contains(ATOM(atom))) {
      gAtoms[ATOM(atom)] = TAtomEntry{lpString, 1};
      return ATOM(atom);
    }
  }
  return 0;
}

ATOM GlobalDeleteAtom(ATOM nAtom) {
  std::lock_guard lock(gAtomLock);
  const auto it = gAtoms.find(nAtom);
  if (it == gAtoms.end()) return nAtom;
  if (--it->second.References == 0) gAtoms.erase(it);
  return 0;
}

std::uint32_t GlobalGetAtomNameA(ATOM nAtom, char* lpBuffer, int nSize) {
  std::lock_guard lock(gAtomLock);
  const auto it = gAtoms.find(nAtom);
  if (it == gAtoms.end() || !lpBuffer || nSize <= 0) return 0;
  // A long name is cut to fit: "Hello" with nSize 4 gives "Hel" and returns 3.
  const std::size_t n = std::min(it->second.Name.size(), std::size_t(nSize - 1));
  std::memcpy(lpBuffer, it->second.Name.data(), n);
  lpBuffer[n] = '\0';
  return std::uint32_t(n);
}

bool RegisterHotKey(HWND hWnd, int id, std::uint32_t fsModifiers, std::uint32_t vk) {
  if (!xkeyboard::Connection()) return false;
  const xcb_keycode_t keycode = xkeyboard::KeycodeOfVirtualKey(vk);
  if (keycode == 0) return false;
  return HotKeys().Add(THotKey{hWnd, id, fsModifiers, vk, keycode, XModifiersOf(fsModifiers)});
}

bool UnregisterHotKey(HWND hWnd, int id) { return HotKeys().Remove(hWnd, id); }

}  // namespace pvx
