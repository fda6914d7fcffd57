// Opens the set-up dialog of an output format.
#pragma once

#include <cstdint>

#include "recorder/app/global_vars.h"
#include "recorder/app/recorder_dialogs.h"

class QWidget;

namespace pvx::recorder {

// The set-up dialog of the format (0 MP3, 1 OGG, 2 WMA, 3 WAV), centred on the owner and loaded from the
// record; after its OK its values are in the record. False when cancelled or for another format.
bool ShowOutputFormatSetup(std::uint8_t format, QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs);

}  // namespace pvx::recorder
