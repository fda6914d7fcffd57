/*
 * Holds MP3 settings in two forms, a numbered preset or a variable-bit-rate format edited field by
 * field, and resolves them into one TMp3Format. SetPreset picks a table row, and the setters for
 * channels, mode and bit rates go back to the variable form, so the last accepted of these calls
 * decides what Format returns. Values of the variable form survive while a preset is chosen. A
 * refused value changes nothing, not even the preset.
 */
#include "platform/audio/lame_encoder_settings.h"

#include <array>

namespace pvx {

namespace {

struct TPreset {
  int SampleRate;
  int Channels;
  int BitRate;
  TMp3ChannelMode Mode;
};

// The sample rates pick the MPEG version the presets are named after (2.5, 2 or 1).
constexpr std::array<TPreset, 11> kPresets{{
    {8000, 1, 16, TMp3ChannelMode::Mono},          // Phone
    {11025, 1, 24, TMp3ChannelMode::Mono},         // Shortwave
    {16000, 1, 32, TMp3ChannelMode::Mono},         // AM
    {22050, 2, 96, TMp3ChannelMode::JointStereo},  // FM
    {44100, 1, 64, TMp3ChannelMode::Mono},         // Voice
    {44100, 2, 112, TMp3ChannelMode::JointStereo}, // Radio
    {44100, 2, 128, TMp3ChannelMode::JointStereo}, // Tape
    {44100, 2, 160, TMp3ChannelMode::JointStereo}, // Hi-Fi
    {44100, 2, 192, TMp3ChannelMode::Stereo},      // CD
    {44100, 2, 256, TMp3ChannelMode::Stereo},      // Studio
    {44100, 2, 320, TMp3ChannelMode::Stereo},      // Super
}};

bool IsMp3BitRate(int kbps) { return kbps >= 8 && kbps <= 320; }

const char* ModeName(TMp3ChannelMode mode) {
  switch (mode) {
    case TMp3ChannelMode::Stereo: return "Stereo";
    case TMp3ChannelMode::JointStereo: return "Joint Stereo";
    case TMp3ChannelMode::DualChannel: return "Dual Channel";
    case TMp3ChannelMode::Mono: return "Mono";
  }
  return "";
}

}  // namespace

// The untouched variable form reads "MP3 VBR quality 4, 44100 Hz, Joint Stereo". A single channel
// is reported as Mono whatever Mode holds.
std::string TMp3Format::Description() const {
  std::string text = "MP3 ";
  if (!VariableBitRate) text += std::to_string(BitRate) + " kbps CBR";
  else if (AverageBitRate) text += std::to_string(BitRate) + " kbps ABR";
  else text += "VBR quality " + std::to_string(VBRQuality);
  return text + ", " + std::to_string(SampleRate) + " Hz, " + ModeName(Channels == 1 ? TMp3ChannelMode::Mono : Mode);
}

void TAudioFile2LameEnc::SetPreset(int preset) {
  // 0 is refused too, so a preset is left through the other setters and not from here.
  if (preset >= 1 && preset <= static_cast<int>(kPresets.size())) fPreset = preset;
}

void TAudioFile2LameEnc::LeavePreset() { fPreset = 0; }

void TAudioFile2LameEnc::SetChannels(int channels) {
  if (channels != 1 && channels != 2) return;
  LeavePreset();
  fVariable.Channels = channels;
}

void TAudioFile2LameEnc::SetChannelMode(int mode) {
  // 3, the number of Mono, is refused because mono is chosen with SetChannels(1). The accepted
  // numbers equal the enum values, which makes the cast below valid.
  if (mode != 1 && mode != 2 && mode != 4) return;
  LeavePreset();
  fVariable.Mode = static_cast<TMp3ChannelMode>(mode);
}

void TAudioFile2LameEnc::SetVBRMinBitRate(int kbps) {
  if (!IsMp3BitRate(kbps)) return;
  LeavePreset();
  fVariable.VBRMinBitRate = kbps;
}

void TAudioFile2LameEnc::SetVBRMaxBitRate(int kbps) {
  if (!IsMp3BitRate(kbps)) return;
  LeavePreset();
  fVariable.VBRMaxBitRate = kbps;
}

void TAudioFile2LameEnc::SetVBRMethod(int method) {
  if (method != 0 && method != 4) return;
  LeavePreset();
  fVariable.AverageBitRate = method == 4;
}

void TAudioFile2LameEnc::SetVBRQuality(std::int16_t quality) {
  if (quality < 0 || quality > 9) return;
  LeavePreset();
  fVariable.VBRQuality = quality;
}

// The value steers the encoder only once SetVBRMethod(4) has chosen the average bit rate.
void TAudioFile2LameEnc::SetABRBitRate(int kbps) {
  if (!IsMp3BitRate(kbps)) return;
  LeavePreset();
  fVariable.BitRate = kbps;
}

// This flag and the checksum do not leave the preset, since Format copies them into preset formats
// as well.
void TAudioFile2LameEnc::SetWriteXING(int flag) { fVariable.WriteXING = flag != 0; }

void TAudioFile2LameEnc::SetChecksum(int flag) { fVariable.Checksum = flag != 0; }

TMp3Format TAudioFile2LameEnc::Format() const {
  if (fPreset == 0) return fVariable;
  // Presets count from 1: preset 7 is row 6, 44100 Hz joint stereo at 128 kbps.
  const TPreset& preset = kPresets[static_cast<std::size_t>(fPreset - 1)];
  // A new format has VariableBitRate off, which is what makes a preset constant bit rate.
  TMp3Format format;
  format.SampleRate = preset.SampleRate;
  format.Channels = preset.Channels;
  format.Mode = preset.Mode;
  format.BitRate = preset.BitRate;
  format.WriteXING = fVariable.WriteXING;
  format.Checksum = fVariable.Checksum;
  return format;
}

}  // namespace pvx
