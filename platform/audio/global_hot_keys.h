// System-wide hot keys and the atoms that name them, over X key grabs on the root window. A press of a
// registered combination is posted to its window as WM_HOTKEY: first parameter the identifier, second the
// modifier flags in the low word and the virtual key in the high word. Atoms are counted names shared by the
// whole process.
#pragma once

#include <cstdint>

#include "platform/audio/message_window.h"

namespace pvx {

using ATOM = std::uint16_t;

constexpr std::uint32_t MOD_ALT = 0x1;
constexpr std::uint32_t MOD_CONTROL = 0x2;
constexpr std::uint32_t MOD_SHIFT = 0x4;
constexpr std::uint32_t MOD_WIN = 0x8;
constexpr std::uint32_t WM_HOTKEY = 0x312;

// The atom of the name, made on first use (from 0xC000 up); each call adds a reference. 0 on failure.
ATOM GlobalAddAtomA(const char* lpString);
// Drops a reference; the atom goes with its last one. Returns 0 on success, the atom otherwise.
ATOM GlobalDeleteAtom(ATOM nAtom);
// The name of an atom into lpBuffer (nSize bytes with the terminating zero); its length, 0 for no atom.
std::uint32_t GlobalGetAtomNameA(ATOM nAtom, char* lpBuffer, int nSize);

// False when there is no display, the key has no keycode, the combination is registered already, or another
// program holds it.
bool RegisterHotKey(HWND hWnd, int id, std::uint32_t fsModifiers, std::uint32_t vk);
bool UnregisterHotKey(HWND hWnd, int id);

}  // namespace pvx
