// The link through which audio components pass blocks to one another: a producer owns a TdeAudioSubject,
// a consumer a TdeAudioObserver, and the two meet through IdeAudioSubject and IdeAudioObserver.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "recorder/audio/component.h"
#include "recorder/audio/wave_format.h"

namespace pvx {

class IdeAudioObserver;

class IdeAudioSubject {
public:
  static constexpr TGUID IID{0xBE271F37, 0xAA0D, 0x4718, {0xAE, 0x4E, 0xF5, 0xC4, 0x6E, 0x34, 0xBF, 0x76}};
  virtual void Attach(IdeAudioObserver* Observer) = 0;
  virtual void Detach(IdeAudioObserver* Observer) = 0;
  virtual TdeWaveFormat* GetFormat() = 0;

protected:
  ~IdeAudioSubject() = default;
};

class IdeAudioObserver {
public:
  static constexpr TGUID IID{0xFF60D1E0, 0x9D22, 0x47BF, {0x95, 0xAB, 0x80, 0x7D, 0xEC, 0xAD, 0xFF, 0x1D}};
  // One block of Size bytes in the subject's current format, valid only during the call.
  virtual void AudioReceived(IdeAudioSubject* Subject, const void* Data, std::int32_t Size) = 0;

protected:
  ~IdeAudioObserver() = default;
};

using TBufferEvent = std::function<void(TComponent* Sender, const void* AudioData, std::int32_t AudioDataSize)>;
using TAbortableBufferEvent =
    std::function<void(TComponent* Sender, const void* AudioData, std::int32_t AudioDataSize, bool& Abort)>;
using TObserverErrorEvent = std::function<void(IdeAudioSubject* Sender, IdeAudioObserver* Observer,
                                               const std::exception& E, bool& RaiseException)>;
using TAudioReceivedEvent = std::function<void(IdeAudioSubject* Subject, const void* Data, std::int32_t Size)>;

class TdeAudioSubject : public TComponent, public IdeAudioSubject {
public:
  // Both arguments are required; AFormat stays the owner's.
  TdeAudioSubject(TComponent* AOwner, TdeWaveFormat* AFormat);

  void* QueryInterface(const TGUID& IID) override;

  void Attach(IdeAudioObserver* Observer) override;
  void Detach(IdeAudioObserver* Observer) override;
  TdeWaveFormat* GetFormat() override { return fFormat; }

  // Hands one block to every observer in attachment order; Subject is the producer's own interface.
  void NotifyObservers(IdeAudioSubject* Subject, const void* Data, std::int32_t Size);

  bool RaiseByDefault = true;
  TObserverErrorEvent OnObserverError;

  TComponent* OwnerComponent() const { return fOwnerComponent; }
  const std::vector<IdeAudioObserver*>& Observers() const { return fObservers; }

private:
  TdeWaveFormat* fFormat;
  std::vector<IdeAudioObserver*> fObservers;
  TComponent* fOwnerComponent;
};

class TdeAudioObserver : public TComponent, public IdeAudioObserver {
public:
  explicit TdeAudioObserver(TComponent* AOwner);
  ~TdeAudioObserver() override;

  void* QueryInterface(const TGUID& IID) override;
  void AudioReceived(IdeAudioSubject* Subject, const void* Data, std::int32_t Size) override;

  // Attaches to a producer, or detaches with nullptr. Refuses the owner itself and components that are no
  // audio subject, before anything changes.
  void SetSubject(TComponent* AComponent);
  TComponent* SubjectComponent() const { return fSubjectComponent; }
  TComponent* OwnerComponent() const { return fOwnerComponent; }

  TAudioReceivedEvent OnAudioReceived;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TComponent* fSubjectComponent = nullptr;
  TComponent* fOwnerComponent;
};

}  // namespace pvx
