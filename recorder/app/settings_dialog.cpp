/*
 * Runs the settings dialogs and builds their common controls. EditSettings fills the controls
 * before the dialog is shown and calls SaveToSettings only after acceptance. The controls made
 * here get a Qt parent, which deletes them, so callers hold plain pointers.
 */
#include "recorder/app/settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSlider>
#include <QToolTip>

#include "recorder/app/format_texts.h"
#include "recorder/app/recorder_funcs.h"

namespace pvx::recorder {

TSettingsDialog::TSettingsDialog(QWidget* owner, TGlobalVars& vars, const QString& caption)
    : QDialog(owner), fVars(vars) {
  setWindowTitle(caption);
  SetDesignFont(this);
}

void TSettingsDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt also sends a show event when a minimised window is restored, so this can run more than once
  // for one dialog.
  FormShow();
}

bool EditSettings(const TRecorderDialogs& dialogs, TSettingsDialog& dialog, QWidget* owner) {
  dialog.LoadFromSettings();
  if (RunDialog(dialogs, dialog, owner) != QDialog::Accepted) return false;
  dialog.SaveToSettings();
  return true;
}

void SetDesignFont(QWidget* dialog) {
  QFont font("Tahoma");
  font.setPointSize(8);
  dialog->setFont(font);
}

void ReplaceDesignFont(QWidget* dialog) {
  // Takes the tooltip font's family as the desktop's interface font; the family replaced is the
  // one SetDesignFont sets.
  ReplaceControlFont(dialog, "Tahoma", QToolTip::font().family().toStdString());
}

QSlider* NewStepSlider(QWidget* parent, int low, int high) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setRange(low, high);
  slider->setSingleStep(1);
  // Qt's default page step is 10, which would jump over values on a short scale.
  slider->setPageStep(1);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(1);
  return slider;
}

QComboBox* NewList(QWidget* parent, const QStringList& items) {
  auto* list = new QComboBox(parent);
  list->addItems(items);
  return list;
}

QComboBox* NewList(QWidget* parent, std::span<const char* const> items) {
  QStringList texts;
  for (const char* item : items) texts << item;
  return NewList(parent, texts);
}

QComboBox* NewRateList(QWidget* parent, int count, std::int32_t (*rateOf)(std::int32_t)) {
  QStringList items;
  // Items follow the table's order, so a position in the list is also the index of its rate.
  for (int index = 0; index < count; ++index) items << QString::fromStdString(KbpsItem(rateOf(index)));
  return NewList(parent, items);
}

QDialogButtonBox* NewOkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(dialog);
  auto* ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
  // accept gives the dialog the result Accepted, which EditSettings tests before saving.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

}  // namespace pvx::recorder
