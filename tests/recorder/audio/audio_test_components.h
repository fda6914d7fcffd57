// A producer and a consumer of the audio link, for tests that need one end of the chain.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "recorder/audio/audio_errors.h"
#include "recorder/audio/audio_observer.h"

namespace pvx::test {

// A consistent wave format: block alignment and bytes a second follow from the other fields.
inline TdeWaveFormat WaveFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  TdeWaveFormat format;
  format.SetFormatTag(tag);
  format.SetChannels(channels);
  format.SetSamplesPerSec(rate);
  format.SetBitsPerSample(bits);
  format.SetBlockAlign(std::uint16_t(channels * bits / 8));
  format.SetAvgBytesPerSec(rate * format.BlockAlign());
  return format;
}

// The message of the audio error that fn raises, empty when it raises none.
template <class Fn>
std::string ErrorMessageOf(Fn fn) {
  try {
    fn();
  } catch (const EACMError& e) {
    return e.what();
  }
  return "";
}

class TTestProducer : public TComponent {
public:
  explicit TTestProducer(TComponent* AOwner = nullptr)
      : TComponent(AOwner), Subject(std::make_unique<TdeAudioSubject>(this, &Format)) {}
  ~TTestProducer() override { Subject.reset(); }

  void* QueryInterface(const TGUID& IID) override {
    if (IID == IdeAudioSubject::IID && Subject) return static_cast<IdeAudioSubject*>(Subject.get());
    return nullptr;
  }
  void Send(const std::string& block) { Subject->NotifyObservers(Subject.get(), block.data(), std::int32_t(block.size())); }

  TdeWaveFormat Format;
  std::unique_ptr<TdeAudioSubject> Subject;
};

// Records what it receives; Name tags each block so tests can see the delivery order.
class TTestConsumer : public TComponent {
public:
  explicit TTestConsumer(std::string name, std::vector<std::string>* log)
      : TComponent(nullptr), Observer(std::make_unique<TdeAudioObserver>(this)), fName(std::move(name)), fLog(log) {
    Observer->OnAudioReceived = [this](IdeAudioSubject*, const void* data, std::int32_t size) {
      fLog->push_back(fName + ":" + std::string(static_cast<const char*>(data), std::size_t(size)));
      if (OnReceived) OnReceived();
    };
  }
  void* QueryInterface(const TGUID& IID) override {
    if (IID == IdeAudioObserver::IID) return static_cast<IdeAudioObserver*>(Observer.get());
    return nullptr;
  }

  std::unique_ptr<TdeAudioObserver> Observer;
  std::function<void()> OnReceived;

private:
  std::string fName;
  std::vector<std::string>* fLog;
};

}  // namespace pvx::test
