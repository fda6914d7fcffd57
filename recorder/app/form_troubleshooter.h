// The Troubleshooter: four help topics about recording what the sound card plays, chosen from a list, and
// the "Don't show again" box that decides whether it opens at start-up.
#pragma once

#include <QDialog>

#include "recorder/app/global_vars.h"
#include "recorder/app/recorder_dialogs.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace pvx {
class TLinkLabel;
}

namespace pvx::recorder {

class TTroubleshooterForm : public QDialog {
public:
  TTroubleshooterForm(QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs);

  void FormShow();
  void ListBoxLeftClick();
  void lab2Click();
  void lab4Click();
  void lab7Click();
  void lab9Click();
  void CheckBoxshowagainClick();

  QLabel* LabelTitle;
  QListWidget* ListBoxLeft;
  QStackedWidget* PageControlMain;
  QPushButton* ButtonOK;
  QCheckBox* CheckBoxshowagain;
  QLabel* lab1;
  TLinkLabel* lab2;
  QLabel* lab3;
  TLinkLabel* lab4;
  QLabel* lab5;
  QLabel* lab6;
  TLinkLabel* lab7;
  QLabel* lab8;
  TLinkLabel* lab9;

protected:
  void showEvent(QShowEvent* event) override;

private:
  TGlobalVars& fVars;
  const TRecorderDialogs& fDialogs;
};

}  // namespace pvx::recorder
