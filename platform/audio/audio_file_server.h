// The audio file server: encodes 16-bit PCM blocks into WAV, MP3, OGG Vorbis or WMA files, and reads
// audio files back as 16-bit PCM blocks.
//
// Blocks handed to WriteBlock are interleaved signed 16-bit little-endian PCM at SampleRate() and Channels()
// of the output set up; blocks from ReadBlock are the same at the rate and channels of the file opened.
// An output is written to a temporary file beside its name and renamed over the name by Close, so a failed
// output never leaves a partial file under the user's name, nor destroys a file that had the name before.
// Every block reaches the temporary file as it is written, so when the process dies instead, the file plays
// up to the last block and RecoverOutputs completes it later. Both files get the mode the user's umask
// gives.
// All calls come from the thread that owns the object; it raises no events.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_block.h"
#include "platform/audio/audio_encoder.h"
#include "platform/audio/audio_file_reader.h"
#include "platform/audio/lame_encoder_settings.h"
#include "platform/audio/riff_wave_writer.h"

namespace pvx {

class TAudioFile2 {
public:
  // Output format codes of CreateOutput.
  static constexpr int kFormatWav = 1;
  static constexpr int kFormatMp3 = 2;
  static constexpr int kFormatOgg = 6;
  static constexpr int kFormatWma = 11;
  // The only seek origin: the start of the file.
  static constexpr int kSeekFromStart = 3;

  TAudioFile2();
  ~TAudioFile2();
  TAudioFile2(const TAudioFile2&) = delete;
  TAudioFile2& operator=(const TAudioFile2&) = delete;

  // Closes what is open and starts a new output in the format's current settings. False, with nothing
  // created, for an unknown format code, a name that cannot name a file, an unwritable folder or settings
  // the encoder refuses. The temporary file beside the name fits the folder whenever the name does (its
  // name then shortened).
  bool CreateOutput(const std::u16string& name, int format);
  // Why the last CreateOutput failed, as an errno value: ENAMETOOLONG for a name longer than its folder
  // takes, the system's reason for a folder that refused the file; 0 after one that succeeded.
  int CreateError() const { return fCreateError; }
  // Encodes and appends a block; a trailing partial sample frame waits for the next block. False when no
  // output is open or the output has failed (a full disk, say); later blocks are then refused.
  bool WriteBlock(const TAudioBlock& block);
  // Completes the output under its name; one whose writing failed is completed over the sound written
  // before the failure. Closes a file opened for reading. False when an output had to be discarded.
  bool Close();
  // Drops the output being written, leaving whatever had its name before untouched; closes a file opened
  // for reading.
  void Discard();

  // Settings of each output format; each call makes that format the current one. Values the format cannot
  // take are refused (false) and leave the settings as they were.
  bool SetWaveFormat(int sampleRate, int channels, int bitsPerSample);
  bool SetMp3CBRFormat(int sampleRate, int kbps, int channels);
  void SetMp3Encoder(const TAudioFile2LameEnc& encoder);
  // quality: 0..1000 for Vorbis quality 0.0..10.0; -1 uses the average bit rate kbps (at most 240 for mono).
  bool SetOggFormat(int sampleRate, int channels, int kbps, int reserved1, int reserved2, std::int16_t quality);
  // WMA profiles: 36 (24 kbps 8000 Hz mono), 23 (32 kbps 22050 Hz stereo), 16 (48 kbps 44100 Hz mono),
  // 13, 11, 10, 8 (64, 96, 128, 192 kbps 44100 Hz stereo).
  bool SetWmaPreset(int profile);

  // Of the current output format, or of the file opened for reading.
  int SampleRate() const;
  int Channels() const;
  std::string FormatDescription() const;

  // Completes the outputs that a process left in folder when it ended without closing them (a crash, a
  // kill): each is renamed to the name it was made for, or to "name (recovered).ext" (then "(recovered 2)"
  // and so on) when that is taken, an MP3 with the Xing header its encoder had no time to write; one that
  // holds no sound is removed. Outputs still being written by a live process are left alone. Returns the
  // names given, sorted.
  static std::vector<std::string> RecoverOutputs(const std::string& folder);

  // Closes what is open and opens a file for reading; the two trailing arguments (the recorder passes 0 and 1) select nothing.
  // Returns false and sets OpenError when the file cannot be decoded.
  bool OpenRead(const std::u16string& name, int reserved1, int reserved2);
  int OpenError() const { return fOpenError; }
  // Length of the file opened, in sample frames; 0 when none is open.
  std::int64_t Length() const;
  // The frame reached, or -1 when nothing is open, the origin is not kSeekFromStart or the file cannot seek.
  std::int64_t Seek(std::int64_t samples, int origin);
  // Up to bytes of PCM (whole frames); empty at the end or when nothing is open.
  TAudioBlock ReadBlock(int bytes);

private:
  struct TOggSettings {
    int SampleRate = 44100;
    int Channels = 2;
    int BitRate = 192;
    int Quality = -1;
  };
  struct TWmaSettings {
    int Profile = 10;
    int SampleRate = 44100;
    int Channels = 2;
    int BitRate = 128;
  };
  struct TOutput;

  std::unique_ptr<TAudioEncoder> CreateEncoder(const std::string& path, int format) const;
  TPcmFormat OutputFormat() const;
  bool FinishOutput(bool keep);

  int fCurrentFormat = kFormatWav;
  TWaveFormat fWave;
  TMp3Format fMp3;
  TOggSettings fOgg;
  TWmaSettings fWma;
  std::unique_ptr<TOutput> fOutput;
  TAudioFileReader fReader;
  int fOpenError = 0;
  int fCreateError = 0;
};

}  // namespace pvx
