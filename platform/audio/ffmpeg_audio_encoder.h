// OGG Vorbis and WMA writers over libavformat/libavcodec.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/audio_encoder.h"

namespace pvx {

struct TFfmpegEncoding {
  const char* Container;  // libavformat muxer name
  const char* Codec;      // libavcodec encoder name
  int SampleRate;
  int Channels;
  int BitRate;    // bits per second, used when Quality is negative
  int Quality;    // encoder quality in tenths (0..100 is Vorbis 0.0..10.0); negative = use the bit rate
};

// Nullptr when the codec refuses the settings or the file cannot be created.
std::unique_ptr<TAudioEncoder> CreateFfmpegAudioEncoder(const std::string& path, const TFfmpegEncoding& encoding);

// Copies the audio of from, packet by packet without decoding, into a new file to in the container that
// to's extension names, so that the new header tells the length that a file whose writer died lacks.
// False, with to removed, when from cannot be read or to cannot be written.
bool RemuxAudioFile(const std::string& from, const std::string& to);

}  // namespace pvx
