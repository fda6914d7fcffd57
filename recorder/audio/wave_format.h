// A wave format as a fixed 512-byte block: the platform's wave-format header followed by room for the
// extra bytes of compressed formats. The whole block is copied, compared and stored, extra bytes and all.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/audio/mm_system.h"

namespace pvx {

class TdeWaveFormat {
public:
  static constexpr std::size_t kBufferSize = 512;
  static constexpr std::uint16_t kMaxExtraSize = kBufferSize - sizeof(TWaveFormatEx);

  TdeWaveFormat();
  TdeWaveFormat(const TdeWaveFormat& Source) = default;
  TdeWaveFormat& operator=(const TdeWaveFormat& Source) = default;
  virtual ~TdeWaveFormat() = default;

  virtual bool Equals(const TdeWaveFormat& Other) const;
  // PCM, 2 channels, 11025 samples a second, 8 bits; the extra bytes are left as they are.
  virtual void SetDefaults();
  void AssignTo(TdeWaveFormat& Dest) const { Dest = *this; }

  // The stored property "FormatBuffer": all 512 bytes written; reading takes up to 512 bytes.
  std::string WriteFormatBuffer() const;
  void ReadFormatBuffer(std::span<const std::uint8_t> Data);

  std::uint16_t FormatTag() const { return fBuffer.Header.wFormatTag; }
  void SetFormatTag(std::uint16_t Value) { fBuffer.Header.wFormatTag = Value; }
  std::uint16_t Channels() const { return fBuffer.Header.nChannels; }
  void SetChannels(std::uint16_t Value) { fBuffer.Header.nChannels = Value; }
  std::uint32_t SamplesPerSec() const { return fBuffer.Header.nSamplesPerSec; }
  void SetSamplesPerSec(std::uint32_t Value) { fBuffer.Header.nSamplesPerSec = Value; }
  std::uint32_t AvgBytesPerSec() const { return fBuffer.Header.nAvgBytesPerSec; }
  void SetAvgBytesPerSec(std::uint32_t Value) { fBuffer.Header.nAvgBytesPerSec = Value; }
  std::uint16_t BlockAlign() const { return fBuffer.Header.nBlockAlign; }
  void SetBlockAlign(std::uint16_t Value) { fBuffer.Header.nBlockAlign = Value; }
  std::uint16_t BitsPerSample() const { return fBuffer.Header.wBitsPerSample; }
  void SetBitsPerSample(std::uint16_t Value) { fBuffer.Header.wBitsPerSample = Value; }
  std::uint16_t ExtraSize() const { return fBuffer.Header.cbSize; }
  // Raises EACMError "The wave format buffer is too small." above kMaxExtraSize.
  void SetExtraSize(std::uint16_t Value);

  // The header (and the block behind it) as the platform calls take it.
  const TWaveFormatEx* WaveFormatEx() const { return &fBuffer.Header; }
  TWaveFormatEx* WaveFormatEx() { return &fBuffer.Header; }
  std::uint8_t* ExtraBytes() { return fBuffer.Extra; }

private:
#pragma pack(push, 1)
  struct TBuffer {
    TWaveFormatEx Header;
    std::uint8_t Extra[kMaxExtraSize];
  };
#pragma pack(pop)
  static_assert(sizeof(TBuffer) == kBufferSize);
  TBuffer fBuffer;
};

}  // namespace pvx
