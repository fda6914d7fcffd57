/*
 * Keeps a wave format as one flat block, so that comparing, saving and loading work on raw bytes
 * and not on single fields.
 */
#include "recorder/audio/wave_format.h"

#include <algorithm>
#include <cstring>

#include "recorder/audio/audio_errors.h"

namespace pvx {

TdeWaveFormat::TdeWaveFormat() {
  // Equals compares the unused extra bytes too, so they need a defined value from the start.
  std::memset(&fBuffer, 0, sizeof fBuffer);
  SetDefaults();
}

bool TdeWaveFormat::Equals(const TdeWaveFormat& Other) const {
  return std::memcmp(&fBuffer, &Other.fBuffer, sizeof fBuffer) == 0;
}

void TdeWaveFormat::SetDefaults() {
  fBuffer.Header.wFormatTag = WAVE_FORMAT_PCM;
  fBuffer.Header.nChannels = 2;
  fBuffer.Header.nSamplesPerSec = 11025;
  // The values depend on each other: 2 channels of 8 bits make a 2-byte block, and 11025 of these
  // a second make 22050 bytes.
  fBuffer.Header.nAvgBytesPerSec = 22050;
  fBuffer.Header.nBlockAlign = 2;
  fBuffer.Header.wBitsPerSample = 8;
  fBuffer.Header.cbSize = 0;
}

std::string TdeWaveFormat::WriteFormatBuffer() const {
  return std::string(reinterpret_cast<const char*>(&fBuffer), sizeof fBuffer);
}

void TdeWaveFormat::ReadFormatBuffer(std::span<const std::uint8_t> Data) {
  // Shorter input replaces only the leading bytes and leaves the rest as it was.
  if (!Data.empty()) std::memcpy(&fBuffer, Data.data(), std::min(Data.size(), sizeof fBuffer));
}

void TdeWaveFormat::SetExtraSize(std::uint16_t Value) {
  if (Value > kMaxExtraSize) throw EACMError("The wave format buffer is too small.");
  fBuffer.Header.cbSize = Value;
}

}  // namespace pvx
