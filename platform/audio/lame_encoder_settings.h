// MP3 encoder settings: the settings object the recorder fills (presets or variable bit rate) and the
// resolved format the MP3 writer encodes with.
#pragma once

#include <cstdint>
#include <string>

namespace pvx {

// MPEG channel modes as the settings object numbers them.
enum class TMp3ChannelMode { Stereo = 1, JointStereo = 2, DualChannel = 4, Mono = 3 };

struct TMp3Format {
  int SampleRate = 44100;
  int Channels = 2;
  TMp3ChannelMode Mode = TMp3ChannelMode::JointStereo;
  bool VariableBitRate = false;
  int BitRate = 192;      // kbps, constant bit rate
  bool AverageBitRate = false;  // variable: steered by BitRate as an average instead of by VBRQuality
  int VBRQuality = 4;     // 0 best .. 9 smallest
  int VBRMinBitRate = 32;
  int VBRMaxBitRate = 320;
  bool WriteXING = true;
  bool Checksum = false;

  // "MP3 192 kbps CBR, 44100 Hz, Joint Stereo" and the like.
  std::string Description() const;
};

// The MP3 encoder settings object. Presets 1..11 are fixed constant-bit-rate formats (Phone 16 kbps
// 8000 Hz mono up to Super 320 kbps stereo); any variable-bit-rate setter leaves the preset and makes the
// settings a 44100 Hz variable-bit-rate format. Flags take -1 for on and 0 for off; out-of-range values
// are ignored.
class TAudioFile2LameEnc {
public:
  void SetPreset(int preset);
  void SetChannels(int channels);
  void SetChannelMode(int mode);
  void SetVBRMinBitRate(int kbps);
  void SetVBRMaxBitRate(int kbps);
  void SetVBRMethod(int method);  // 0 quality, 4 average bit rate
  void SetVBRQuality(std::int16_t quality);
  void SetABRBitRate(int kbps);
  void SetWriteXING(int flag);
  void SetChecksum(int flag);

  TMp3Format Format() const;

private:
  void LeavePreset();

  int fPreset = 0;
  TMp3Format fVariable{.VariableBitRate = true};
};

}  // namespace pvx
