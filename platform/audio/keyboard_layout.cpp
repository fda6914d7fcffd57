/*
 * Answers questions about scan codes and key names from one of two layouts, the X keyboard map or
 * a built-in US table. In the system layout a scan code is an X keycode and in the English one a
 * PC scan code, so a code must be named under the layout that produced it. UsScan serves both
 * directions: UsName searches for the virtual key whose scan code matches, and SystemName uses the
 * two together for keys without a printable symbol. The active layout belongs to a thread, while
 * the loaded state of the English one is shared by the process.
 */
#include "platform/audio/keyboard_layout.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/audio/x_keyboard.h"

namespace pvx {

namespace {

// Handles must differ from 0, which the functions below return for an unknown layout.
constexpr HKL kSystemLayout = 1;
constexpr HKL kEnglishLayout = 0x04090409;
constexpr std::uint32_t kExtended = 0x1000000;

thread_local HKL tActiveLayout = kSystemLayout;
bool gEnglishLoaded = false;

// Two keys can share a scan code, and Extended tells them apart: 0x47 is Home when extended and
// Num 7 when not.
struct TUsKey {
  std::uint32_t VirtualKey;
  std::uint32_t Scan;
  bool Extended;
  const char* Name;
};

// A US PC keyboard: virtual key, scan code, whether the name belongs to the extended key, name.
constexpr TUsKey kUsKeys[] = {
    {0x1B, 0x01, false, "Esc"},       {0x08, 0x0E, false, "Backspace"},  {0x09, 0x0F, false, "Tab"},
    {0x0D, 0x1C, false, "Enter"},     {0x11, 0x1D, false, "Ctrl"},       {0x10, 0x2A, false, "Shift"},
    {0x12, 0x38, false, "Alt"},       {0x20, 0x39, false, "Space"},      {0x14, 0x3A, false, "Caps Lock"},
    {0x90, 0x45, false, "Num Lock"},  {0x91, 0x46, false, "Scroll Lock"}, {0x24, 0x47, true, "Home"},
    {0x67, 0x47, false, "Num 7"},     {0x26, 0x48, true, "Up"},          {0x68, 0x48, false, "Num 8"},
    {0x21, 0x49, true, "Page Up"},    {0x69, 0x49, false, "Num 9"},      {0x6D, 0x4A, false, "Num -"},
    {0x25, 0x4B, true, "Left"},       {0x64, 0x4B, false, "Num 4"},      {0x65, 0x4C, false, "Num 5"},
    {0x27, 0x4D, true, "Right"},      {0x66, 0x4D, false, "Num 6"},      {0x6B, 0x4E, false, "Num +"},
    {0x23, 0x4F, true, "End"},        {0x61, 0x4F, false, "Num 1"},      {0x28, 0x50, true, "Down"},
    {0x62, 0x50, false, "Num 2"},     {0x22, 0x51, true, "Page Down"},   {0x63, 0x51, false, "Num 3"},
    {0x2D, 0x52, true, "Insert"},     {0x60, 0x52, false, "Num 0"},      {0x2E, 0x53, true, "Delete"},
    {0x6E, 0x53, false, "Num Del"},   {0x6A, 0x37, false, "Num *"},      {0x6F, 0x35, true, "Num /"},
    {0x7A, 0x57, false, "F11"},       {0x7B, 0x58, false, "F12"},        {0x13, 0x45, true, "Pause"},
};

constexpr std::string_view kLetterRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
// The scan code of each row's first letter; the rest follow in order. G is at index 4 of the
// second row, so its code is 0x1E + 4 = 0x22.
constexpr std::uint32_t kLetterRowScans[] = {0x10, 0x1E, 0x2C};

// The US scan code of a virtual key, 0 for none.
std::uint32_t UsScan(std::uint32_t vk) {
  if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
  // On the keyboard 0 comes after 9, so it takes the code after 0x0A and not the one before 0x02.
  if (vk == '0') return 0x0B;
  for (int row = 0; row < 3; ++row) {
    const std::size_t at = kLetterRows[row].find(char(vk));
    // The range test is needed because the cast to char drops the high bits: 0x151 would otherwise
    // be found as Q.
    if (vk >= 'A' && vk <= 'Z' && at != std::string_view::npos) return kLetterRowScans[row] + std::uint32_t(at);
  }
  // F11 and F12 do not continue this run, so the table supplies them.
  if (vk >= 0x70 && vk <= 0x79) return 0x3B + (vk - 0x70);  // F1 to F10
  if (vk >= 0x7C && vk <= 0x86) return 0x64 + (vk - 0x7C);  // F13 to F23
  if (vk == 0x87) return 0x76;                               // F24
  for (const TUsKey& key : kUsKeys)
    if (key.VirtualKey == vk) return key.Scan;
  return 0;
}

// An entry with the same extended flag wins; failing that, the first one with the scan code is
// used. Code 0x45 is Num Lock, or Pause when extended, while 0x1C is Enter either way.
std::string UsName(std::uint32_t scan, bool extended) {
  for (std::uint32_t vk = '0'; vk <= 'Z'; ++vk)
    if ((vk <= '9' || vk >= 'A') && UsScan(vk) == scan) return std::string(1, char(vk));
  for (std::uint32_t vk = 0x70; vk <= 0x87; ++vk)
    if (UsScan(vk) == scan) return "F" + std::to_string(vk - 0x6F);
  const TUsKey* plain = nullptr;
  for (const TUsKey& key : kUsKeys) {
    if (key.Scan != scan) continue;
    if (key.Extended == extended) return key.Name;
    if (!plain) plain = &key;
  }
  return plain ? plain->Name : "";
}

// The name of what a key produces in the X keyboard map: printable symbols as their (capital) character,
// the others by the US name of their virtual key.
std::string SystemName(std::uint32_t keycode) {
  const std::uint32_t keysym = xkeyboard::KeysymOfKeycode(xcb_keycode_t(keycode));
  if (keysym == 0x20) return "Space";
  // In these two ranges an X keysym equals its Latin-1 character code.
  if ((keysym > 0x20 && keysym < 0x7F) || (keysym >= 0xA0 && keysym <= 0xFF)) {
    std::uint32_t c = keysym;
    if (c >= 'a' && c <= 'z') c -= 0x20;
    else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 0x20;  // Latin-1 small letters
    return std::string(1, char(c));
  }
  const std::uint32_t vk = xkeyboard::VirtualKeyOfKeysym(keysym);
  const std::uint32_t scan = vk ? UsScan(vk) : 0;
  if (scan == 0) return "";
  // The flag is derived from the virtual key because an X keycode does not carry it. Without it
  // Home would be named Num 7.
  const bool extended = (vk >= 0x21 && vk <= 0x28) || vk == 0x2D || vk == 0x2E || vk == 0x6F;
  return UsName(scan, extended);
}

bool Known(HKL hkl) { return hkl == kSystemLayout || (hkl == kEnglishLayout && gEnglishLoaded); }

}  // namespace

std::uint32_t MapVirtualKeyExA(std::uint32_t uCode, std::uint32_t uMapType, HKL dwhkl) {
  if (uMapType != MAPVK_VK_TO_VSC || !Known(dwhkl)) return 0;
  if (dwhkl == kEnglishLayout) return UsScan(uCode);
  return xkeyboard::KeycodeOfVirtualKey(uCode);
}

std::uint32_t MapVirtualKeyA(std::uint32_t uCode, std::uint32_t uMapType) {
  return MapVirtualKeyExA(uCode, uMapType, tActiveLayout);
}

int GetKeyNameTextA(std::int32_t lParam, char* lpString, int cchSize) {
  if (!lpString || cchSize <= 0) return 0;
  const auto bits = std::uint32_t(lParam);
  // In the English layout 0x01470000 gives scan code 0x47 with the extended bit set, hence "Home".
  const std::uint32_t scan = (bits >> 16) & 0xFF;
  const std::string name = tActiveLayout == kEnglishLayout ? UsName(scan, bits & kExtended) : SystemName(scan);
  const std::size_t n = std::min(name.size(), std::size_t(cchSize - 1));
  std::memcpy(lpString, name.data(), n);
  lpString[n] = '\0';
  return int(n);
}

HKL LoadKeyboardLayoutA(const char* pwszKLID, std::uint32_t Flags) {
  if (!pwszKLID || std::string_view(pwszKLID) != "00000409") return 0;
  gEnglishLoaded = true;
  return kEnglishLayout;
}

// Loads are not counted: one unload undoes any number of them.
bool UnloadKeyboardLayout(HKL hkl) {
  if (hkl != kEnglishLayout || !gEnglishLoaded) return false;
  gEnglishLoaded = false;
  if (tActiveLayout == kEnglishLayout) tActiveLayout = kSystemLayout;
  return true;
}

HKL GetKeyboardLayout(std::uint32_t idThread) { return tActiveLayout; }

// The previous handle is returned so that the caller can restore it later.
HKL ActivateKeyboardLayout(HKL hkl, std::uint32_t Flags) {
  if (!Known(hkl)) return 0;
  const HKL previous = tActiveLayout;
  tActiveLayout = hkl;
  return previous;
}

// The English layout is not listed even while it is loaded.
int GetKeyboardLayoutList(int nBuff, HKL* lpList) {
  if (nBuff > 0 && lpList) lpList[0] = kSystemLayout;
  return 1;
}

}  // namespace pvx
