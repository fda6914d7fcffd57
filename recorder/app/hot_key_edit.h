// The edit in which the user presses a hot key: it shows the shortcut text of the last key pressed with
// its modifiers.
#pragma once

#include <QLineEdit>
#include <cstdint>

namespace pvx::recorder {

class THotKeyEdit : public QLineEdit {
public:
  explicit THotKeyEdit(QWidget* parent);

  // The shortcut value (0 for none).
  std::uint32_t HotKey() const { return fHotKey; }
  void SetHotKey(std::uint32_t hotKey);
  // A key pressed in the edit; a key that cannot be a hot key, or a modifier alone, changes nothing.
  void KeyPressed(int qtKey, Qt::KeyboardModifiers modifiers);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  std::uint32_t fHotKey = 0;
};

// The virtual-key code of a key as Qt reports it; 0 for a key that cannot be a hot key.
std::uint32_t VirtualKeyOf(int qtKey, bool keypad);

}  // namespace pvx::recorder
