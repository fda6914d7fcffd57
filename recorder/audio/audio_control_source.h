// The level source of the level meters: listens to a producer, converts every block to 16-bit stereo PCM
// at 48000 samples a second, splits it into left and right samples and keeps each channel's peak.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "recorder/audio/audio_convertor.h"
#include "recorder/audio/audio_observer.h"

namespace pvx {

class TdeAudioControlSource : public TComponent {
public:
  explicit TdeAudioControlSource(TComponent* AOwner);
  ~TdeAudioControlSource() override;

  void* QueryInterface(const TGUID& IID) override;

  TComponent* AudioSource() const { return fObserver->SubjectComponent(); }
  void SetAudioSource(TComponent* Value) { fObserver->SetSubject(Value); }

  // The peaks (0 to 32767) and samples of the last block; the arrays stay valid until the next block.
  std::int16_t LeftPeak() const { return fLeftPeak; }
  std::int16_t RightPeak() const { return fRightPeak; }
  std::int32_t FrameCount() const { return fFrameCount; }
  const std::int16_t* LeftSamples() const { return fLeftSamples.get(); }
  const std::int16_t* RightSamples() const { return fRightSamples.get(); }
  std::int32_t SampleCapacity() const { return fSampleCapacity; }

  TNotifyEvent OnDataChanged;
  TObserverErrorEvent OnObserverError;

protected:
  // Hands the converted block to this component's observers, then fires OnDataChanged.
  virtual void DataReady();
  virtual void ObserverError(IdeAudioSubject* Sender, IdeAudioObserver* Observer, const std::exception& E,
                             bool& RaiseException);

private:
  void ConvertBlock(IdeAudioSubject* Subject, const void* Data, std::int32_t Size);
  void ComputePeaks(const void* Data, std::int32_t Size);

  std::unique_ptr<std::int16_t[]> fLeftSamples;
  std::unique_ptr<std::int16_t[]> fRightSamples;
  std::unique_ptr<TdeAudioConvertor> fConvertor;
  std::unique_ptr<TdeAudioObserver> fObserver;
  std::int16_t fLeftPeak = 0;
  std::int16_t fRightPeak = 0;
  std::int32_t fFrameCount = 0;
  std::unique_ptr<TdeAudioSubject> fSubject;
  std::int32_t fSampleCapacity = 0;
};

}  // namespace pvx
