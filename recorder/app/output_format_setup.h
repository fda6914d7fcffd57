// Hands the settings of the chosen output format to the file server: the WAV format, the MP3 preset or
// specified constant or variable bit rate, the OGG preset, average bit rate or quality, the WMA profile.
#pragma once

#include "platform/audio/audio_file_server.h"
#include "platform/audio/lame_encoder_settings.h"
#include "recorder/app/global_vars.h"

namespace pvx::recorder {

void SetupWaveOutput(const TGlobalVars& vars, TAudioFile2& file);
void SetupMp3Output(const TGlobalVars& vars, TAudioFile2& file, TAudioFile2LameEnc& encoder);
void SetupOggOutput(const TGlobalVars& vars, TAudioFile2& file);
void SetupWmaOutput(const TGlobalVars& vars, TAudioFile2& file);

// The set-up of OP_OutputFormat (0 MP3, 1 OGG, 2 WMA, 3 WAV); other values set up nothing.
void SetupOutputFormat(const TGlobalVars& vars, TAudioFile2& file, TAudioFile2LameEnc& encoder);

}  // namespace pvx::recorder
