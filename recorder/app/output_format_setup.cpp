/*
 * Translates the stored settings, many of them list positions, into calls on the audio file and
 * the LAME encoder settings. SetupOutputFormat picks one routine by format, which applies a preset
 * or, except for WMA, the specified values. MP3 presets and variable bit rates are set in the
 * encoder first and then handed to the file, while a constant bit rate goes to the file directly.
 * A preset position outside its table falls back to a fixed entry for WAV but makes no call for
 * the other formats.
 */
#include "recorder/app/output_format_setup.h"

#include <array>

#include "recorder/app/value_tables.h"

namespace pvx::recorder {

namespace {

struct TWavePreset {
  int SampleRate, Channels, Bits;
};
constexpr std::array<TWavePreset, 3> kWavePresets{{{22050, 2, 16}, {44100, 2, 16}, {96000, 2, 16}}};

struct TOggPreset {
  int Channels, Kbps;
};
constexpr std::array<TOggPreset, 7> kOggPresets{{{1, 64}, {2, 96}, {2, 128}, {2, 160}, {2, 192}, {2, 256}, {2, 320}}};

constexpr std::array<int, 7> kWmaProfiles{36, 23, 16, 13, 11, 10, 8};

constexpr int kMp3Presets = 11;
// Tells the OGG encoder to take the bit rate instead of a quality.
constexpr std::int16_t kUseBitRate = -1;

void SetVariableMp3(const TGlobalVars& vars, TAudioFile2LameEnc& encoder) {
  switch (vars.OutputMP3Mode) {
    case 0:
      encoder.SetChannels(2);
      encoder.SetChannelMode(1);
      break;
    case 1:
      encoder.SetChannels(2);
      encoder.SetChannelMode(2);
      break;
    case 2:
      encoder.SetChannels(2);
      encoder.SetChannelMode(4);
      break;
    case 3:
      // Mono sets no channel mode, and a stored mode above 3 changes neither the channels nor the
      // channel mode.
      encoder.SetChannels(1);
      break;
    default:
      break;
  }
  encoder.SetVBRMaxBitRate(Mp3VBRMaxBitRateOf(vars.OutputMP3VBRBitRateMax));
  encoder.SetVBRMinBitRate(Mp3VBRMinBitRateOf(vars.OutputMP3VBRBitRateMin));
  // Either a quality with method 0 or an average bit rate with method 4; the minimum and maximum
  // above are set in both cases.
  if (vars.OutputMP3QualityLevel) {
    encoder.SetVBRMethod(0);
    // The stored level is the one the dialog shows, on LAME's own scale: 0 ("High") is its best quality.
    encoder.SetVBRQuality(std::int16_t(vars.OutputMP3QualityLevelValue));
  } else {
    encoder.SetVBRMethod(4);
    encoder.SetABRBitRate(Mp3ABRBitRateOf(vars.OutputMP3ABRBitRate));
  }
  encoder.SetWriteXING(vars.OutputMP3WriteXING ? -1 : 0);
  encoder.SetChecksum(vars.OutputMP3Checksum ? -1 : 0);
}

}  // namespace

void SetupWaveOutput(const TGlobalVars& vars, TAudioFile2& file) {
  if (vars.OutputWAVType != 0) {
    file.SetWaveFormat(SampleRateOf(vars.OutputWAVSampleType), ModeToChannels(vars.OutputWAVMode),
                       BitsPerSampleOf(vars.OutputWAVBitesPerSample));
    return;
  }
  // A position past the table, 3 or more, takes entry 1: 44100 Hz, 2 channels, 16 bits.
  const TWavePreset preset = vars.OutputWAVPersets < kWavePresets.size() ? kWavePresets[vars.OutputWAVPersets]
                                                                         : kWavePresets[1];
  file.SetWaveFormat(preset.SampleRate, preset.Channels, preset.Bits);
}

void SetupMp3Output(const TGlobalVars& vars, TAudioFile2& file, TAudioFile2LameEnc& encoder) {
  if (vars.OutputMP3Type == 0) {
    if (vars.OutputMP3Presets >= kMp3Presets) return;
    // Stored positions 0 to 10 become encoder presets 1 to 11, so the default 8 is passed as 9.
    encoder.SetPreset(vars.OutputMP3Presets + 1);
    file.SetMp3Encoder(encoder);
  } else if (vars.OutputMP3CBR) {
    file.SetMp3CBRFormat(44100, Mp3CBRBitRateOf(vars.OutputMP3CBRBitRate), Mp3ModeToChannels(vars.OutputMP3Mode));
  } else {
    SetVariableMp3(vars, encoder);
    file.SetMp3Encoder(encoder);
  }
}

void SetupOggOutput(const TGlobalVars& vars, TAudioFile2& file) {
  if (vars.OutputOGGType == 0) {
    if (vars.OutputOGGPresets >= kOggPresets.size()) return;
    const TOggPreset preset = kOggPresets[vars.OutputOGGPresets];
    file.SetOggFormat(44100, preset.Channels, preset.Kbps, 0, 0, kUseBitRate);
  } else if (vars.OutputOGGType == 1) {
    const int channels = ModeToChannels(vars.OutputOGGMode);
    // The average mode passes a bit rate and -1 in place of the quality; the quality mode passes
    // bit rate 0 and ten times the stored value, so 60 becomes 600.
    if (vars.OutputOGGABR)
      file.SetOggFormat(44100, channels, OggABRBitRateOf(vars.OutputOGGABRBitRate), 0, 0, kUseBitRate);
    else
      file.SetOggFormat(44100, channels, 0, 0, 0, std::int16_t(vars.OutputOGGQualityValue * 10));
  }
}

void SetupWmaOutput(const TGlobalVars& vars, TAudioFile2& file) {
  // The stored value is a position, not a profile number: the default 5 selects profile 10.
  if (vars.OutputWMAPresets < kWmaProfiles.size()) file.SetWmaPreset(kWmaProfiles[vars.OutputWMAPresets]);
}

void SetupOutputFormat(const TGlobalVars& vars, TAudioFile2& file, TAudioFile2LameEnc& encoder) {
  switch (vars.OP_OutputFormat) {
    case 0:
      SetupMp3Output(vars, file, encoder);
      break;
    case 1:
      SetupOggOutput(vars, file);
      break;
    case 2:
      SetupWmaOutput(vars, file);
      break;
    case 3:
      SetupWaveOutput(vars, file);
      break;
    default:
      break;
  }
}

}  // namespace pvx::recorder
