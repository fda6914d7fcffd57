/*
 * Holds the display texts of the output formats and builds the one-line summaries of their
 * specified settings. The preset tables go out as spans for the sliders, where the position
 * selects the entry. The summary functions read the format's fields from TGlobalVars, turn stored
 * indices into text through the tables here or the rate functions of value_tables, and join the
 * parts with commas.
 */
#include "recorder/app/format_texts.h"

#include <array>

#include "recorder/app/value_tables.h"

namespace pvx::recorder {

namespace {

// In the preset tables the position is the slider value. Reordering or inserting entries changes
// what an already stored preset number means.
constexpr std::array<TPresetLabel, 11> kMp3Presets{{
    {"Phone Quality", "[MPEG 2.5, Layer 3, 16kbps, Mono]"},
    {"Shortwave Quality", "[MPEG 2.5, Layer 3, 24kbps, Mono]"},
    {"AM Quality", "[MPEG 2, Layer 3, 32kbps, Mono]"},
    {"FM Quality", "[MPEG 2, Layer 3, 96kbps, Joint Stereo]"},
    {"Voice Quality", "[MPEG 1, Layer 3, 64kbps, Mono]"},
    {"Radio Quality", "[MPEG 1, Layer 3, 112kbps, Joint Stereo]"},
    {"Tape Quality", "[MPEG 1, Layer 3, 128kbps, Joint Stereo]"},
    {"Hi-Fi Quality", "[MPEG 1, Layer 3, 160kbps, Joint Stereo]"},
    {"CD Quality", "[MPEG 1, Layer 3, 192kbps, Stereo]"},
    {"Studio Quality", "[MPEG 1, Layer 3, 256kbps, Stereo]"},
    {"Super Quality!", "[MPEG 1, Layer 3, 320kbps, Stereo]"},
}};

constexpr std::array<TPresetLabel, 7> kOggPresets{{
    {"Voice Quality", "64 kbps, Mono"},
    {"FM Quality", "96 kbps, Stereo"},
    {"Tape Quality", "128 kbps, Stereo"},
    {"Hi-Fi Quality", "160 kbps, Stereo"},
    {"CD Quality", "192 kbps, Stereo"},
    {"Studio Quality", "256 kbps, Stereo"},
    {"Best Quality", "320 kbps, Stereo"},
}};

constexpr std::array<TPresetLabel, 3> kWavPresets{{
    {"FM Quality", "22,050 Hz, 16 bits, Stereo"},
    {"CD Quality", "44,100 Hz, 16 bits, Stereo"},
    {"Hi-Fi Quality", "96,000 Hz, 16 bits, Stereo"},
}};

constexpr std::array<TPresetLabel, 7> kWmaPresets{{
    // The encoder's lowest rate: it refuses anything below 24 kbps, also at 8,000 Hz mono.
    {"Phone Quality", "[WMA, 24 kbps, 8,000 Hz, Mono]"},
    {"FM Quality", "[WMA, 32 kbps, 22,050 Hz, Stereo]"},
    {"High Quality Mono", "[WMA, 48 kbps, 44,100 Hz, Mono]"},
    {"Radio Quality", "[WMA, 64 kbps, 44,100 Hz, Stereo]"},
    {"Tape Quality", "[WMA, 96 kbps, 44,100 Hz, Stereo]"},
    {"CD Quality", "[WMA, 128 kbps, 44,100 Hz, Stereo]"},
    {"Studio Quality", "[WMA, 192 kbps, 44,100 Hz, Stereo]"},
}};

constexpr std::array<const char*, 4> kMp3ModeTexts{"Stereo", "Joint Stereo", "Dual Channels", "Mono"};
// Indexed by OutputWAVSampleType. The WAV dialog fills its list from SampleRateOf instead, so both
// must keep the same order.
constexpr std::array<const char*, 10> kRateTexts{"8,000 Hz",  "11,025 Hz", "12,000 Hz", "16,000 Hz", "22,050 Hz",
                                                 "24,000 Hz", "32,000 Hz", "44,100 Hz", "48,000 Hz", "96,000 Hz"};
// Serves both the list in the WAV dialog and its summary, so the two agree on the meaning of an
// index.
constexpr std::array<const char*, 4> kBitsTexts{"8 bits", "16 bits", "24 bits", "32 bits"};
constexpr std::array<const char*, 7> kOggRateNumbers{"64", "96", "128", "160", "192", "256", "350"};

// Looks up a stored index and gives the unknown text for one outside the table: with the ten
// rates, 9 is the last valid index and 10 yields the fallback. The negative test comes first,
// because the cast would turn a negative index into a huge one.
template <std::size_t N>
std::string Entry(const std::array<const char*, N>& table, int index, const char* unknown) {
  return index >= 0 && std::size_t(index) < N ? table[std::size_t(index)] : unknown;
}

std::string Rate(int kbps) { return std::to_string(kbps) + "kbps"; }

}  // namespace

// The spans point into constant tables that live as long as the program, so callers may keep them,
// as TPresetSliderForm does.
std::span<const TPresetLabel> Mp3PresetLabels() { return kMp3Presets; }
std::span<const TPresetLabel> OggPresetLabels() { return kOggPresets; }
std::span<const TPresetLabel> WavPresetLabels() { return kWavPresets; }
std::span<const TPresetLabel> WmaPresetLabels() { return kWmaPresets; }
std::span<const char* const> Mp3ModeTexts() { return kMp3ModeTexts; }
std::span<const char* const> BitDepthTexts() { return kBitsTexts; }

std::string Mp3SummaryText(const TGlobalVars& vars) {
  const std::string mode = Entry(kMp3ModeTexts, vars.OutputMP3Mode, "");
  std::string text;
  // A constant rate needs just the rate and the mode: 128 with mode 1 gives "MPEG 1, Layer 3,
  // 128kbps, Joint Stereo".
  if (vars.OutputMP3CBR) {
    text = Rate(Mp3CBRBitRateOf(vars.OutputMP3CBRBitRate)) + ", " + mode;
  } else {
    // A variable rate is steered either by a quality level or by an average rate; the flag decides
    // which of the two is shown between the rate limits and the mode.
    const std::string steering = vars.OutputMP3QualityLevel
                                     ? "Quality " + std::to_string(vars.OutputMP3QualityLevelValue)
                                     : "Average " + Rate(Mp3ABRBitRateOf(vars.OutputMP3ABRBitRate));
    text = "Variable " + Rate(Mp3VBRMinBitRateOf(vars.OutputMP3VBRBitRateMin)) + " - " +
           Rate(Mp3VBRMaxBitRateOf(vars.OutputMP3VBRBitRateMax)) + ", " + steering + ", " + mode;
    // The header belongs to the variable rate and is left out for a constant one, even if its flag
    // is set. The checksum below applies to both.
    if (vars.OutputMP3WriteXING) text += ", XING compatible variable bit rate header";
  }
  if (vars.OutputMP3Checksum) text += ", Checksum on";
  return "MPEG 1, Layer 3, " + text;
}

// Any mode other than 0 counts as mono. With an average rate, index 2 and mode 0 give "Average Bit
// Rate: 128 kbps, Stereo"; otherwise the quality value appears as a percentage.
std::string OggSummaryText(const TGlobalVars& vars) {
  const std::string mode = vars.OutputOGGMode != 0 ? "Mono" : "Stereo";
  if (vars.OutputOGGABR)
    return "Average Bit Rate: " + Entry(kOggRateNumbers, vars.OutputOGGABRBitRate, "Unknow") + " kbps, " + mode;
  return "Variable bit rate " + std::to_string(vars.OutputOGGQualityValue) + "%, " + mode;
}

// Sample type 7, bit depth 1 and mode 0 give "WAV, 44,100 Hz, 16 bits, Stereo". Each part has its
// own fallback, so one value out of range leaves the others readable.
std::string WavSummaryText(const TGlobalVars& vars) {
  const std::string channels = vars.OutputWAVMode == 0 ? "Stereo" : vars.OutputWAVMode == 1 ? "Mono" : "Unknow";
  return "WAV, " + Entry(kRateTexts, vars.OutputWAVSampleType, "Unknow Hz") + ", " +
         Entry(kBitsTexts, vars.OutputWAVBitesPerSample, "Unknow bits") + ", " + channels;
}

// Puts a space before the unit, unlike Rate, which the MP3 summary uses.
std::string KbpsItem(int kbps) { return std::to_string(kbps) + " kbps"; }

}  // namespace pvx::recorder
