/*
 * Shows the extra controls of one mixer line and writes each change to the line at once, so
 * closing the dialog has nothing left to save or undo. The constructor lays out an empty group,
 * and the first show fills it through FormShow, which asks the line for its controls and enlarges
 * the window to fit. The line is held by reference and must outlive the dialog.
 */
#include "recorder/app/form_advanced_mixer.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>

#include "recorder/app/settings_dialog.h"

namespace pvx::recorder {

namespace {

constexpr int kWidth = 330;
constexpr int kGroupTop = 64;
constexpr int kGroupWidth = kWidth - 16;
constexpr int kDesignedGroupHeight = 90;
constexpr int kRowHeight = 23;
// Measured from the top of the group, which leaves room for the note above the rows.
constexpr int kFirstRowTop = 80;

}  // namespace

TAdvFrm::TAdvFrm(QWidget* owner, TMixerLineControls& line) : QDialog(owner), fLine(line) {
  setWindowTitle("Dialog");
  SetDesignFont(this);

  auto* picture = new QLabel(this);
  picture->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(32, 32));
  picture->setGeometry(8, 12, 32, 32);
  auto* note = new QLabel("These settings can be used to make fine adjustments to your audio.", this);
  note->setWordWrap(true);
  note->setGeometry(48, 12, kWidth - 56, 40);
  GroupBoxOther = new QGroupBox("Other Controls", this);
  GroupBoxOther->setGeometry(8, kGroupTop, kGroupWidth, kDesignedGroupHeight);
  auto* otherNote = new QLabel(
      "These settings make other changes to how your audio sounds. See your hardware documentation for details.",
      GroupBoxOther);
  otherNote->setWordWrap(true);
  otherNote->setGeometry(16, 24, kGroupWidth - 32, 48);
  ButtonClose = new QPushButton("Close", this);
  ButtonClose->setDefault(true);
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
  ButtonClose->setGeometry(kWidth - 88, kGroupTop + kDesignedGroupHeight + 8, 80, 25);
  setFixedSize(kWidth, kGroupTop + kDesignedGroupHeight + 70);
}

// A show event comes each time the dialog is shown again; fShown keeps a second set of controls
// from being added.
void TAdvFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!fShown) FormShow();
  fShown = true;
}

void TAdvFrm::FormShow() {
  setWindowTitle(QString("Advanced Properties for %1:").arg(QString::fromStdString(fLine.LineName())));
  const int last = fLine.LastControlIndex();
  // A negative last index skips the loop.
  for (int i = 0; i <= last; ++i) {
    const TControlValue value = fLine.GetControlValue(i);
    const QString text = QString("%1 %2").arg(i + 1).arg(QString::fromStdString(fLine.ControlName(i)));
    // Rows are 23 pixels apart: control 0 stands at 80, control 2 at 126.
    const int top = i * kRowHeight + kFirstRowTop;
    if (const bool* checked = std::get_if<bool>(&value)) {
      auto* check = new QCheckBox(text, GroupBoxOther);
      check->setObjectName(QString("ch%1").arg(i));
      check->setGeometry(16, top, 220, 17);
      check->setChecked(*checked);
      // clicked reports user actions and not setChecked, so loading the state does not write it
      // back.
      connect(check, &QCheckBox::clicked, this, [this, i](bool on) { fLine.SetControlValue(i, TControlValue(on)); });
      // The parent is already being shown, and Qt does not show children added from then on by
      // itself.
      check->show();
    } else {
      auto* bar = new QSlider(Qt::Horizontal, GroupBoxOther);
      bar->setObjectName(QString("tb%1").arg(i));
      bar->setGeometry(16, top, 109, 17);
      // The range must be set before the value, or the slider's default maximum of 99 would clamp
      // it.
      bar->setMaximum(65535);
      bar->setTickInterval(5000);
      bar->setTickPosition(QSlider::TicksBelow);
      bar->setValue(std::get<int>(value));
      // Connected after setValue, so the initial position is not sent back to the line.
      connect(bar, &QSlider::valueChanged, this, [this, i](int position) { fLine.SetControlValue(i, TControlValue(position)); });
      auto* label = new QLabel(text, GroupBoxOther);
      label->setGeometry(145, top, kGroupWidth - 153, 17);
      bar->show();
      label->show();
    }
  }
  // One row more than the designed group for each control; without controls the group stays as designed.
  const int groupHeight = kDesignedGroupHeight + (last + 1) * kRowHeight;
  // With two controls the group is 90 + 46 = 136 high, the button moves to 208 and the window
  // becomes 270 high.
  GroupBoxOther->resize(kGroupWidth, groupHeight);
  ButtonClose->move(ButtonClose->x(), kGroupTop + groupHeight + 8);
  setFixedSize(kWidth, kGroupTop + groupHeight + 70);
}

}  // namespace pvx::recorder
