/*
 * Opens the file in a local reader to turn its frame count into milliseconds.
 */
#include "platform/audio/audio_information_server.h"

#include "platform/audio/audio_file_reader.h"
#include "platform/os/file_names.h"

namespace pvx {

bool TAudioInformation2::Analyse(const std::u16string& name) {
  fDuration = 0;
  std::string path;
  TAudioFileReader reader;
  if (!WideToPath(name, path) || !reader.Open(path)) return false;
  // Half the rate rounds to nearest: 44123 frames at 44100 Hz give 1001, not 1000.
  fDuration = (reader.Length() * 1000 + reader.SampleRate() / 2) / reader.SampleRate();
  return true;
}

}  // namespace pvx
