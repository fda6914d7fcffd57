// The advanced controls of the selected mixer line: a check box for each switch and a track bar for each
// level the line has besides its volume and balance.
#pragma once

#include <QDialog>
#include <string>

#include "platform/audio/audio_record_server.h"

class QGroupBox;
class QPushButton;

namespace pvx::recorder {

// The extra controls of the mixer line the caller selected.
class TMixerLineControls {
public:
  virtual ~TMixerLineControls() = default;
  virtual std::string LineName() = 0;
  // The highest control index; negative when there is none.
  virtual int LastControlIndex() = 0;
  virtual std::string ControlName(int index) = 0;
  virtual TControlValue GetControlValue(int index) = 0;
  virtual void SetControlValue(int index, const TControlValue& value) = 0;
};

// The selected line of the capture server.
class TRecordLineControls : public TMixerLineControls {
public:
  explicit TRecordLineControls(TAudioRecord2& record) : fRecord(record) {}
  std::string LineName() override { return fRecord.MixerLineName(); }
  int LastControlIndex() override { return fRecord.LastControlIndex(); }
  std::string ControlName(int index) override { return fRecord.ControlName(index); }
  TControlValue GetControlValue(int index) override { return fRecord.GetControlValue(index); }
  void SetControlValue(int index, const TControlValue& value) override { fRecord.SetControlValue(index, value); }

private:
  TAudioRecord2& fRecord;
};

class TAdvFrm : public QDialog {
public:
  TAdvFrm(QWidget* owner, TMixerLineControls& line);

  // Captions the dialog after the line and makes one control for each of its extra controls.
  void FormShow();

  QGroupBox* GroupBoxOther;
  QPushButton* ButtonClose;

protected:
  void showEvent(QShowEvent* event) override;

private:
  TMixerLineControls& fLine;
  bool fShown = false;
};

}  // namespace pvx::recorder
