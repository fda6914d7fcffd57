// The page-range edit of the split settings: typing enters only digits, "," and "-" (and backspace);
// pasted text is taken as it is.
#pragma once

#include <QLineEdit>

namespace pvx {

class TPageRangeEdit : public QLineEdit {
public:
  explicit TPageRangeEdit(QWidget* parent) : QLineEdit(parent) {}

  // dxBarEditPagerangeKeyPress: whether a typed character reaches the text.
  static bool AcceptsTypedCharacter(QChar character);

protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace pvx
