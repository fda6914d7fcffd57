/*
 * Converts between a packed shortcut number and its text. Both directions rest on KeyName: writing
 * asks it for the name of the low byte, reading tries its names for codes 1 to 255 until one
 * matches, so a key added there can be both written and read. The modifier table is shared in the
 * same way.
 */
#include "recorder/app/shortcut_text.h"

#include <strings.h>

#include <array>
#include <string_view>

namespace pvx::recorder {

namespace {

struct TModifierName {
  std::uint32_t Flag;
  std::string_view Name;
};
constexpr std::array<TModifierName, 3> kModifiers{{{kShortCutShift, "Shift+"}, {kShortCutCtrl, "Ctrl+"}, {kShortCutAlt, "Alt+"}}};

struct TKeyName {
  std::uint32_t Key;
  std::string_view Name;
};
// Names must stay distinct without regard to case, because reading a text takes the lowest code
// whose name matches.
constexpr std::array<TKeyName, 33> kKeyNames{{
    {0x08, "BkSp"},  {0x09, "Tab"},   {0x0D, "Enter"}, {0x1B, "Esc"},   {0x20, "Space"},  {0x21, "PgUp"},
    {0x22, "PgDn"},  {0x23, "End"},   {0x24, "Home"},  {0x25, "Left"},  {0x26, "Up"},     {0x27, "Right"},
    {0x28, "Down"},  {0x2D, "Ins"},   {0x2E, "Del"},   {0x6A, "Num *"}, {0x6B, "Num +"},  {0x6D, "Num -"},
    {0x6E, "Num ."}, {0x6F, "Num /"}, {0xBA, ";"},     {0xBB, "="},     {0xBC, ","},      {0xBD, "-"},
    {0xBE, "."},     {0xBF, "/"},     {0xC0, "`"},     {0xDB, "["},     {0xDC, "\\"},     {0xDD, "]"},
    {0xDE, "'"},     {0x13, "Pause"}, {0x2C, "PrtSc"},
}};

// Digits and capital letters are their own codes. 0x60 gives "Num 0", and 0x70 to 0x87 give "F1"
// to "F24", since 0x70 - 0x6F is 1.
std::string KeyName(std::uint32_t key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, char(key));
  if (key >= 0x60 && key <= 0x69) return "Num " + std::to_string(key - 0x60);
  if (key >= 0x70 && key <= 0x87) return "F" + std::to_string(key - 0x6F);
  for (const TKeyName& entry : kKeyNames)
    if (entry.Key == key) return std::string(entry.Name);
  return "";
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// 0x6052 has the low byte 0x52, "R", and the Shift and Ctrl bits, so it gives "Shift+Ctrl+R".
std::string ShortCutToText(std::uint32_t shortCut) {
  const std::string key = KeyName(shortCut & 0xFF);
  if (key.empty()) return "";
  std::string text;
  for (const TModifierName& modifier : kModifiers)
    if (shortCut & modifier.Flag) text += modifier.Name;
  return text + key;
}

std::uint32_t TextToShortCut(const std::string& text) {
  std::string_view rest(text);
  std::uint32_t modifiers = 0;
  // A key named "+" or "Num +" ends the text, so a prefix is a modifier only when something follows it.
  for (bool found = true; found;) {
    found = false;
    // Repeated passes accept the modifiers in any order: "Ctrl+Shift+R" loses "Ctrl+" in the first
    // pass and "Shift+" in the second.
    for (const TModifierName& modifier : kModifiers) {
      if (rest.size() > modifier.Name.size() && SameText(rest.substr(0, modifier.Name.size()), modifier.Name)) {
        modifiers |= modifier.Flag;
        rest.remove_prefix(modifier.Name.size());
        found = true;
      }
    }
  }
  if (rest.empty()) return 0;
  for (std::uint32_t key = 1; key <= 0xFF; ++key)
    if (const std::string name = KeyName(key); !name.empty() && SameText(name, rest)) return modifiers | key;
  return 0;
}

}  // namespace pvx::recorder
