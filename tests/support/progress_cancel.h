// Pressing Cancel on the progress dialog that a window shows while long work runs.
#pragma once

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

namespace pvx::test {

// Clicks Cancel on the progress dialogs shown; true when there was one to click.
inline bool ClickShownProgressCancel() {
  bool clicked = false;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible())
      for (QPushButton* button : widget->findChildren<QPushButton*>())
        if (button->text() == "Cancel") {
          button->click();
          clicked = true;
        }
  return clicked;
}

}  // namespace pvx::test
