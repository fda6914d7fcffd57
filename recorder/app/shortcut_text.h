// Shortcut values and their texts. A shortcut value is a virtual-key code plus 0x2000 for Shift, 0x4000 for
// Ctrl and 0x8000 for Alt; its text names the modifiers in that order, each followed by "+", then the key:
// "F2", "Ctrl+R", "Shift+Ctrl+PgUp". The texts are stored in the settings file, so they are English and do
// not depend on the keyboard.
#pragma once

#include <cstdint>
#include <string>

namespace pvx::recorder {

constexpr std::uint32_t kShortCutShift = 0x2000;
constexpr std::uint32_t kShortCutCtrl = 0x4000;
constexpr std::uint32_t kShortCutAlt = 0x8000;

// The text of a value; "" for 0 or a key without a name.
std::string ShortCutToText(std::uint32_t shortCut);

// The value of a text, compared without regard to case; 0 for an empty text or one that names no key.
std::uint32_t TextToShortCut(const std::string& text);

}  // namespace pvx::recorder
