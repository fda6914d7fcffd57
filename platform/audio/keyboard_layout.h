// Key names as the recorder asks for them, through keyboard layouts: the system layout is the X keyboard map
// (a key is named after the symbol it produces, letters in capitals), and "00000409" loads a built-in US
// English layout whose scan codes and names are those of a US PC keyboard. Each thread has an active layout,
// the system layout at first.
#pragma once

#include <cstdint>

namespace pvx {

using HKL = std::uintptr_t;

constexpr std::uint32_t MAPVK_VK_TO_VSC = 0;
constexpr std::uint32_t KLF_NOTELLSHELL = 0x80;

// The scan code of a virtual key in the active layout (MapVirtualKeyA) or the given one; 0 for none.
std::uint32_t MapVirtualKeyA(std::uint32_t uCode, std::uint32_t uMapType);
std::uint32_t MapVirtualKeyExA(std::uint32_t uCode, std::uint32_t uMapType, HKL dwhkl);
// The name of the key whose scan code is in bits 16 to 23 of lParam (bit 24: extended key) in the active
// layout, as Windows-1252 text; the length written, 0 when the key has no name.
int GetKeyNameTextA(std::int32_t lParam, char* lpString, int cchSize);

// Only "00000409" is known; 0 for any other layout.
HKL LoadKeyboardLayoutA(const char* pwszKLID, std::uint32_t Flags);
bool UnloadKeyboardLayout(HKL hkl);
// The calling thread's active layout (idThread 0).
HKL GetKeyboardLayout(std::uint32_t idThread);
// Makes the layout active for the calling thread; the previous one, or 0 for an unknown layout.
HKL ActivateKeyboardLayout(HKL hkl, std::uint32_t Flags);
// The installed layouts: the system layout. With nBuff 0 only the count.
int GetKeyboardLayoutList(int nBuff, HKL* lpList);

}  // namespace pvx
