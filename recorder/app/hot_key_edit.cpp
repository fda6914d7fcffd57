/*
 * Turns a key press into one number, a virtual-key code combined with modifier bits, and shows it
 * as shortcut text. Qt's event reaches KeyPressed, which asks VirtualKeyOf for the code and hands
 * the combined value to SetHotKey. SetHotKey stores the number and sets the text together, so the
 * two stay in step.
 */
#include "recorder/app/hot_key_edit.h"

#include <QKeyEvent>
#include <array>

#include "recorder/app/shortcut_text.h"

namespace pvx::recorder {

namespace {

struct TKeyCode {
  int QtKey;
  std::uint32_t VirtualKey;
};

constexpr std::array<TKeyCode, 28> kKeys{{
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Return, 0x0D},     {Qt::Key_Enter, 0x0D},
    {Qt::Key_Pause, 0x13},     {Qt::Key_Escape, 0x1B},   {Qt::Key_Space, 0x20},      {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},  {Qt::Key_End, 0x23},      {Qt::Key_Home, 0x24},       {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},        {Qt::Key_Right, 0x27},    {Qt::Key_Down, 0x28},       {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, 0x2D},    {Qt::Key_Delete, 0x2E},   {Qt::Key_Semicolon, 0xBA},  {Qt::Key_Equal, 0xBB},
    {Qt::Key_Comma, 0xBC},     {Qt::Key_Minus, 0xBD},    {Qt::Key_Period, 0xBE},     {Qt::Key_Slash, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0}, {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_Backslash, 0xDC}, {Qt::Key_BracketRight, 0xDD},
}};

constexpr std::array<TKeyCode, 5> kKeypadKeys{{
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B}, {Qt::Key_Minus, 0x6D}, {Qt::Key_Period, 0x6E}, {Qt::Key_Slash, 0x6F},
}};

}  // namespace

// Letters, digits and function keys are computed, the rest looked up: 5 gives 0x35 on the main row
// and 0x65 on the keypad, F5 gives 0x74.
std::uint32_t VirtualKeyOf(int qtKey, bool keypad) {
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return std::uint32_t('A' + (qtKey - Qt::Key_A));
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return std::uint32_t((keypad ? 0x60 : '0') + (qtKey - Qt::Key_0));
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return std::uint32_t(0x70 + (qtKey - Qt::Key_F1));
  // Must come before the search of kKeys, which also lists minus, period and slash: keypad minus
  // is 0x6D, the other 0xBD. Keypad Enter is not in this table and falls through to 0x0D.
  if (keypad)
    for (const TKeyCode& key : kKeypadKeys)
      if (key.QtKey == qtKey) return key.VirtualKey;
  if (qtKey == Qt::Key_Apostrophe) return 0xDE;
  for (const TKeyCode& key : kKeys)
    if (key.QtKey == qtKey) return key.VirtualKey;
  return 0;
}

THotKeyEdit::THotKeyEdit(QWidget* parent) : QLineEdit(parent) { setReadOnly(true); }

void THotKeyEdit::SetHotKey(std::uint32_t hotKey) {
  fHotKey = hotKey;
  setText(QString::fromStdString(ShortCutToText(hotKey)));
}

// The base handler is not called and the event stays accepted, so a Return or Escape that arrives
// here becomes the hot key and does not go on to the parent.
void THotKeyEdit::keyPressEvent(QKeyEvent* event) { KeyPressed(event->key(), event->modifiers()); }

void THotKeyEdit::KeyPressed(int qtKey, Qt::KeyboardModifiers modifiers) {
  const std::uint32_t key = VirtualKeyOf(qtKey, modifiers.testFlag(Qt::KeypadModifier));
  if (key == 0) return;
  std::uint32_t value = key;
  if (modifiers.testFlag(Qt::ShiftModifier)) value |= kShortCutShift;
  if (modifiers.testFlag(Qt::ControlModifier)) value |= kShortCutCtrl;
  if (modifiers.testFlag(Qt::AltModifier)) value |= kShortCutAlt;
  SetHotKey(value);
}

}  // namespace pvx::recorder
