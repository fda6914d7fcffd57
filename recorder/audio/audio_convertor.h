// Conversion of audio blocks from one wave format to another through the audio compression manager. When
// no single stream does it, the converter chains up to three streams through the PCM formats the manager
// suggests. It observes a producer and is a producer itself.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_compression.h"
#include "recorder/audio/audio_observer.h"

namespace pvx {

// One compression-manager stream with the input it holds back between calls.
class TMiniConvertor {
public:
  TMiniConvertor(const TdeWaveFormat& Source, const TdeWaveFormat& Dest);
  ~TMiniConvertor();
  TMiniConvertor(const TMiniConvertor&) = delete;
  TMiniConvertor& operator=(const TMiniConvertor&) = delete;

  void Open(bool RealTime);
  void Close();
  // Appends the block to the held input and converts what it can; the number of bytes in OutputBuffer, 0
  // while the held input is too short for any output. The first block that gives output fixes the input
  // room at three times the input held then.
  std::uint32_t Convert(const void* Data, std::int32_t Size, bool MaskFPU, std::uint32_t Flags);

  bool Active() const { return fActive; }
  const std::uint8_t* OutputBuffer() const { return fOutputBuffer.get(); }
  std::int32_t InputLength() const { return fInputLength; }
  std::int32_t InputCapacity() const { return fInputCapacity; }

private:
  bool Prepared() const { return fHeader.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED; }
  void ResetBuffers();
  void SetInputCapacity(std::int32_t N);
  bool Prepare();

  std::unique_ptr<std::uint8_t[]> fOutputBuffer;
  std::uint32_t fOutputCapacity = 0;
  TdeWaveFormat fSourceFormat;
  TdeWaveFormat fDestFormat;
  bool fActive = false;
  std::unique_ptr<std::uint8_t[]> fInputBuffer;
  std::int32_t fInputCapacity = 0;
  std::int32_t fInputLength = 0;
  TAcmStreamHeader fHeader{};
  HACMSTREAM fStream = nullptr;
};

class TdeAudioConvertor : public TComponent {
public:
  explicit TdeAudioConvertor(TComponent* AOwner);
  ~TdeAudioConvertor() override;

  void* QueryInterface(const TGUID& IID) override;

  bool Active() const { return fActive; }
  void SetActive(bool Value);
  // Converts one block through the chain and hands the result on; requires Active.
  void Convert(const void* Data, std::int32_t Size);

  TComponent* AudioSource() const { return fObserver->SubjectComponent(); }
  void SetAudioSource(TComponent* Value) { fObserver->SetSubject(Value); }
  // Changes take effect at the next activation.
  TdeWaveFormat& FormatIn() { return fFormatIn; }
  void SetFormatIn(const TdeWaveFormat& Value) { Value.AssignTo(fFormatIn); }
  TdeWaveFormat& FormatOut() { return fFormatOut; }
  void SetFormatOut(const TdeWaveFormat& Value) { Value.AssignTo(fFormatOut); }
  bool RequestRealTime() const { return fRequestRealTime; }
  void SetRequestRealTime(bool Value);
  bool Set8087FPUFlag = true;

  // The result of the last Convert: nullptr and 0 when it gave nothing.
  const void* OutputData() const { return fOutputData; }
  std::int32_t OutputSize() const { return fOutputSize; }
  // The formats of the chain from input to output, one stage per adjacent pair.
  const std::vector<TdeWaveFormat>& ChainFormats() const { return fChainFormats; }
  std::size_t StageCount() const { return fStages.size(); }

  TAbortableBufferEvent OnAudioConverted;
  TObserverErrorEvent OnObserverError;

protected:
  virtual void AudioReceived(IdeAudioSubject* Subject, const void* Data, std::int32_t Size);
  virtual void ObserverError(IdeAudioSubject* Sender, IdeAudioObserver* Observer, const std::exception& E,
                             bool& RaiseException);

private:
  void Open();
  void Close();
  void BuildChain();
  void FreeChain();
  bool CanConvert(const TdeWaveFormat& A, const TdeWaveFormat& B) const;
  TdeWaveFormat Suggest(const TdeWaveFormat& Source, const TdeWaveFormat& Seed) const;

  bool fAbortFlag = false;
  bool fActive = false;
  std::unique_ptr<TdeAudioObserver> fObserver;
  std::unique_ptr<TdeAudioSubject> fSubject;
  const void* fOutputData = nullptr;
  std::int32_t fOutputSize = 0;
  std::vector<TdeWaveFormat> fChainFormats;
  std::vector<std::unique_ptr<TMiniConvertor>> fStages;
  TdeWaveFormat fFormatIn;
  TdeWaveFormat fFormatOut;
  bool fRequestRealTime = false;
};

}  // namespace pvx
