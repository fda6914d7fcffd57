/*
 * Captures sound from a wave-in device through a set of buffers that circulate between the device
 * and a hidden window. SetActive drives Open and Close; Open queues the buffers with AddBuffer and
 * starts the device. Each filled buffer comes back as a window message, which WndProc passes to
 * BufferDone; that hands the data on through BlockRecorded and queues the buffer again. Headers
 * and sample data both live in blocks from AllocBlock, so the blocks may be freed only after the
 * device has let go of them.
 */
#include "recorder/audio/audio_in.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "recorder/audio/audio_errors.h"

namespace pvx {

namespace {

// Each block starts with its requested size; the caller's part follows at an offset that keeps wave
// headers aligned.
constexpr std::size_t kBlockPrefix = alignof(std::max_align_t);

// The block must come from AllocBlock, which writes the size at the start of the prefix.
std::uint32_t StoredSize(const std::uint8_t* block) {
  std::uint32_t size;
  std::memcpy(&size, block - kBlockPrefix, sizeof size);
  return size;
}

constexpr const char* kOpenError = "Error opening audio device for input.";
constexpr const char* kCloseError = "Error closing input device.";
constexpr const char* kPrepareError = "Error preparing input header.";
constexpr const char* kUnprepareError = "Error unpreparing input header.";
constexpr const char* kAddError = "Error adding input buffer.";
constexpr const char* kBufferSizeError = "Invalid input buffer size.";

}  // namespace

TdeAudioIO::TdeAudioIO(TComponent* AOwner)
    : TComponent(AOwner),
      fFormat(std::make_unique<TdeWaveFormat>()),
      fWindow(AllocateHWnd([this](TMessage& Message) { WndProc(Message); })) {}

// The derived part is already gone here, so Close can no longer be reached; a derived class has to
// deactivate in its own destructor, as TdeCustomAudioIn does.
TdeAudioIO::~TdeAudioIO() {
  DeallocateHWnd(fWindow);
  FreeAllBlocks();
}

void TdeAudioIO::Loaded() {
  TComponent::Loaded();
  if (AutoOpen) SetActive(true);
}

// The flag changes only after Open or Close has returned. If Open throws, the component stays
// inactive and AfterOpen is not called; if Close throws, it stays active and keeps its blocks.
void TdeAudioIO::SetActive(bool Value) {
  if (Value == fActive) return;
  if (Value) {
    // An opening that failed may have left blocks behind, since its cleanup returns them to the
    // pool and not to the heap.
    FreeAllBlocks();
    if (BeforeOpen) BeforeOpen(this);
    Open();
    fActive = true;
    if (AfterOpen) AfterOpen(this);
  } else {
    if (BeforeClose) BeforeClose(this);
    Close();
    FreeAllBlocks();
    fActive = false;
    if (AfterClose) AfterClose(this);
  }
}

void TdeAudioIO::SetBufferCount(std::uint8_t Value) { fBufferCount = Value; }

// An exact fit ends the search; otherwise the smallest larger block wins, provided it is less than
// twice the request. For 1000 bytes, a free block of 1500 is preferred to one of 1800, and one of
// 2000 is passed over because its surplus of 1000 is not below 1000.
std::uint8_t* TdeAudioIO::AllocBlock(std::uint32_t Size) {
  auto chosen = fBlockPool.end();
  std::uint32_t bestSurplus = 0;
  for (auto it = fBlockPool.begin(); it != fBlockPool.end(); ++it) {
    const std::uint32_t stored = StoredSize(*it);
    if (stored == Size) {
      chosen = it;
      break;
    }
    // This wraps around when the stored block is smaller, but the result is used only once stored
    // > Size holds.
    const std::uint32_t surplus = stored - Size;
    if (stored > Size && surplus < Size && (chosen == fBlockPool.end() || surplus < bestSurplus)) {
      chosen = it;
      bestSurplus = surplus;
    }
  }
  if (chosen != fBlockPool.end()) {
    std::uint8_t* block = *chosen;
    fBlockPool.erase(chosen);
    return block;
  }
  std::unique_ptr<std::uint8_t[]> memory;
  try {
    memory = std::make_unique<std::uint8_t[]>(kBlockPrefix + Size);
  } catch (const std::bad_alloc&) {
    throw EACMAudioOutError("Cannot allocate global memory.");
  }
  // The prefix keeps the size of the allocation, even when the block later serves a smaller
  // request.
  std::memcpy(memory.get(), &Size, sizeof Size);
  std::uint8_t* block = memory.get() + kBlockPrefix;
  fAllBlocks.push_back(std::move(memory));
  return block;
}

// The pool holds bare pointers into memory that fAllBlocks owns, so both are emptied together.
void TdeAudioIO::FreeAllBlocks() {
  fBlockPool.clear();
  fAllBlocks.clear();
}

TdeAbstractAudioIn::TdeAbstractAudioIn(TComponent* AOwner)
    : TdeAudioIO(AOwner), fSubject(std::make_unique<TdeAudioSubject>(this, &Format())) {
  fSubject->OnObserverError = [this](IdeAudioSubject* Sender, IdeAudioObserver* Observer, const std::exception& E,
                                     bool& RaiseException) { ObserverError(Sender, Observer, E, RaiseException); };
}

// Once FreeSubject has run the answer is nullptr, so an observer can no longer find a subject to
// attach to.
void* TdeAbstractAudioIn::QueryInterface(const TGUID& IID) {
  if (IID == IdeAudioSubject::IID && fSubject) return static_cast<IdeAudioSubject*>(fSubject.get());
  return nullptr;
}

// Without a handler RaiseException keeps the value the subject gave it, which is its
// RaiseByDefault.
void TdeAbstractAudioIn::ObserverError(IdeAudioSubject* Sender, IdeAudioObserver* Observer, const std::exception& E,
                                       bool& RaiseException) {
  if (OnObserverError) OnObserverError(Sender, Observer, E, RaiseException);
}

TdeCustomAudioIn::TdeCustomAudioIn(TComponent* AOwner) : TdeAbstractAudioIn(AOwner) {}

// Deactivation happens here because Close still resolves to this class.
TdeCustomAudioIn::~TdeCustomAudioIn() {
  FreeSubject();
  try {
    SetActive(false);
  } catch (...) {
    // A destructor has nobody to report to; the device handle goes with the process at worst.
  }
}

// With a single buffer the device would have nothing to fill while BufferDone works on that one.
void TdeCustomAudioIn::SetBufferCount(std::uint8_t Value) {
  if (Value < 2) throw EACMAudioIOError(kBufferSizeError);
  TdeAbstractAudioIn::SetBufferCount(Value);
}

void TdeCustomAudioIn::SetBufferSize(std::uint32_t Value) {
  if (Active()) throw EACMAudioIOError("Cannot perform this action while active.");
  fBufferSize = Value;
}

void TdeCustomAudioIn::Open() {
  const TdeWaveFormat& format = Format();
  const std::uint32_t bits = format.BitsPerSample();
  // A format that states no bits per sample skips both size checks, which also avoids a division
  // by zero.
  if (bits > 0) {
    if (AutoAdjustBufferSize) {
      // Blocks never split a sample frame.
      const std::uint32_t frame = bits / 8 * format.Channels();
      // For 16-bit stereo a frame is 4 bytes, so 22050 becomes 22048. The reduced size is stored
      // and stays in force after closing.
      if (frame > 1 && fBufferSize % frame != 0) fBufferSize -= fBufferSize % frame;
    }
    // The buffer must hold whole samples: at 16 bits, 22049 bytes are 176392 bits, which 16 does
    // not divide. The 64-bit product cannot overflow.
    if (std::uint64_t{fBufferSize} * 8 % bits != 0) throw EACMAudioInError(kBufferSizeError);
  }
  fHandle = nullptr;
  // Sign extension turns 255 into 0xFFFFFFFF, the platform's number for the wave mapper, while
  // small numbers such as 3 stay as they are.
  auto device = std::uint32_t(std::int32_t(std::int8_t(DeviceID)));
  std::uint32_t flags = CALLBACK_WINDOW;
  if (DeviceID == 255 && format.FormatTag() != WAVE_FORMAT_PCM) {
    // The mapper converts to the requested format from device 0.
    device = 0;
    flags |= WAVE_MAPPED;
  }
  CheckMMResult<EACMAudioInError>(
      DeviceName.empty() ? waveInOpen(&fHandle, device, format.WaveFormatEx(), Window(), 0, flags)
                         : waveInOpenSource(&fHandle, DeviceName, format.WaveFormatEx(), Window(), CALLBACK_WINDOW),
      kOpenError);
  try {
    // All buffers are queued before the start, so the device has somewhere to record from the
    // first sample on.
    for (int i = 0; i < BufferCount(); ++i) AddBuffer();
    CheckMMResult<EACMAudioInError>(waveInStart(fHandle), kOpenError);
  } catch (...) {
    // The component stays inactive, so nothing would close the device later.
    try {
      // An error during this cleanup is dropped, so that the caller gets the one that stopped the
      // opening.
      Close();
    } catch (...) {
    }
    throw;
  }
}

void TdeCustomAudioIn::AddBuffer() {
  auto* header = new (AllocBlock(sizeof(TWaveHdr))) TWaveHdr{};
  // The header is listed before it is prepared, so that Close finds it and releases its blocks if
  // a later step throws.
  Headers().push_back(header);
  header->lpData = AllocBlock(fBufferSize);
  header->dwBufferLength = fBufferSize;
  CheckMMResult<EACMAudioInError>(waveInPrepareHeader(fHandle, header, sizeof(TWaveHdr)), kPrepareError);
  CheckMMResult<EACMAudioInError>(waveInAddBuffer(fHandle, header, sizeof(TWaveHdr)), kAddError);
}

void TdeCustomAudioIn::Close() {
  // The reset makes the device give up its queued buffers; unpreparing a header that is still
  // queued would fail, and so would closing the device.
  CheckMMResult<EACMAudioInError>(waveInReset(fHandle), kCloseError);
  // A copy is walked because ReleaseHeader erases from the list itself.
  const std::vector<TWaveHdr*> headers = Headers();
  for (auto it = headers.rbegin(); it != headers.rend(); ++it) ReleaseHeader(*it);
  Headers().clear();
  CheckMMResult<EACMAudioInError>(waveInClose(fHandle), kCloseError);
  fHandle = nullptr;
}

void TdeCustomAudioIn::ReleaseHeader(TWaveHdr* Header) {
  auto& headers = Headers();
  const auto it = std::find(headers.begin(), headers.end(), Header);
  if (it == headers.end()) return;
  // If this throws, the header stays listed and its blocks stay out of the pool, so they are not
  // reused while the device may still refer to them.
  CheckMMResult<EACMAudioInError>(waveInUnprepareHeader(fHandle, Header, sizeof(TWaveHdr)), kUnprepareError);
  ReleaseBlock(Header->lpData);
  ReleaseBlock(reinterpret_cast<std::uint8_t*>(Header));
  headers.erase(it);
}

void TdeCustomAudioIn::WndProc(TMessage& Message) {
  Message.Result = 1;
  if (Message.Msg == MM_WIM_DATA) BufferDone(reinterpret_cast<TWaveHdr*>(Message.LParam));
}

void TdeCustomAudioIn::BufferDone(TWaveHdr* Header) {
  // A report for a header this component no longer holds belongs to an earlier opening: its memory is gone.
  const auto& headers = Headers();
  if (std::find(headers.begin(), headers.end(), Header) == headers.end()) return;
  // The flag is set only after Open returns, so a buffer reported before that is released and not
  // queued again.
  if (!Active()) {
    ReleaseHeader(Header);
    return;
  }
  std::exception_ptr failure;
  try {
    BlockRecorded(Header->lpData, std::int32_t(Header->dwBytesRecorded));
  } catch (...) {
    failure = std::current_exception();
  }
  // The buffer goes back to the device even when a handler failed, so capture keeps going.
  if (Active()) {
    // A handler may have deactivated the component, which frees the memory behind Header; that is
    // why Active is asked again before Header is touched.
    CheckMMResult<EACMAudioInError>(waveInUnprepareHeader(fHandle, Header, sizeof(TWaveHdr)), kUnprepareError);
    Header->dwBufferLength = fBufferSize;
    Header->dwBytesRecorded = 0;
    Header->dwUser = 0;
    // Preparing expects the flags to be zero, and the finished buffer still carries its done mark.
    // They are cleared only after unpreparing, which relies on them.
    Header->dwFlags = 0;
    Header->dwLoops = 0;
    CheckMMResult<EACMAudioInError>(waveInPrepareHeader(fHandle, Header, sizeof(TWaveHdr)), kPrepareError);
    CheckMMResult<EACMAudioInError>(waveInAddBuffer(fHandle, Header, sizeof(TWaveHdr)), kAddError);
  }
  // The handler's exception goes on only now, with the buffer queued again; if one of the device
  // calls above throws, that error takes its place.
  if (failure) std::rethrow_exception(failure);
}

// The block is recorded as the last one before anyone is called, so handlers can already read it
// through LastData. Observers come first, and an exception that leaves NotifyObservers keeps
// OnAudioRecorded from being called for this block.
void TdeCustomAudioIn::BlockRecorded(const void* Data, std::int32_t Size) {
  fLastData = Data;
  fLastDataSize = Size;
  if (TdeAudioSubject* subject = Subject()) subject->NotifyObservers(subject, Data, Size);
  if (OnAudioRecorded) OnAudioRecorded(this, Data, Size);
}

}  // namespace pvx
