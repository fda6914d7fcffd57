/*
 * Passes audio blocks from a producer to the consumers attached to it and keeps that link valid
 * while components come and go. SetSubject finds the producer's interface through Supports and
 * attaches the observer; NotifyObservers then calls AudioReceived on each attached one. The
 * subject holds plain pointers, so an observer has to detach before it dies, which its destructor
 * does.
 */
#include "recorder/audio/audio_observer.h"

#include <algorithm>
#include <cassert>

#include "recorder/audio/audio_errors.h"

namespace pvx {

TdeAudioSubject::TdeAudioSubject(TComponent* AOwner, TdeWaveFormat* AFormat)
    : TComponent(AOwner), fFormat(AFormat), fOwnerComponent(AOwner) {
  assert(AOwner && AFormat);
}

void* TdeAudioSubject::QueryInterface(const TGUID& IID) {
  if (IID == IdeAudioSubject::IID) return static_cast<IdeAudioSubject*>(this);
  return fOwnerComponent->QueryInterface(IID);
}

// Duplicates are not filtered: an observer attached twice gets each block twice and needs two
// calls of Detach.
void TdeAudioSubject::Attach(IdeAudioObserver* Observer) { fObservers.push_back(Observer); }

void TdeAudioSubject::Detach(IdeAudioObserver* Observer) {
  const auto it = std::find(fObservers.begin(), fObservers.end(), Observer);
  if (it != fObservers.end()) fObservers.erase(it);
}

void TdeAudioSubject::NotifyObservers(IdeAudioSubject* Subject, const void* Data, std::int32_t Size) {
  std::size_t i = 0;
  while (i < fObservers.size()) {
    IdeAudioObserver* observer = fObservers[i];
    try {
      observer->AudioReceived(Subject, Data, Size);
    } catch (const std::exception& E) {
      bool raiseException = RaiseByDefault;
      if (OnObserverError) OnObserverError(this, observer, E, raiseException);
      // Rethrowing ends the round, so the observers after this one do not get the block. With
      // raiseException false the loop goes on to the next.
      if (raiseException) throw;
    }
    // An observer that detached itself during the call leaves its successor at the same index.
    if (i < fObservers.size() && fObservers[i] == observer) ++i;
  }
}

TdeAudioObserver::TdeAudioObserver(TComponent* AOwner) : TComponent(AOwner), fOwnerComponent(AOwner) {
  assert(AOwner);
}

TdeAudioObserver::~TdeAudioObserver() { SetSubject(nullptr); }

void* TdeAudioObserver::QueryInterface(const TGUID& IID) {
  if (IID == IdeAudioObserver::IID) return static_cast<IdeAudioObserver*>(this);
  return fOwnerComponent->QueryInterface(IID);
}

void TdeAudioObserver::AudioReceived(IdeAudioSubject* Subject, const void* Data, std::int32_t Size) {
  if (OnAudioReceived) OnAudioReceived(Subject, Data, Size);
}

void TdeAudioObserver::SetSubject(TComponent* AComponent) {
  if (AComponent && AComponent == fOwnerComponent) throw EACMError("Component cannot observe itself.");
  IdeAudioSubject* subject = Supports<IdeAudioSubject>(AComponent);
  if (AComponent && !subject) throw EACMError("The selected component is not an audio subject.");
  // The old link is cut only after the new component has passed both checks. Choosing the same
  // subject again moves this observer to the end of its list.
  if (IdeAudioSubject* old = Supports<IdeAudioSubject>(fSubjectComponent)) old->Detach(this);
  fSubjectComponent = AComponent;
  if (subject) {
    AComponent->FreeNotification(this);
    subject->Attach(this);
  }
}

// The call comes from the base destructor of the dying component, whose QueryInterface then
// answers nullptr. SetSubject therefore skips Detach and only clears the pointer.
void TdeAudioObserver::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == fSubjectComponent) SetSubject(nullptr);
}

}  // namespace pvx
