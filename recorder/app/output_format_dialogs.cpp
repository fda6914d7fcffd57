/*
 * Builds the settings form that belongs to a format number and leaves running it to EditSettings,
 * whose answer is returned.
 */
#include "recorder/app/output_format_dialogs.h"

#include <memory>

#include "recorder/app/form_mp3_format.h"
#include "recorder/app/form_ogg_format.h"
#include "recorder/app/form_wav_format.h"
#include "recorder/app/form_wma_format.h"

namespace pvx::recorder {

bool ShowOutputFormatSetup(std::uint8_t format, QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs) {
  // Owns the form for this call only, so it is destroyed on return.
  std::unique_ptr<TSettingsDialog> dialog;
  switch (format) {
    case 0:
      dialog = std::make_unique<TMp3FormatForm>(owner, vars, dialogs);
      break;
    case 1:
      dialog = std::make_unique<TOggFormatForm>(owner, vars, dialogs);
      break;
    case 2:
      dialog = std::make_unique<TWmaFormatForm>(owner, vars);
      break;
    case 3:
      dialog = std::make_unique<TWaveFormatForm>(owner, vars, dialogs);
      break;
    default:
      // Leaves before EditSettings, since no form was built and the pointer is still null.
      return false;
  }
  return EditSettings(dialogs, *dialog, owner);
}

}  // namespace pvx::recorder
