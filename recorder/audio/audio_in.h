// The wave-in capture component: records from a wave-in device into a ring of buffers and hands every
// filled block to its observers and OnAudioRecorded, on the thread that made it (the device reports to a
// hidden window).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/message_window.h"
#include "platform/audio/wave_in.h"
#include "recorder/audio/audio_observer.h"

namespace pvx {

// Device-independent part: activity, events, buffer settings, the block pool and the hidden window.
class TdeAudioIO : public TComponent {
public:
  explicit TdeAudioIO(TComponent* AOwner);
  ~TdeAudioIO() override;

  // Opens when AutoOpen is set.
  void Loaded() override;

  bool Active() const { return fActive; }
  void SetActive(bool Value);

  bool AutoOpen = true;
  std::uint8_t BufferCount() const { return fBufferCount; }
  virtual void SetBufferCount(std::uint8_t Value);
  TdeWaveFormat& Format() { return *fFormat; }
  void SetFormat(const TdeWaveFormat& Value) { Value.AssignTo(*fFormat); }

  TNotifyEvent AfterClose;
  TNotifyEvent AfterOpen;
  TNotifyEvent BeforeClose;
  TNotifyEvent BeforeOpen;

protected:
  virtual void Close() = 0;
  virtual void Open() = 0;
  virtual void WndProc(TMessage& Message) {}

  // A block of Size bytes from the pool (the closest larger free one) or newly allocated.
  std::uint8_t* AllocBlock(std::uint32_t Size);
  void ReleaseBlock(std::uint8_t* Block) { fBlockPool.push_back(Block); }
  void FreeAllBlocks();

  HWND Window() const { return fWindow; }
  std::vector<TWaveHdr*>& Headers() { return fHeaders; }

private:
  bool fActive = false;
  std::vector<std::uint8_t*> fBlockPool;
  std::uint8_t fBufferCount = 4;
  std::unique_ptr<TdeWaveFormat> fFormat;
  std::vector<TWaveHdr*> fHeaders;
  std::vector<std::unique_ptr<std::uint8_t[]>> fAllBlocks;
  HWND fWindow = 0;
};

// The source side of the observer link.
class TdeAbstractAudioIn : public TdeAudioIO {
public:
  explicit TdeAbstractAudioIn(TComponent* AOwner);

  void* QueryInterface(const TGUID& IID) override;

  bool AutoAdjustBufferSize = true;
  TObserverErrorEvent OnObserverError;

  // The block most recently handed on.
  const void* LastData() const { return fLastData; }
  std::int32_t LastDataSize() const { return fLastDataSize; }

protected:
  virtual void ObserverError(IdeAudioSubject* Sender, IdeAudioObserver* Observer, const std::exception& E,
                             bool& RaiseException);
  // Frees the subject before the device closes, so that nothing attaches during destruction.
  void FreeSubject() { fSubject.reset(); }
  TdeAudioSubject* Subject() const { return fSubject.get(); }

  const void* fLastData = nullptr;
  std::int32_t fLastDataSize = 0;

private:
  std::unique_ptr<TdeAudioSubject> fSubject;
};

// The wave-in device.
class TdeCustomAudioIn : public TdeAbstractAudioIn {
public:
  explicit TdeCustomAudioIn(TComponent* AOwner);
  ~TdeCustomAudioIn() override;

  // Refuses values below 2; the count applies at the next open.
  void SetBufferCount(std::uint8_t Value) override;
  std::uint32_t BufferSize() const { return fBufferSize; }
  // Refused while active.
  void SetBufferSize(std::uint32_t Value);
  // 255 stands for the wave mapper.
  std::uint8_t DeviceID = 255;
  // The source recorded, by its name; when set it stands for the device in place of DeviceID, and a source
  // that is away is waited for.
  std::string DeviceName;
  HWAVEIN Handle() const { return fHandle; }

  TBufferEvent OnAudioRecorded;

protected:
  void Close() override;
  void Open() override;
  void WndProc(TMessage& Message) override;
  // Hands one block on; it is valid only during the call.
  virtual void BlockRecorded(const void* Data, std::int32_t Size);

private:
  void AddBuffer();
  void BufferDone(TWaveHdr* Header);
  void ReleaseHeader(TWaveHdr* Header);

  std::uint32_t fBufferSize = 22050;
  HWAVEIN fHandle = nullptr;
};

class TdeAudioIn : public TdeCustomAudioIn {
public:
  using TdeCustomAudioIn::TdeCustomAudioIn;
};

}  // namespace pvx
