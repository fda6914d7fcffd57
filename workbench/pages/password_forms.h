// The two small password dialogs: entering a new open password twice, and entering the password that opens
// a file.
#pragma once

#include <QDialog>

#include "workbench/pages/dialog_services.h"

class QLineEdit;
class QPushButton;

namespace pvx {

// "Apply Password": closes with OK only when both entries are the same text.
class TFormEnterPSW : public QDialog {
public:
  TFormEnterPSW(QWidget* owner, TMessageFunction message);

  QLineEdit* EditPassword1;
  QLineEdit* EditPassword2;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

  void ButtonOKClick();

private:
  TMessageFunction fMessage;
};

// "Remove Password".
class TFormRemovePSW : public QDialog {
public:
  explicit TFormRemovePSW(QWidget* owner);

  QLineEdit* EditPassword1;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
};

}  // namespace pvx
