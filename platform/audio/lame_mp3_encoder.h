// MP3 writer over LAME.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/audio_encoder.h"
#include "platform/audio/lame_encoder_settings.h"

namespace pvx {

// Nullptr when LAME refuses the format or the file cannot be created.
std::unique_ptr<TAudioEncoder> CreateLameMp3Encoder(const std::string& path, const TMp3Format& format);

}  // namespace pvx
