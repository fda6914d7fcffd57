/*
 * Feeds level displays from an audio producer. A block arrives at the observer and goes to
 * ConvertBlock, which runs it through the owned convertor, measures the result in ComputePeaks and
 * passes it on in DataReady. The convertor is driven by direct calls, not attached to the
 * producer, and its output buffer is what the peaks are read from and what this component's own
 * observers receive.
 */
#include "recorder/audio/audio_control_source.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace pvx {

// The subject is given the address of the convertor's output format, so the convertor has to be
// constructed first; the member order in the class ensures it.
TdeAudioControlSource::TdeAudioControlSource(TComponent* AOwner)
    : TComponent(AOwner),
      fConvertor(std::make_unique<TdeAudioConvertor>(this)),
      fObserver(std::make_unique<TdeAudioObserver>(this)),
      fSubject(std::make_unique<TdeAudioSubject>(this, &fConvertor->FormatOut())) {
  fObserver->OnAudioReceived = [this](IdeAudioSubject* Subject, const void* Data, std::int32_t Size) {
    ConvertBlock(Subject, Data, Size);
  };
  fSubject->OnObserverError = [this](IdeAudioSubject* Sender, IdeAudioObserver* Observer, const std::exception& E,
                                     bool& RaiseException) { ObserverError(Sender, Observer, E, RaiseException); };
  // The output format until the first block arrives; ConvertBlock then replaces it with 48000
  // samples a second.
  TdeWaveFormat& out = fConvertor->FormatOut();
  out.SetBitsPerSample(16);
  out.SetChannels(2);
  out.SetSamplesPerSec(11025);
  out.SetAvgBytesPerSec(44100);
  fConvertor->SetRequestRealTime(false);
}

// The observer goes first, and the subject goes before the convertor whose output format it was
// given.
TdeAudioControlSource::~TdeAudioControlSource() {
  fObserver.reset();
  fSubject.reset();
  fConvertor.reset();
}

void* TdeAudioControlSource::QueryInterface(const TGUID& IID) {
  if (IID == IdeAudioSubject::IID && fSubject) return static_cast<IdeAudioSubject*>(fSubject.get());
  if (IID == IdeAudioObserver::IID && fObserver) return static_cast<IdeAudioObserver*>(fObserver.get());
  return nullptr;
}

void TdeAudioControlSource::ConvertBlock(IdeAudioSubject* Subject, const void* Data, std::int32_t Size) {
  // The chain is built once for each format the producer sends, so a producer may change its format at any
  // time, and the blocks of one format pass through one resampler as the single stream they are.
  const TdeWaveFormat* format = Subject->GetFormat();
  if (!fConvertor->Active() || !format->Equals(fConvertor->FormatIn())) {
    // The chain is built on activation, and SetActive(true) does nothing on an active convertor,
    // so it must be switched off before the formats change. Should activation throw, the convertor
    // stays inactive and the next block tries again.
    fConvertor->SetActive(false);
    format->AssignTo(fConvertor->FormatIn());
    TdeWaveFormat& out = fConvertor->FormatOut();
    out.SetDefaults();
    out.SetBitsPerSample(16);
    out.SetChannels(2);
    out.SetSamplesPerSec(48000);
    // 48000 frames of 4 bytes each.
    out.SetAvgBytesPerSec(192000);
    out.SetBlockAlign(4);
    fConvertor->SetActive(true);
  }
  fConvertor->Convert(Data, Size);
  ComputePeaks(fConvertor->OutputData(), fConvertor->OutputSize());
  DataReady();
}

// Expects 16-bit stereo, 4 bytes a frame. The frames (100, -300) and (-200, 50) give peaks of 200
// and 300. An empty block gives no frames and peaks of 0.
void TdeAudioControlSource::ComputePeaks(const void* Data, std::int32_t Size) {
  fFrameCount = Size / 4;
  // The arrays grow but never shrink, so entries from fFrameCount on may be left from an earlier,
  // longer block.
  if (fFrameCount > fSampleCapacity) {
    fSampleCapacity = fFrameCount;
    fLeftSamples = std::make_unique<std::int16_t[]>(std::size_t(fSampleCapacity));
    fRightSamples = std::make_unique<std::int16_t[]>(std::size_t(fSampleCapacity));
  }
  const auto* bytes = static_cast<const std::uint8_t*>(Data);
  std::int16_t peaks[2] = {0, 0};
  for (std::int32_t k = 0; k < fFrameCount; ++k) {
    std::int16_t frame[2];
    // Copying the bytes avoids any demand on the alignment of Data.
    std::memcpy(frame, bytes + std::size_t(k) * 4, 4);
    fLeftSamples[std::size_t(k)] = frame[0];
    fRightSamples[std::size_t(k)] = frame[1];
    for (int c = 0; c < 2; ++c) {
      // -32768 has no positive counterpart in 16 bits and never raises a peak.
      const std::int16_t s = frame[c];
      const std::int16_t magnitude = s == std::numeric_limits<std::int16_t>::min() ? s : std::int16_t(std::abs(s));
      if (magnitude > peaks[c]) peaks[c] = magnitude;
    }
  }
  fLeftPeak = peaks[0];
  fRightPeak = peaks[1];
}

void TdeAudioControlSource::DataReady() {
  fSubject->NotifyObservers(fSubject.get(), fConvertor->OutputData(), fConvertor->OutputSize());
  if (OnDataChanged) OnDataChanged(this);
}

// Without a handler RaiseException keeps the value it came with.
void TdeAudioControlSource::ObserverError(IdeAudioSubject* Sender, IdeAudioObserver* Observer, const std::exception& E,
                                          bool& RaiseException) {
  if (OnObserverError) OnObserverError(Sender, Observer, E, RaiseException);
}

}  // namespace pvx
