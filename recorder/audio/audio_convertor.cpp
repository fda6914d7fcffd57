/*
 * Converts audio blocks through a chain of compression-manager streams. Activation builds the
 * chain from the input and output formats and opens its stages; after that a block runs through
 * them in order, each stage reading the output buffer of the one before. A stage keeps input it
 * cannot use yet and joins it to the next block, so a block may give no output at all. Blocks come
 * from direct calls to Convert or from an observed producer, whose format then replaces the input
 * format. Deactivation discards held input and the last result.
 */
#include "recorder/audio/audio_convertor.h"

#include <cfenv>
#include <cstring>
#include <limits>

#include "recorder/audio/audio_errors.h"

namespace pvx {

namespace {

// Masks every floating-point exception while a driver converts, and restores the previous environment on
// every way out.
class TMaskedFloatingPoint {
public:
  // With mask false both the constructor and the destructor leave the environment alone.
  explicit TMaskedFloatingPoint(bool mask) : fMasked(mask) {
    if (fMasked) feholdexcept(&fSaved);
  }
  ~TMaskedFloatingPoint() {
    // fesetenv restores the saved state without raising the exceptions that were flagged in
    // between.
    if (fMasked) fesetenv(&fSaved);
  }
  TMaskedFloatingPoint(const TMaskedFloatingPoint&) = delete;
  TMaskedFloatingPoint& operator=(const TMaskedFloatingPoint&) = delete;

private:
  bool fMasked;
  std::fenv_t fSaved{};
};

constexpr const char* kTooLarge = "Audio is too large to fit into conversion buffer";

}  // namespace

TMiniConvertor::TMiniConvertor(const TdeWaveFormat& Source, const TdeWaveFormat& Dest)
    : fSourceFormat(Source), fDestFormat(Dest) {
  fHeader.cbStruct = sizeof fHeader;
}

TMiniConvertor::~TMiniConvertor() {
  if (fActive) Close();
}

void TMiniConvertor::Open(bool RealTime) {
  if (fActive) throw EACMError("Cannot perform this action while active.");
  // A failed open throws before fActive is set, so the destructor does not try to close the
  // stream.
  CheckMMResult<EACMConversionError>(acmStreamOpen(&fStream, fSourceFormat.WaveFormatEx(), fDestFormat.WaveFormatEx(),
                                                   RealTime ? 0 : ACM_STREAMOPENF_NONREALTIME),
                                     "");
  fActive = true;
  ResetBuffers();
}

void TMiniConvertor::Close() {
  // Must come before the stream is closed, since unpreparing the header and resetting need the
  // open handle. Held input is lost here.
  ResetBuffers();
  acmStreamClose(fStream);
  fStream = nullptr;
  fActive = false;
}

// Returns the stage to its unprepared state, so the next Convert chooses its buffer sizes afresh.
// The header is unprepared before the buffers it points to are freed.
void TMiniConvertor::ResetBuffers() {
  if (Prepared()) acmStreamUnprepareHeader(fStream, &fHeader);
  if (fStream) acmStreamReset(fStream);
  fHeader = TAcmStreamHeader{};
  fHeader.cbStruct = sizeof fHeader;
  fInputCapacity = 0;
  fInputLength = 0;
  fInputBuffer.reset();
  fOutputBuffer.reset();
  fOutputCapacity = 0;
}

// N must be at least fInputLength, as that many held bytes are copied over. A prepared header
// points into the old buffer, so this is called only before preparation.
void TMiniConvertor::SetInputCapacity(std::int32_t N) {
  if (N == fInputCapacity) return;
  auto buffer = std::make_unique<std::uint8_t[]>(std::size_t(N));
  if (fInputLength > 0) std::memcpy(buffer.get(), fInputBuffer.get(), std::size_t(fInputLength));
  fInputBuffer = std::move(buffer);
  fInputCapacity = N;
}

// Sizes both buffers and prepares the header, once per opening. False means that the held input
// gives no output yet, and the caller goes on collecting.
bool TMiniConvertor::Prepare() {
  std::uint32_t outputSize = 0;
  if (acmStreamSize(fStream, std::uint32_t(fInputLength), &outputSize, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR ||
      outputSize == 0)
    return false;
  if (std::int64_t{3} * fInputLength > std::numeric_limits<std::int32_t>::max()) throw EACMConversionError(kTooLarge);
  // Room for later blocks that arrive while input is still held: 1000 bytes held now give a room
  // of 3000.
  SetInputCapacity(3 * fInputLength);
  // Asked again for the full input room, so that the output buffer also suits a later call with
  // more input held.
  if (acmStreamSize(fStream, std::uint32_t(fInputCapacity), &outputSize, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR)
    return false;
  fOutputBuffer = std::make_unique<std::uint8_t[]>(outputSize);
  fOutputCapacity = outputSize;
  fHeader.cbStruct = sizeof fHeader;
  fHeader.pbSrc = fInputBuffer.get();
  fHeader.cbSrcLength = std::uint32_t(fInputCapacity);
  fHeader.pbDst = fOutputBuffer.get();
  fHeader.cbDstLength = fOutputCapacity;
  try {
    CheckMMResult<EACMConversionError>(acmStreamPrepareHeader(fStream, &fHeader), "");
  } catch (...) {
    fOutputBuffer.reset();
    throw;
  }
  return true;
}

std::uint32_t TMiniConvertor::Convert(const void* Data, std::int32_t Size, bool MaskFPU, std::uint32_t Flags) {
  if (!fActive) throw EACMConversionError("Cannot perform this action while not active.");
  if (Size < 0) CheckMMResult<EACMConversionError>(MMSYSERR_INVALPARAM, "");
  // Before preparation the buffer grows to twice the need: 400 bytes held plus a block of 200 in a
  // room of 500 makes 1200. Once prepared it cannot move, and a block that does not fit throws
  // with the held input unchanged.
  if (std::int64_t{fInputCapacity} < std::int64_t{fInputLength} + Size) {
    const std::int64_t grown = 2 * (std::int64_t{fInputLength} + Size);
    if (Prepared() || grown > std::numeric_limits<std::int32_t>::max()) throw EACMConversionError(kTooLarge);
    SetInputCapacity(std::int32_t(grown));
  }
  if (Size > 0) std::memcpy(fInputBuffer.get() + fInputLength, Data, std::size_t(Size));
  fInputLength += Size;

  if (!Prepared() && !Prepare()) return 0;
  // The held amount differs from call to call, so output is checked for again; with none to
  // expect, the input simply stays held.
  std::uint32_t outputSize = 0;
  if (acmStreamSize(fStream, std::uint32_t(fInputLength), &outputSize, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR ||
      outputSize == 0)
    return 0;
  fHeader.cbSrcLength = std::uint32_t(fInputLength);
  fHeader.cbDstLengthUsed = 0;
  {
    TMaskedFloatingPoint masked(MaskFPU);
    CheckMMResult<EACMConversionError>(acmStreamConvert(fStream, &fHeader, Flags), "");
  }
  // The stream may use less than it was offered. With 1000 bytes held and 960 used, the last 40
  // move to the front, where the header's source pointer starts, and the next block is appended
  // after them. The ranges may overlap, hence memmove.
  const std::uint32_t used = fHeader.cbSrcLengthUsed;
  const std::int32_t left = fInputLength - std::int32_t(used);
  if (left > 0) std::memmove(fInputBuffer.get(), fInputBuffer.get() + used, std::size_t(left));
  fInputLength = left;
  return fHeader.cbDstLengthUsed;
}

TdeAudioConvertor::TdeAudioConvertor(TComponent* AOwner)
    : TComponent(AOwner),
      fObserver(std::make_unique<TdeAudioObserver>(this)),
      fSubject(std::make_unique<TdeAudioSubject>(this, &fFormatOut)) {
  fObserver->OnAudioReceived = [this](IdeAudioSubject* Subject, const void* Data, std::int32_t Size) {
    AudioReceived(Subject, Data, Size);
  };
  fSubject->OnObserverError = [this](IdeAudioSubject* Sender, IdeAudioObserver* Observer, const std::exception& E,
                                     bool& RaiseException) { ObserverError(Sender, Observer, E, RaiseException); };
}

// A failed Open leaves its stages in the list with fActive false. SetActive(false) then does
// nothing, and FreeChain removes them.
TdeAudioConvertor::~TdeAudioConvertor() {
  SetActive(false);
  FreeChain();
  fObserver.reset();
  fSubject.reset();
}

void* TdeAudioConvertor::QueryInterface(const TGUID& IID) {
  if (IID == IdeAudioObserver::IID && fObserver) return static_cast<IdeAudioObserver*>(fObserver.get());
  if (IID == IdeAudioSubject::IID && fSubject) return static_cast<IdeAudioSubject*>(fSubject.get());
  return nullptr;
}

// The stages are opened with this setting, so it cannot change under an active chain.
void TdeAudioConvertor::SetRequestRealTime(bool Value) {
  if (fActive) throw EACMConversionError("Cannot perform this action while active.");
  fRequestRealTime = Value;
}

void TdeAudioConvertor::SetActive(bool Value) {
  if (Value == fActive) return;
  if (Value) Open();
  else Close();
}

// The query flag makes the manager answer whether the conversion is possible without opening a
// stream.
bool TdeAudioConvertor::CanConvert(const TdeWaveFormat& A, const TdeWaveFormat& B) const {
  const std::uint32_t flags = ACM_STREAMOPENF_QUERY | (fRequestRealTime ? 0 : ACM_STREAMOPENF_NONREALTIME);
  return acmStreamOpen(nullptr, A.WaveFormatEx(), B.WaveFormatEx(), flags) == MMSYSERR_NOERROR;
}

// The tag is forced to PCM and the flag holds the manager to it; the manager chooses the other
// fields. Seed supplies the starting contents of the result.
TdeWaveFormat TdeAudioConvertor::Suggest(const TdeWaveFormat& Source, const TdeWaveFormat& Seed) const {
  TdeWaveFormat result(Seed);
  result.SetFormatTag(WAVE_FORMAT_PCM);
  CheckMMResult<EACMConversionError>(acmFormatSuggest(Source.WaveFormatEx(), result.WaveFormatEx(),
                                                      TdeWaveFormat::kBufferSize, ACM_FORMATSUGGESTF_WFORMATTAG),
                                     "");
  return result;
}

void TdeAudioConvertor::FreeChain() {
  fStages.clear();
  fChainFormats.clear();
}

// Tries F1 to F4 directly, then through F2, the PCM format suggested for the input, then through
// F2 and F3. An intermediate format equal to a neighbour is left out, so no stage converts a
// format to itself on its account: if F2 equals F1 and F3 differs from both ends, the chain is F1,
// F3, F4 with two stages.
void TdeAudioConvertor::BuildChain() {
  FreeChain();
  const TdeWaveFormat F1(fFormatIn);
  const TdeWaveFormat F4(fFormatOut);
  fChainFormats.push_back(F1);
  if (!CanConvert(F1, F4)) {
    const TdeWaveFormat F2 = Suggest(F1, F1);
    if (!CanConvert(F1, F2)) throw EACMConversionError("Conversion not possible.");
    if (!F2.Equals(F1) && !F2.Equals(F4)) fChainFormats.push_back(F2);
    if (!CanConvert(F2, F4)) {
      // The PCM format that the output format decodes to.
      const TdeWaveFormat F3 = Suggest(F4, F2);
      if (!CanConvert(F2, F3) || !CanConvert(F3, F4)) throw EACMConversionError("Conversion not possible.");
      if (!F3.Equals(F2) && !F3.Equals(F4)) fChainFormats.push_back(F3);
    }
  }
  fChainFormats.push_back(F4);
  for (std::size_t i = 0; i + 1 < fChainFormats.size(); ++i)
    fStages.push_back(std::make_unique<TMiniConvertor>(fChainFormats[i], fChainFormats[i + 1]));
}

void TdeAudioConvertor::Open() {
  try {
    BuildChain();
    for (auto& stage : fStages) stage->Open(fRequestRealTime);
  } catch (...) {
    // A later stage may fail after earlier ones have opened; those are closed before the error
    // goes on.
    for (auto& stage : fStages)
      if (stage->Active()) stage->Close();
    throw;
  }
  fActive = true;
}

void TdeAudioConvertor::Close() {
  fActive = false;
  // The pointer leads into the last stage's buffer, which is about to be freed.
  fOutputData = nullptr;
  fOutputSize = 0;
  for (auto& stage : fStages) stage->Close();
  FreeChain();
}

void TdeAudioConvertor::Convert(const void* Data, std::int32_t Size) {
  if (!fActive) throw EACMConversionError("Cannot perform this action while not active.");
  // Cleared first, so that a stage that throws leaves no stale result behind.
  fOutputData = nullptr;
  fOutputSize = 0;
  const void* p = Data;
  std::int32_t n = Size;
  for (auto& stage : fStages) {
    n = std::int32_t(stage->Convert(p, n, Set8087FPUFlag, ACM_STREAMCONVERTF_BLOCKALIGN));
    // This stage is still collecting input, so the later stages have nothing to do and neither the
    // observers nor the event are called.
    if (n == 0) {
      p = nullptr;
      break;
    }
    // The buffer belongs to the stage and is written again by the next block, so a receiver that
    // needs the data longer has to copy it.
    p = stage->OutputBuffer();
  }
  fOutputData = p;
  fOutputSize = p ? n : 0;
  if (p) {
    fSubject->NotifyObservers(fSubject.get(), p, fOutputSize);
    if (OnAudioConverted) OnAudioConverted(this, p, fOutputSize, fAbortFlag);
  }
}

void TdeAudioConvertor::AudioReceived(IdeAudioSubject* Subject, const void* Data, std::int32_t Size) {
  // The first block, or a change of the producer's format, rebuilds the chain; blocks of the same
  // format keep it, and with it the input held between them. SetActive(false) does nothing when
  // already inactive.
  if (!fActive || !Subject->GetFormat()->Equals(fFormatIn)) {
    SetActive(false);
    Subject->GetFormat()->AssignTo(fFormatIn);
    SetActive(true);
  }
  Convert(Data, Size);
}

// Passes an observer's error to the handler, which may change RaiseException; without a handler it
// stays as received.
void TdeAudioConvertor::ObserverError(IdeAudioSubject* Sender, IdeAudioObserver* Observer, const std::exception& E,
                                      bool& RaiseException) {
  if (OnObserverError) OnObserverError(Sender, Observer, E, RaiseException);
}

}  // namespace pvx
