// The base of the recorder's dialogs that edit the settings record: they copy the record into their
// controls before showing and back after OK.
#pragma once

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <span>

#include "recorder/app/global_vars.h"
#include "recorder/app/recorder_dialogs.h"

class QComboBox;
class QDialogButtonBox;
class QSlider;

namespace pvx::recorder {

class TSettingsDialog : public QDialog {
public:
  TSettingsDialog(QWidget* owner, TGlobalVars& vars, const QString& caption);

  // Record -> controls.
  virtual void LoadFromSettings() = 0;
  // Controls -> record.
  virtual void SaveToSettings() = 0;

protected:
  void showEvent(QShowEvent* event) override;
  // What the dialog does each time it is shown.
  virtual void FormShow() {}

  TGlobalVars& fVars;
};

// Loads the dialog from the record, runs it centred on the owner and, after OK, saves it to the record.
// True after OK.
bool EditSettings(const TRecorderDialogs& dialogs, TSettingsDialog& dialog, QWidget* owner);

// The font the recorder's dialogs are designed in: Tahoma, 8 points.
void SetDesignFont(QWidget* dialog);
// The dialogs are designed in Tahoma; where the desktop's own interface font is installed they take that.
void ReplaceDesignFont(QWidget* dialog);

// The bitmap slider of the format dialogs: whole steps from low to high with a tick at each.
QSlider* NewStepSlider(QWidget* parent, int low, int high);

// A drop-down list of fixed items.
QComboBox* NewList(QWidget* parent, const QStringList& items);
QComboBox* NewList(QWidget* parent, std::span<const char* const> items);
// A drop-down list of bit rates "32 kbps" ... for the indices 0 .. count - 1 of a rate table.
QComboBox* NewRateList(QWidget* parent, int count, std::int32_t (*rateOf)(std::int32_t));

// "&OK" (the default button, accepts) and "&Cancel" (rejects).
QDialogButtonBox* NewOkCancel(QDialog* dialog);

}  // namespace pvx::recorder
