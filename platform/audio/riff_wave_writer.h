// Writer of RIFF WAVE files with integer PCM data (8, 16, 24 or 32 bits), fed with 16-bit samples.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/audio/audio_encoder.h"

namespace pvx {

struct TWaveFormat {
  int SampleRate = 44100;
  int Channels = 2;
  int BitsPerSample = 16;
  // True for 1 or 2 channels, 8/16/24/32 bits and a rate of 1..384000 Hz.
  bool IsValid() const;
};

class TRiffWaveWriter final : public TAudioEncoder {
public:
  // Nullptr when the file cannot be created or the format is not valid.
  static std::unique_ptr<TRiffWaveWriter> Create(const std::string& path, const TWaveFormat& format);

  bool Write(std::span<const std::int16_t> samples) override;
  bool Finish() override;

  // Sets the sizes in the header of a file this writer began to what the file holds, for a file whose
  // writer ended without finishing it. The data size in bytes (whole sample frames), or -1 when the file
  // is not such a WAV file or cannot be written.
  static std::int64_t Repair(const std::string& path);

private:
  struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  TRiffWaveWriter(std::FILE* file, std::string path, const TWaveFormat& format);
  bool WriteHeader(std::uint32_t dataBytes);

  std::unique_ptr<std::FILE, TFileCloser> fFile;
  std::string fPath;
  TWaveFormat fFormat;
  std::uint64_t fDataBytes = 0;  // written whole, the header telling them
  bool fFailed = false;
};

}  // namespace pvx
