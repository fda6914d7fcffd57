// libFuzzer target: an audio file (WAV, MP3, OGG, WMA or anything else the reader takes) analysed for its
// duration as the recordings list does, then read a few blocks, sought and read again.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "platform/audio/audio_file_reader.h"
#include "platform/audio/audio_information_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = pvx::fuzz::PrivateFolder() + "/input.audio";
  pvx::fuzz::WriteInput(path, data, size);
  pvx::TAudioInformation2 information;
  information.Analyse(std::u16string(path.begin(), path.end()));
  pvx::TAudioFileReader reader;
  if (!reader.Open(path)) return 0;
  for (int i = 0; i < 4 && !reader.Read(16384).empty(); ++i) {
  }
  reader.Seek(reader.Length() / 2);
  reader.Read(16384);
  return 0;
}
