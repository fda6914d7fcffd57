/*
 * Ties the slider position to the WMA preset field in both directions; the base class shows the
 * matching name and description.
 */
#include "recorder/app/form_wma_format.h"

#include <QSlider>

namespace pvx::recorder {

TWmaFormatForm::TWmaFormatForm(QWidget* owner, TGlobalVars& vars)
    : TPresetSliderForm(owner, vars, "WMA File Setup", WmaPresetLabels()) {}

void TWmaFormatForm::LoadFromSettings() { ImageSlider->setValue(fVars.OutputWMAPresets); }

void TWmaFormatForm::SaveToSettings() { fVars.OutputWMAPresets = std::uint8_t(ImageSlider->value()); }

}  // namespace pvx::recorder
