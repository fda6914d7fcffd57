/*
 * Registers system-wide hot keys, reports when they are pressed and turns them into readable
 * names. A hot key is a single number with the virtual-key code in the low byte and modifier bits
 * above it. SeparateHotKey splits it for registration, and WndProc puts it together again from the
 * window message and looks it up among the entries. The naming functions share the modifier names
 * and the English layout held by Names.
 */
#include "recorder/hotkeys/hot_key_manager.h"

#include <algorithm>

#include "platform/audio/keyboard_layout.h"

namespace pvx {

namespace {

// Ctrl+Shift+A, with key code 0x41, is 0x4000 + 0x2000 + 0x41 = 0x6041.
constexpr std::uint32_t kShift = 0x2000;
constexpr std::uint32_t kCtrl = 0x4000;
constexpr std::uint32_t kAlt = 0x8000;
constexpr std::uint32_t kWin = 0x10000;

// The order matters: the index is the key code minus 166, so 168 gives "Browser Refresh". The 18
// entries cover 166 to 183, the range IsMediaKey accepts.
constexpr const char* kMediaKeyNames[] = {
    "Browser Back",     "Browser Forward",   "Browser Refresh",    "Browser Stop",      "Browser Search",
    "Browser Favorites", "Browser Start/Home", "Volume Mute",       "Volume Down",       "Volume Up",
    "Next Track",       "Previous Track",    "Stop Media",         "Play/Pause Media",  "Start Mail",
    "Select Media",     "Start Application 1", "Start Application 2",
};

// A key without a name gives length 0 and so an empty string.
std::string KeyNameText(std::int32_t parameter) {
  char buffer[256];
  const int length = GetKeyNameTextA(parameter, buffer, sizeof buffer);
  return std::string(buffer, std::size_t(std::max(length, 0)));
}

// Builds the value in the layout of a key message's LParam: scan code from bit 16, extended flag
// in bit 24. Scan code 0x53 with the flag gives 0x1530000.
std::uint32_t KeyParameter(std::uint32_t code, bool Extended) { return (code << 16) + (Extended ? 0x1000000 : 0); }

struct THotKeyNames;
std::string GetKeyName(const THotKeyNames& names, std::uint32_t HotKey, bool Extended, bool Localized);

// The modifier names of the user's keyboard and the English layout, found once per process.
struct THotKeyNames {
  // GetKeyName gets this object directly, because calling Names here would re-enter the
  // initialization of its static. Only localized names are asked for, as EnglishLayout is not
  // loaded yet.
  THotKeyNames() {
    // Only a name the keyboard actually gives replaces the default.
    auto take = [this](std::string& name, std::uint32_t vk) {
      std::string given = GetKeyName(*this, vk, false, true);
      if (!given.empty()) name = std::move(given);
    };
    take(ShiftName, 16);
    take(CtrlName, 17);
    take(AltName, 18);
    // There is no lookup for the Windows key, so its name follows the style of the Alt name: "ALT"
    // leads to "WIN", while "Alt" keeps "Win".
    if (std::all_of(AltName.begin(), AltName.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) WinName = "WIN";
    std::vector<HKL> installed(100);
    // The list has to be taken before the English layout is loaded; otherwise that layout would
    // look as if it had been there already, and the destructor would not unload it.
    installed.resize(std::size_t(std::max(0, GetKeyboardLayoutList(100, installed.data()))));
    EnglishLayout = LoadKeyboardLayoutA("00000409", KLF_NOTELLSHELL);
    EnglishLoadedByUs = std::find(installed.begin(), installed.end(), EnglishLayout) == installed.end();
  }
  ~THotKeyNames() {
    if (EnglishLoadedByUs) UnloadKeyboardLayout(EnglishLayout);
  }

  std::string ShiftName = "Shift";
  std::string CtrlName = "Ctrl";
  std::string AltName = "Alt";
  std::string WinName = "Win";
  HKL EnglishLayout = 0;
  bool EnglishLoadedByUs = false;
};

const THotKeyNames& Names() {
  static const THotKeyNames names;
  return names;
}

std::string GetKeyName(const THotKeyNames& names, std::uint32_t HotKey, bool Extended, bool Localized) {
  const std::uint32_t key = HotKey & 0xFF;
  std::string name;
  if (Localized) {
    const std::uint32_t parameter = KeyParameter(MapVirtualKeyA(key, MAPVK_VK_TO_VSC), Extended);
    if (parameter != 0) name = KeyNameText(std::int32_t(parameter));
  } else {
    const std::uint32_t parameter = KeyParameter(MapVirtualKeyExA(key, MAPVK_VK_TO_VSC, names.EnglishLayout), Extended);
    if (parameter != 0) {
      // Key names follow the calling thread's active layout, so the English one is activated for
      // the lookup and the former one restored afterwards.
      const HKL current = GetKeyboardLayout(0);
      if (current != names.EnglishLayout) ActivateKeyboardLayout(names.EnglishLayout, 0);
      name = KeyNameText(std::int32_t(parameter));
      if (current != names.EnglishLayout) ActivateKeyboardLayout(current, 0);
    }
  }
  // A one-character name is normal for a letter key, so only media keys fall back to the table.
  if (name.size() <= 1 && IsMediaKey(key)) name = MediaKeyName(key);
  return name;
}

// The order is fixed whatever the number: 0x6041 gives "Ctrl+Shift+" without localization.
std::string ModifierPrefix(std::uint32_t HotKey, bool Localized) {
  const THotKeyNames& names = Names();
  std::string prefix;
  if (HotKey & kCtrl) prefix += (Localized ? names.CtrlName : "Ctrl") + "+";
  if (HotKey & kShift) prefix += (Localized ? names.ShiftName : "Shift") + "+";
  if (HotKey & kAlt) prefix += (Localized ? names.AltName : "Alt") + "+";
  if (HotKey & kWin) prefix += (Localized ? names.WinName : "Win") + "+";
  return prefix;
}

}  // namespace

void SeparateHotKey(std::uint32_t HotKey, std::uint16_t& Modifiers, std::uint16_t& Key) {
  Key = std::uint16_t(HotKey & 0xFF);
  Modifiers = 0;
  if (HotKey & kAlt) Modifiers |= MOD_ALT;
  if (HotKey & kCtrl) Modifiers |= MOD_CONTROL;
  if (HotKey & kShift) Modifiers |= MOD_SHIFT;
  if (HotKey & kWin) Modifiers |= MOD_WIN;
}

// For 0x402E, Ctrl with Delete, the key is 46 and is looked up with the extended flag.
std::string HotKeyToText(std::uint32_t HotKey, bool Localized) {
  const std::uint32_t key = HotKey & 0xFF;
  // Page keys, End, Home, the arrows, Insert and Delete are named as the extended keys, not the keypad's.
  const bool extended = (key >= 33 && key <= 40) || key == 45 || key == 46;
  const std::string keyName = GetKeyName(Names(), HotKey, extended, Localized);
  return ModifierPrefix(HotKey, Localized) + keyName;
}

bool IsMediaKey(std::uint32_t Key) { return Key >= 166 && Key <= 183; }

std::string MediaKeyName(std::uint32_t Key) { return IsMediaKey(Key) ? kMediaKeyNames[Key - 166] : ""; }

THotKeyManager::THotKeyManager(TComponent* AOwner)
    : TComponent(AOwner), fWindow(AllocateHWnd([this](TMessage& Message) { WndProc(Message); })) {}

THotKeyManager::~THotKeyManager() {
  // The hot keys are registered to this window, so they go while its handle still exists.
  ClearHotKeys();
  DeallocateHWnd(fWindow);
}

// Returns the atom, which is also the identifier the system reports with each press, or 0 on
// failure. HotKey should hold only a key code and the four modifier bits, since WndProc rebuilds
// just these and compares the whole number.
ATOM THotKeyManager::AddHotKey(std::uint32_t HotKey) {
  std::uint16_t modifiers, key;
  SeparateHotKey(HotKey, modifiers, key);
  const ATOM atom = GlobalAddAtomA(("HotKeyManagerHotKey" + std::to_string(HotKey)).c_str());
  if (atom == 0) return 0;
  if (!RegisterHotKey(fWindow, atom, modifiers, key)) {
    // Global atoms are counted, so the one added above is given back when registration fails.
    GlobalDeleteAtom(atom);
    return 0;
  }
  fEntries.push_back(std::make_unique<THotKeyEntry>(THotKeyEntry{HotKey, atom}));
  return atom;
}

bool THotKeyManager::UnregisterEntry(const THotKeyEntry& Entry) {
  const bool ok = UnregisterHotKey(fWindow, Entry.Atom);
  GlobalDeleteAtom(Entry.Atom);
  return ok;
}

// False means that the hot key was unknown or that the system refused to unregister it; in the
// second case the entry and its atom are gone all the same.
bool THotKeyManager::RemoveHotKey(std::uint32_t HotKey) {
  const auto it = std::find_if(fEntries.begin(), fEntries.end(), [HotKey](const auto& e) { return e->HotKey == HotKey; });
  if (it == fEntries.end()) return false;
  const bool ok = UnregisterEntry(**it);
  fEntries.erase(it);
  return ok;
}

void THotKeyManager::ClearHotKeys() {
  while (!fEntries.empty()) {
    UnregisterEntry(*fEntries.back());
    fEntries.pop_back();
  }
}

bool THotKeyManager::IsRegistered(std::uint32_t HotKey) const {
  return std::any_of(fEntries.begin(), fEntries.end(), [HotKey](const auto& e) { return e->HotKey == HotKey; });
}

void THotKeyManager::WndProc(TMessage& Message) {
  if (Message.Msg == WM_HOTKEY && OnHotKeyPressed) {
    const auto flags = std::uint32_t(Message.LParam) & 0xFFFF;
    // LParam carries the modifiers in its low word and the key in its high word: 0x00410006 is key
    // 0x41 with MOD_CONTROL and MOD_SHIFT, and becomes 0x6041.
    std::uint32_t value = (std::uint32_t(Message.LParam) >> 16) & 0xFFFF;
    if (flags & MOD_SHIFT) value += kShift;
    if (flags & MOD_CONTROL) value += kCtrl;
    if (flags & MOD_ALT) value += kAlt;
    if (flags & MOD_WIN) value += kWin;
    // A press still waiting in the queue when its hot key was removed finds no entry and is
    // dropped.
    if (IsRegistered(value)) OnHotKeyPressed(value, std::uint16_t(Message.WParam & 0xFFFF));
  }
  Message.Result = 0;  // what the default window procedure answers
}

}  // namespace pvx
