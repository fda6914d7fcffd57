#include "workbench/pages/page_range_edit.h"

#include <QKeyEvent>

namespace pvx {

bool TPageRangeEdit::AcceptsTypedCharacter(QChar character) {
  return character == u'\b' || character == u',' || character == u'-' || (character >= u'0' && character <= u'9');
}

void TPageRangeEdit::keyPressEvent(QKeyEvent* event) {
  // Keys that type no character (arrows, Delete) and shortcuts such as paste are not typing.
  const QString text = event->text();
  const bool typing = text.size() == 1 && text[0].isPrint() && !(event->modifiers() & Qt::ControlModifier);
  if (typing && !AcceptsTypedCharacter(text[0])) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace pvx
