// The progress dialog that a window shows while long work runs: what it says, and pressing its Cancel.
#pragma once

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

namespace pvx::test {

// The text of the progress dialog shown, empty when none is: long work shows one while the window turns.
inline QString ShownProgressText() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* progress = qobject_cast<QProgressDialog*>(widget); progress && progress->isVisible())
      return progress->labelText();
  return {};
}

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
