/*
 * Provides the common part of the format dialogs in two layers. The base layer builds a slider
 * over a preset table and shows the entry at its position; the second adds the choice between
 * preset and specified settings, with a summary and a Configure button. Derived classes load and
 * save their own record fields and supply the second dialog and the summary. Both layers share the
 * grid fBody, and FormShow brings labels and enabling in line with the loaded values.
 */
#include "recorder/app/format_setup_form.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace pvx::recorder {

namespace {

// Rows of the preset part and of the specified part in the body grid.
constexpr int kPresetRadioRow = 0;
// The base class fills rows 1 and 2, TFormatSetupForm rows 0, 3 and 4 around them.
constexpr int kSliderRow = 1;
constexpr int kPresetLabelRow = 2;
constexpr int kSpecifyRadioRow = 3;
constexpr int kSummaryRow = 4;

}  // namespace

TPresetSliderForm::TPresetSliderForm(QWidget* owner, TGlobalVars& vars, const QString& caption,
                                     std::span<const TPresetLabel> presets)
    : TSettingsDialog(owner, vars, caption), fPresets(presets) {
  // One step for each table entry: 11 presets give positions 0 to 10.
  ImageSlider = NewStepSlider(this, 0, int(presets.size()) - 1);
  ImageSlider->setMinimumWidth(220);
  LabelLow = new QLabel("Low Quality,\r\nSmall Size", this);
  LabelHigh = new QLabel("High Quality,\r\nLarge Size", this);
  LabelPresetName = new QLabel(this);
  QFont bold = LabelPresetName->font();
  bold.setBold(true);
  LabelPresetName->setFont(bold);
  LabelPresetDescription = new QLabel(this);
  // The help button has nothing to show.
  ButtonHelp = new QPushButton("&Help", this);
  connect(ImageSlider, &QSlider::valueChanged, this, [this] { ImageSliderChange(); });

  fBody = new QGridLayout;
  fBody->addWidget(LabelLow, kSliderRow, 1);
  fBody->addWidget(ImageSlider, kSliderRow, 2);
  fBody->addWidget(LabelHigh, kSliderRow, 3);
  auto* presetLabels = new QVBoxLayout;
  presetLabels->addWidget(LabelPresetName, 0, Qt::AlignHCenter);
  presetLabels->addWidget(LabelPresetDescription, 0, Qt::AlignHCenter);
  fBody->addLayout(presetLabels, kPresetLabelRow, 1, 1, 3);
  // An indent: the radio buttons start in column 0, the controls that belong to them in column 1.
  fBody->setColumnMinimumWidth(0, 16);
  QDialogButtonBox* buttons = NewOkCancel(this);
  buttons->addButton(ButtonHelp, QDialogButtonBox::HelpRole);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fBody);
  layout->addStretch(1);
  layout->addWidget(buttons);
}

void TPresetSliderForm::ImageSliderChange() {
  const int position = ImageSlider->value();
  if (position < 0 || std::size_t(position) >= fPresets.size()) return;
  LabelPresetName->setText(fPresets[std::size_t(position)].Name);
  LabelPresetDescription->setText(fPresets[std::size_t(position)].Description);
}

void TPresetSliderForm::FormShow() {
  ReplaceDesignFont(this);
  // The slider reports changes alone. A loaded preset of 0 leaves it where it started and sends no
  // signal, so the labels would stay empty without this call.
  ImageSliderChange();
}

TFormatSetupForm::TFormatSetupForm(QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs,
                                   const QString& caption, std::span<const TPresetLabel> presets)
    : TPresetSliderForm(owner, vars, caption, presets), fDialogs(dialogs) {
  RadioButtonPreset = new QRadioButton("&Preset Quality:", this);
  RadioButtonSpecify = new QRadioButton("&Specify Settings:", this);
  LabelSummary = new QLabel(this);
  LabelSummary->setWordWrap(true);
  LabelSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Room for the longest summary, a variable bit rate with all its flags, in three lines.
  LabelSummary->setMinimumSize(300, LabelSummary->fontMetrics().lineSpacing() * 3 + 4);
  ButtonConfigure = new QPushButton("&Configure...", this);
  // clicked doesn't follow from the setChecked calls in LoadType; FormShow therefore calls
  // UpdateEnabling itself.
  connect(RadioButtonPreset, &QRadioButton::clicked, this, [this] { UpdateEnabling(); });
  connect(RadioButtonSpecify, &QRadioButton::clicked, this, [this] { UpdateEnabling(); });
  connect(ButtonConfigure, &QPushButton::clicked, this, [this] { ButtonConfigureClick(); });
  fBody->addWidget(RadioButtonPreset, kPresetRadioRow, 0, 1, 4);
  fBody->addWidget(RadioButtonSpecify, kSpecifyRadioRow, 0, 1, 4);
  fBody->addWidget(LabelSummary, kSummaryRow, 1, 1, 2);
  fBody->addWidget(ButtonConfigure, kSummaryRow, 3);
}

void TFormatSetupForm::UpdateEnabling() {
  // Each part looks at its own button, so with neither checked both parts are disabled.
  const bool preset = RadioButtonPreset->isChecked();
  for (QWidget* control : {static_cast<QWidget*>(LabelPresetName), static_cast<QWidget*>(LabelPresetDescription),
                           static_cast<QWidget*>(LabelLow), static_cast<QWidget*>(LabelHigh),
                           static_cast<QWidget*>(ImageSlider)})
    control->setEnabled(preset);
  const bool specify = RadioButtonSpecify->isChecked();
  LabelSummary->setEnabled(specify);
  ButtonConfigure->setEnabled(specify);
}

void TFormatSetupForm::ButtonConfigureClick() {
  const std::unique_ptr<TSettingsDialog> specify = CreateSpecifyForm();
  // SummaryText reads the record, so the label is renewed after OK, when the new values are there.
  if (EditSettings(fDialogs, *specify, this)) LabelSummary->setText(QString::fromStdString(SummaryText()));
}

void TFormatSetupForm::FormShow() {
  TPresetSliderForm::FormShow();
  UpdateEnabling();
  // SummaryText is pure virtual here and can't be called from the constructor; by the time the
  // dialog is shown the derived object is complete.
  LabelSummary->setText(QString::fromStdString(SummaryText()));
}

// Type 0 is the preset, 1 the specified settings; another value checks neither button. The slider
// limits the preset to its range: 20 on a slider from 0 to 10 becomes 10.
void TFormatSetupForm::LoadType(std::uint8_t type, std::uint8_t preset) {
  if (type == 0) RadioButtonPreset->setChecked(true);
  if (type == 1) RadioButtonSpecify->setChecked(true);
  ImageSlider->setValue(preset);
}

void TFormatSetupForm::SaveType(std::uint8_t& type, std::uint8_t& preset) const {
  // With neither button checked the type keeps its old value. The preset is saved in either case,
  // so the slider position survives a switch to specified settings.
  if (RadioButtonPreset->isChecked()) type = 0;
  if (RadioButtonSpecify->isChecked()) type = 1;
  preset = std::uint8_t(ImageSlider->value());
}

}  // namespace pvx::recorder
