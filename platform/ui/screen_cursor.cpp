/*
 * Pushes onto Qt's override cursor stack only when it is empty, so repeated hourglass calls do not
 * pile up.
 */
#include "platform/ui/screen_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace pvx {

void SetScreenCursor(TCursor cursor) {
  // The cast also gives null for a plain QCoreApplication, which has no cursor.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  if (cursor == TCursor::crHourGlass) {
    if (QGuiApplication::overrideCursor())
      QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
    else
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    return;
  }
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

}  // namespace pvx
