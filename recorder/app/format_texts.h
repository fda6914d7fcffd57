// The texts of the output format dialogs: the name and description of each preset, and the one-line
// summary of the specified settings of MP3, OGG and WAV.
#pragma once

#include <span>
#include <string>

#include "recorder/app/global_vars.h"

namespace pvx::recorder {

struct TPresetLabel {
  const char* Name;
  const char* Description;
};

// Indexed by preset (slider position).
std::span<const TPresetLabel> Mp3PresetLabels();
std::span<const TPresetLabel> OggPresetLabels();
std::span<const TPresetLabel> WavPresetLabels();
std::span<const TPresetLabel> WmaPresetLabels();

// The MP3 channel modes by OutputMP3Mode and the WAV bit depths by OutputWAVBitesPerSample, as the
// summaries and the drop-down lists of the dialogs show them.
std::span<const char* const> Mp3ModeTexts();
std::span<const char* const> BitDepthTexts();

// "MPEG 1, Layer 3, 192kbps, Stereo" and the like.
std::string Mp3SummaryText(const TGlobalVars& vars);
// "Variable bit rate 60%, Stereo" or "Average Bit Rate: 192 kbps, Stereo".
std::string OggSummaryText(const TGlobalVars& vars);
// "WAV, 44,100 Hz, 16 bits, Stereo".
std::string WavSummaryText(const TGlobalVars& vars);

// "192 kbps": the entries of the bit-rate lists, by the table of the value tables.
std::string KbpsItem(int kbps);

}  // namespace pvx::recorder
